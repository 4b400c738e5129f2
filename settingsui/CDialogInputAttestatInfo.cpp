// The certificate dialog: the number checked against its length, the validity date kept at its old time of day.
#include "settingsui/CDialogInputAttestatInfo.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/DisplayDates.h"
#include "settingsui/SettingsText_p.h"

#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

using settingsui::Format;
using settingsui::Text;

CDialogInputAttestatInfo::CDialogInputAttestatInfo(const QString& number, int maxLength, CTime validUntil,
                                                   QWidget* parent)
    : QDialog(parent), m_number(number), m_maxLength(maxLength), m_validUntil(validUntil)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Text(47620));
    m_numberEdit = new QLineEdit(number, this);
    m_numberEdit->setObjectName(QString::number(kNumberEdit));
    m_numberEdit->setMinimumWidth(220);
    // The date edit starts from the local date of validUntil, and accept() later keeps that
    // value's local time of day.
    m_dateEdit = new QDateEdit(QDateTime::fromSecsSinceEpoch(validUntil).date(), this);
    m_dateEdit->setObjectName(QString::number(kDateEdit));
    m_dateEdit->setCalendarPopup(true);
    ShowInDisplayForm(*m_dateEdit);

    auto* form = new QFormLayout;
    form->addRow(Text(47621), m_numberEdit);
    form->addRow(Text(47622), m_dateEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(settingsui::MakeOkCancel(this));
}

void CDialogInputAttestatInfo::accept()
{
    const QString number = m_numberEdit->text();
    // A maximum of 0 or less sets no limit, and size() counts UTF-16 code units. For example, with
    // a maximum of 8, a 9-character number brings up 40610 and the dialog stays open.
    if (m_maxLength > 0 && number.size() > m_maxLength) {
        ShellMessage(this, Format(40610, m_maxLength), QMessageBox::Information);
        m_numberEdit->setFocus();
        return;
    }
    // The number is stored only after it passes the check, so a refused entry leaves the previous
    // result in place.
    m_number = number;
    const QDateTime old = QDateTime::fromSecsSinceEpoch(m_validUntil);
    // Joins the chosen date with the old local time of day. For example, if the old value was at
    // 14:30 and the user picks another day, the result is that day at 14:30 local time.
    m_validUntil = QDateTime(m_dateEdit->date(), old.time()).toSecsSinceEpoch();
    QDialog::accept();
}
