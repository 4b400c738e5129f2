// The database-settings dialog: names that code page 1251 must hold, and a connection test on an attachment of its own.
#include "app/shell/CDialogDBSettings.h"

#include "app/shell/CDatabaseWaitCursor.h"
#include "app/shell/DatabaseFailureText.h"
#include "app/shell/EngineText.h"
#include "database/CdbAPIBase.h"
#include "devices/CMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Loads a resource string as a QString for labels and titles.
QString Text(std::uint32_t id)
{
    return QString::fromStdWString(LoadResourceString(id));
}

}

CDialogDBSettings::CDialogDBSettings(const std::string& server, const std::string& database, QWidget* parent)
    : QDialog(parent), m_server(server), m_database(database)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Text(46600));

    auto* serverLabel = new QLabel(Text(46601), this);
    serverLabel->setWordWrap(true);
    // The names are held as multibyte strings and shown as wide text in the edits.
    m_serverEdit = new QLineEdit(QString::fromStdWString(CharacterSetConvertTool::ToWide(m_server)), this);
    m_serverEdit->setObjectName(QString::number(kServerEdit));
    serverLabel->setBuddy(m_serverEdit);

    auto* databaseLabel = new QLabel(Text(46602), this);
    databaseLabel->setWordWrap(true);
    m_databaseEdit = new QLineEdit(QString::fromStdWString(CharacterSetConvertTool::ToWide(m_database)), this);
    m_databaseEdit->setObjectName(QString::number(kDatabaseEdit));
    m_databaseEdit->setMinimumWidth(360);
    databaseLabel->setBuddy(m_databaseEdit);

    auto* check = new QPushButton(Text(46603), this);
    check->setObjectName(QString::number(kCheckButton));
    // Not auto-default, so focusing Check does not make it the button Enter presses; OK stays the
    // default.
    check->setAutoDefault(false);
    connect(check, &QPushButton::clicked, this, &CDialogDBSettings::OnCheckConnection);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Text(46604), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(Text(46605), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogDBSettings::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialogDBSettings::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(check);
    bottom->addStretch();
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(serverLabel);
    layout->addWidget(m_serverEdit);
    layout->addWidget(databaseLabel);
    layout->addWidget(m_databaseEdit);
    layout->addLayout(bottom);
}

// Converts both edits before testing either, and shows a single error box (40006) if either cannot
// be held in the multibyte code page. On failure m_server and m_database keep their previous
// values; they change only when both conversions succeed.
bool CDialogDBSettings::ReadEdits()
{
    const CharacterSetConvertTool convert;
    std::string server;
    std::string database;
    const bool serverOk = convert.UnicodeToMultiByte(m_serverEdit->text().toStdWString(), server);
    const bool databaseOk = convert.UnicodeToMultiByte(m_databaseEdit->text().toStdWString(), database);
    if (!serverOk || !databaseOk) {
        CUserInterface::MessageBoxes().ShowMessage(LoadResourceString(40006), MessageBoxIcon::Error);
        return false;
    }
    m_server = server;
    m_database = database;
    return true;
}

void CDialogDBSettings::OnCheckConnection()
{
    // A name the code page cannot hold stops the test here; ReadEdits has already shown its box.
    if (!ReadEdits())
        return;
    const std::wstring server = CharacterSetConvertTool::ToWide(m_server);
    const std::wstring database = CharacterSetConvertTool::ToWide(m_database);
    bool connected = false;
    // The failure must be copied before the test connection is destroyed at the end of the scope.
    DatabaseOpenFailure failure;
    {
        // The application's own connection is not touched; an embedded database file is never created here.
        CdbAPIBase test(EngineText(m_server), EngineDatabaseName(m_server, m_database));
        // Declared after the connection, so the wait cursor covers Connect and Close and ends
        // before the connection object is destroyed.
        const CDatabaseWaitCursor wait;
        connected = test.Connect();
        failure = test.GetConnection().GetLastOpenFailure();
        // Closed only when it is open, since a failed Connect may leave nothing to close.
        if (test.GetConnection().IsConnected(false))
            test.GetConnection().Close();
    }
    // On success, box 40292 names the server and database that answered.
    if (connected) {
        CUserInterface::MessageBoxes().ShowMessage(FormatResourceString(40292, server, database),
                                                   MessageBoxIcon::Information);
        return;
    }
    // The reason as the connection's own box gives it; where to change the settings is this dialog.
    std::wstring text = FormatResourceString(40293, server, database);
    if (const std::wstring reason = DatabaseFailureText(failure, m_server, database); !reason.empty())
        text += L"\n" + reason;
    CUserInterface::MessageBoxes().ShowMessage(text, MessageBoxIcon::Error);
}

// The dialog closes with OK only when both names convert; otherwise ReadEdits has shown its box
// and the dialog stays open.
void CDialogDBSettings::accept()
{
    if (ReadEdits())
        QDialog::accept();
}
