// Themed drawing of header items, answered by the application's style.
#pragma once

#include <QString>

class QPainter;
class QRect;
class QStyle;
class QWidget;

// The style plays the visual-style library: it is always there. The theme of a window is its style.
class CTkUxTheme
{
public:
    // Header item parts and states.
    static constexpr int HP_HEADERITEM = 1;
    static constexpr int HIS_NORMAL = 1;
    static constexpr int HIS_HOT = 2;
    static constexpr int HIS_PRESSED = 3;

    CTkUxTheme() = default;
    virtual ~CTkUxTheme() = default;

    bool IsLoaded() const { return true; }
    // The widget's style; nullptr for a null widget.
    QStyle* GetWindowTheme(const QWidget* widget) const;
    // A header item's background in the state; false for an unknown part or no theme.
    bool DrawThemeBackground(QStyle* theme, QPainter* painter, const QWidget* widget, int part, int state,
                             const QRect& rect, const QRect& clip) const;
    // flags: Qt::AlignmentFlag values; the text ends in an ellipsis when it does not fit.
    bool DrawThemeText(QStyle* theme, QPainter* painter, const QWidget* widget, int part, int state,
                       const QString& text, int flags, const QRect& rect) const;
};
