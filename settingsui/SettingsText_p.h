// Texts of the settings dialogs from the string table, and the OK/Cancel row they share.
#pragma once

#include "foundation/ResourceStrings.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

#include <cstdint>

namespace settingsui {

inline QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

template <typename... Args>
QString Format(std::uint32_t id, const Args&... args)
{
    return QString::fromStdWString(FormatResourceString(id, args...));
}

// OK (number 1, the default button) and Cancel (number 2), wired to the dialog's accept and reject.
template <typename Dialog>
QDialogButtonBox* MakeOkCancel(Dialog* dialog)
{
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(Text(47600), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Text(47601), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &Dialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &Dialog::reject);
    return buttons;
}

}  // namespace settingsui
