// Checks that the settings dialogs show their texts whole, in any of the program's languages.
#pragma once

#include "foundation/CLanguageFiles.h"
#include "foundation/CStringTable.h"
#include "foundation/ResourceStrings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>

// No text of the page is cut: a caption's text fits its width, a button is as wide as its size hint asks (beyond
// the style's least width for any button), a check box's or radio button's text fits beside its indicator.
inline void ExpectNoCutTexts(QWidget& page)
{
    for (const QWidget* child : page.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&page))
            continue;
        if (const auto* caption = qobject_cast<const QLabel*>(child)) {
            if (!caption->wordWrap() && !caption->text().isEmpty() && caption->textFormat() != Qt::RichText) {
                EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width())
                    << caption->text().toStdString() << " is cut";
            }
            continue;
        }
        const auto* button = qobject_cast<const QAbstractButton*>(child);
        if (button == nullptr || button->text().isEmpty())
            continue;
        const QStyle& style = *button->style();
        int needed = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&')));
        if (qobject_cast<const QPushButton*>(button) != nullptr)
            needed = std::min(needed + 2 * style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, button),
                              button->sizeHint().width());
        else if (qobject_cast<const QRadioButton*>(button) != nullptr)
            needed += style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
                      style.pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button);
        else
            needed += style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
                      style.pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
        EXPECT_LE(needed, button->width()) << button->text().toStdString() << " is cut: " << button->width()
                                           << " pixels wide, the text needs " << needed;
    }
}

// The program's texts from a language file of the source tree while it lives, then the built-in ones again.
class ScopedLanguage
{
public:
    explicit ScopedLanguage(const char* file)
    {
        std::uint16_t language = 0;
        std::shared_ptr<const CStringTable> table;
        m_loaded = CLanguageFiles::ReadLanguageFile(std::filesystem::path(KELVARO_SOURCE_DIR).append(file).wstring(),
                                                    language, table);
        SetCurrentStringTable(table);
    }
    ~ScopedLanguage() { SetCurrentStringTable(nullptr); }
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

    bool Loaded() const { return m_loaded; }

private:
    bool m_loaded = false;
};
