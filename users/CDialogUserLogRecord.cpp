// The event dialog: date, user, computer, action and description shown read-only, the focus kept on Close.
#include "users/CDialogUserLogRecord.h"

#include "app/shell/ShellText.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Resource string ids for the title, the Close caption, the frame and the five row labels.
constexpr std::uint32_t IDS_TITLE = 40452;
constexpr std::uint32_t IDS_CLOSE = 40453;
constexpr std::uint32_t IDS_EVENT_INFO = 47580;
constexpr std::uint32_t IDS_DATE_AND_TIME = 40114;
constexpr std::uint32_t IDS_USER = 40160;
constexpr std::uint32_t IDS_COMPUTER = 40161;
constexpr std::uint32_t IDS_ACTION = 40162;
constexpr std::uint32_t IDS_DESCRIPTION = 40163;

// A read-only field whose object name carries its control number.
QLineEdit* ReadOnlyLine(int number, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(number));
    edit->setReadOnly(true);
    return edit;
}

}

// Five read-only fields in a form inside the event info frame, then a button box whose only button
// is Cancel, renamed Close. The caller fills the fields through the setters before running the
// dialog.
CDialogUserLogRecord::CDialogUserLogRecord(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_TITLE));
    auto* frame = new QGroupBox(ShellText(IDS_EVENT_INFO), this);
    m_dateTime = ReadOnlyLine(kDateTime, frame);
    m_user = ReadOnlyLine(kUser, frame);
    m_host = ReadOnlyLine(kHost, frame);
    m_action = ReadOnlyLine(kAction, frame);
    m_description = new QPlainTextEdit(frame);
    m_description->setObjectName(QString::number(kDescription));
    m_description->setReadOnly(true);
    // Keeping the scroll bar always on holds the text width steady whether the description is
    // short or long.
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* form = new QFormLayout(frame);
    form->addRow(ShellText(IDS_DATE_AND_TIME), m_dateTime);
    form->addRow(ShellText(IDS_USER), m_user);
    form->addRow(ShellText(IDS_COMPUTER), m_host);
    form->addRow(ShellText(IDS_ACTION), m_action);
    form->addRow(ShellText(IDS_DESCRIPTION), m_description);

    // Only the Cancel button, as "Close" with the default-button look.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_close = buttons->button(QDialogButtonBox::Cancel);
    m_close->setObjectName(QString::number(kClose));
    m_close->setText(ShellText(IDS_CLOSE));
    // As the default button it is pressed by Enter; it still has the Cancel role, so it rejects
    // the dialog.
    m_close->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(buttons);
    resize(480, 360);
}

// Each setter only replaces the text of one field; SetDescription keeps line breaks as plain text.
void CDialogUserLogRecord::SetDateTime(const QString& text)
{
    m_dateTime->setText(text);
}

void CDialogUserLogRecord::SetUser(const QString& text)
{
    m_user->setText(text);
}

void CDialogUserLogRecord::SetHost(const QString& text)
{
    m_host->setText(text);
}

void CDialogUserLogRecord::SetAction(const QString& text)
{
    m_action->setText(text);
}

void CDialogUserLogRecord::SetDescription(const QString& text)
{
    m_description->setPlainText(text);
}

void CDialogUserLogRecord::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs once the show has been handled, so it wins over whatever focus Qt gives on showing.
    // With m_close as context, it is dropped if the button is gone.
    QTimer::singleShot(0, m_close, [this] { m_close->setFocus(); });
}

bool CDialogUserLogRecord::event(QEvent* event)
{
    // Whenever the dialog comes back to the user, the focus is on Close again.
    if (event->type() == QEvent::WindowActivate)
        m_close->setFocus();
    // The event is always passed on, so the activation is handled as usual after the focus moves.
    return QDialog::event(event);
}
