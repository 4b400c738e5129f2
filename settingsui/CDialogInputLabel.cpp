// The label dialog: the database's labels loaded once the loop is idle, sorted, what was typed left in place.
#include "settingsui/CDialogInputLabel.h"

#include "database/CdbLoggers.h"
#include "devices/CApplicationServices.h"
#include "devices/CUserInterface.h"
#include "settingsui/SettingsText_p.h"

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

using settingsui::Text;

CDialogInputLabel::CDialogInputLabel(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Text(47640));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QString::number(kLabelCombo));
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(260);

    auto* form = new QFormLayout;
    form->addRow(Text(47641), m_combo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(settingsui::MakeOkCancel(this));

    m_firstIdle.setSingleShot(true);
    m_firstIdle.setInterval(0);
    connect(&m_firstIdle, &QTimer::timeout, this, &CDialogInputLabel::OnIdle);
}

CDialogInputLabel::~CDialogInputLabel()
{
    StopWaitingForIdle();
}

void CDialogInputLabel::SetLabel(const QString& label)
{
    m_label = label;
    m_combo->setEditText(label);
}

void CDialogInputLabel::showEvent(QShowEvent* event)
{
    if (!m_loaded)
        m_firstIdle.start();
    QDialog::showEvent(event);
}

void CDialogInputLabel::hideEvent(QHideEvent* event)
{
    StopWaitingForIdle();
    QDialog::hideEvent(event);
}

void CDialogInputLabel::StopWaitingForIdle()
{
    m_firstIdle.stop();
    disconnect(m_retry);
}

void CDialogInputLabel::OnIdle()
{
    if (m_loaded || !isVisible())
        return;
    if (LoadLabels()) {
        m_loaded = true;
        disconnect(m_retry);
        return;
    }
    // Waiting for the loop to be about to block, not for a zero timer, keeps a failing read from spinning: the
    // next try comes only after something else woke the loop.
    if (!m_retry) {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            m_retry = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &CDialogInputLabel::OnIdle);
    }
}

bool CDialogInputLabel::LoadLabels()
{
    CdbLoggers* database = CUserInterface::Application().GetDatabase();
    CDBLabelDescrList labels;
    if (database == nullptr || !database->GetLabels(labels))
        return false;
    // What the user sees in the edit now is the text to select, so a late load never overwrites typing.
    const QString current = m_combo->currentText();
    m_combo->clear();
    for (const CDBLabelDescr& label : labels) {
        const QString text = QString::fromStdWString(label.m_label);
        int at = 0;
        while (at < m_combo->count() && QString::localeAwareCompare(m_combo->itemText(at), text) <= 0)
            ++at;
        m_combo->insertItem(at, text, label.m_id);
    }
    const int index = m_combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_combo->setCurrentIndex(index);
    if (index < 0)
        m_combo->setEditText(current);
    return true;
}

void CDialogInputLabel::accept()
{
    m_label = m_combo->currentText();
    QDialog::accept();
}
