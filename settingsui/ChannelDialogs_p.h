// Pieces the channel dialogs share: the sensor-type texts and the OK and Cancel buttons.
#pragma once

#include "app/shell/ShellText.h"
#include "devices/MeasurementVocabulary.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>

namespace channel_dialogs {

// "%.3d - %s": the code with three digits, so that texts sort by code, then the sensor type's name.
inline QString SensorTypeText(int code)
{
    return QString::asprintf("%.3d - ", code) + QString::fromStdWString(GetSensorTypeName(code));
}

// A label's text without its closing colon, to name the field in a message.
inline QString FieldName(const QString& label)
{
    return label.endsWith(u':') ? label.chopped(1) : label;
}

// OK (number 1, the default button) and Cancel (number 2), wired to the dialog's accept and reject.
inline QDialogButtonBox* MakeOkCancel(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(ShellText(46604), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(ShellText(46605), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace channel_dialogs
