// Pieces the two alarm panels of the channel page share: delays in whole units and their refusal texts.
#pragma once

#include "app/shell/CShellHooks.h"
#include "settingsui/SettingsText_p.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QWidget>

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

namespace channel_panels {

inline constexpr std::uint32_t kSecondsPerUnit[] = {1, 60, 3600, 86400};
inline constexpr std::uint32_t kUnitNames[] = {40011, 40012, 40013, 40014};
// Ten digits hold every 32-bit count.
inline constexpr int kMaxDigits = 10;

// An edit that takes digits only.
inline QLineEdit* DigitsEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setMaxLength(kMaxDigits);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

inline void FillDelayUnits(QComboBox* units)
{
    for (std::size_t i = 0; i < std::size(kSecondsPerUnit); ++i)
        units->addItem(settingsui::Text(kUnitNames[i]), kSecondsPerUnit[i]);
}

// The largest unit of which the delay is a whole multiple (0 stays in seconds), the count in the edit.
inline void ShowDelay(std::uint32_t seconds, QLineEdit* value, QComboBox* units)
{
    std::size_t unit = std::size(kSecondsPerUnit) - 1;
    while (unit > 0 && (seconds < kSecondsPerUnit[unit] || seconds % kSecondsPerUnit[unit] != 0))
        --unit;
    value->setText(QString::number(seconds / kSecondsPerUnit[unit]));
    units->setCurrentIndex(units->findData(kSecondsPerUnit[unit]));
}

// The count times the selected unit; nothing when the product does not fit 32 bits. Without a selected unit the
// count is taken as seconds.
inline std::optional<std::uint32_t> ReadDelay(const QLineEdit* value, const QComboBox* units)
{
    const std::uint64_t count = value->text().toULongLong();
    const std::uint64_t factor = units->currentIndex() < 0 ? 1 : units->currentData().toUInt();
    const std::uint64_t total = count * factor;
    if (total > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(total);
}

// The selected item's number, or `unchanged` when nothing is selected.
inline std::uint32_t SelectedOr(const QComboBox* list, std::uint32_t unchanged)
{
    return list->currentIndex() < 0 ? unchanged : list->currentData().toUInt();
}

// A field label's text without its closing colon, to name it in a message.
inline QString FieldName(std::uint32_t labelId)
{
    QString name = settingsui::Text(labelId);
    return name.endsWith(u':') ? name.chopped(1) : name;
}

// The refusals shared by both panels; each shows its box on `parent`, puts the focus on `field` and gives false.
inline bool RefuseNumber(QWidget* parent, const QString& page, const QString& field, QLineEdit* edit)
{
    ShellMessage(parent, settingsui::Format(47983, page.toStdWString(), field.toStdWString(),
                                            edit->text().toStdWString()),
                 QMessageBox::Critical);
    edit->setFocus();
    return false;
}

inline bool RefuseDelay(QWidget* parent, const QString& page, const QString& field, QLineEdit* edit)
{
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    ShellMessage(parent,
                 settingsui::Format(47984, page.toStdWString(), field.toStdWString(), largest, largest / 86400),
                 QMessageBox::Critical);
    edit->setFocus();
    return false;
}

}  // namespace channel_panels
