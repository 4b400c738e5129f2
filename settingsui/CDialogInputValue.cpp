// The one-line input dialog: caption, prompt, and the value trimmed on OK.
#include "settingsui/CDialogInputValue.h"

#include "settingsui/SettingsText_p.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using settingsui::Text;

CDialogInputValue::CDialogInputValue(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    // An empty caption falls back to text 47650.
    setWindowTitle(caption.isEmpty() ? Text(47650) : caption);
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QString::number(kPrompt));
    m_prompt->setWordWrap(true);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kValueEdit));
    m_edit->setMinimumWidth(280);
    // The buddy makes the prompt's mnemonic move the focus into the edit.
    m_prompt->setBuddy(m_edit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(settingsui::MakeOkCancel(this));
}

void CDialogInputValue::SetPrompt(const QString& prompt)
{
    m_prompt->setText(prompt);
}

void CDialogInputValue::SetValue(const QString& value)
{
    // The value is stored as given, untrimmed, so GetValue returns it unchanged when the dialog is
    // cancelled.
    m_value = value;
    m_edit->setText(value);
}

void CDialogInputValue::accept()
{
    // Whitespace is stripped at both ends only: "  12 a " comes back as "12 a".
    m_value = m_edit->text().trimmed();
    QDialog::accept();
}
