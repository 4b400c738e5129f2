// Header items and their texts drawn through the widget's style.
#include "toolkit/CTkUxTheme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QWidget>

namespace {

QStyle::State StateFlags(int state)
{
    QStyle::State flags = QStyle::State_Enabled | QStyle::State_Raised | QStyle::State_Horizontal;
    if (state == CTkUxTheme::HIS_HOT)
        flags |= QStyle::State_MouseOver;
    else if (state == CTkUxTheme::HIS_PRESSED)
        flags = (flags & ~QStyle::State_Raised) | QStyle::State_Sunken;
    return flags;
}

} // namespace

QStyle* CTkUxTheme::GetWindowTheme(const QWidget* widget) const
{
    return widget != nullptr ? widget->style() : nullptr;
}

bool CTkUxTheme::DrawThemeBackground(QStyle* theme, QPainter* painter, const QWidget* widget, int part, int state,
                                     const QRect& rect, const QRect& clip) const
{
    if (theme == nullptr || painter == nullptr || part != HP_HEADERITEM)
        return false;
    QStyleOptionHeader option;
    if (widget != nullptr)
        option.initFrom(widget);
    option.rect = rect;
    option.state = StateFlags(state);
    painter->save();
    if (clip.isValid())
        painter->setClipRect(clip);
    theme->drawControl(QStyle::CE_HeaderSection, &option, painter, widget);
    painter->restore();
    return true;
}

bool CTkUxTheme::DrawThemeText(QStyle* theme, QPainter* painter, const QWidget* widget, int part, int /*state*/,
                               const QString& text, int flags, const QRect& rect) const
{
    if (theme == nullptr || painter == nullptr || part != HP_HEADERITEM)
        return false;
    const QPalette palette = widget != nullptr ? widget->palette() : theme->standardPalette();
    const QString shown = painter->fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    theme->drawItemText(painter, rect, flags | Qt::AlignVCenter | Qt::TextSingleLine, palette, true, shown,
                        QPalette::ButtonText);
    return true;
}
