// The database-settings command and its dialog, and the About box.
#include "testing/appfixture/CApplicationFixture.h"

#include "app/shell/CAboutDlg.h"
#include "app/shell/CDialogDBSettings.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"
#include "foundation/Utf8.h"
#include "testing/cuttexts/CutTexts.h"

#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Adds helpers that fill the dialog's fields, press its buttons and read back the settings file.
class DBSettingsTest : public CApplicationFixture
{
protected:
    // The file is read as raw bytes, so a before-and-after comparison catches any rewrite, even
    // one that keeps the same values.
    std::string ReadSettings() const
    {
        std::ifstream in(ProgramFolder() / "settings.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void Type(QDialog& dialog, int edit, const QString& text)
    {
        auto* field = FindByNumber<QLineEdit>(dialog, edit);
        ASSERT_NE(field, nullptr);
        // As typed; QTest's key clicks cover ASCII only.
        field->selectAll();
        // Selecting everything first makes the insert replace the field's whole text, the way a
        // user retyping it would, with non-ASCII characters too.
        field->insert(text);
    }

    static void Click(QDialog& dialog, int button)
    {
        auto* target = FindByNumber<QPushButton>(dialog, button);
        ASSERT_NE(target, nullptr);
        // The button is found by its number in the dialog; ASSERT_NE returns from this helper
        // only, so a missing button fails the test without clicking.
        QTest::mouseClick(target, Qt::LeftButton);
    }

    // The question for a database file that does not exist, which the user answers to have it made.
    static QString MissingFileQuestion(const std::wstring& path)
    {
        // The path is filled into the resource's text, so the expected question matches what the
        // application formats.
        return QString::fromStdWString(FormatResourceString(46650, path));
    }

    // A loopback port that nothing listens on: one the system had free a moment ago.
    static std::uint16_t UnusedLoopbackPort()
    {
        // Binding with port 0, left so by the zeroed address, makes the system pick a free port;
        // getsockname reads it back, and closing the socket leaves nothing listening there.
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Any failure returns 0, which the calling test rejects with ASSERT_NE.
        if (socket < 0)
            return 0;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        std::uint16_t port = 0;
        if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(socket);
        return port;
    }

    std::size_t CountStates(const wchar_t* state) const
    {
        // StatusView() is not const, hence the cast; the count is of whole state strings that
        // equal the argument.
        const std::vector<std::wstring> states = const_cast<DBSettingsTest*>(this)->StatusView().States();
        return static_cast<std::size_t>(std::count(states.begin(), states.end(), std::wstring(state)));
    }
};

TEST_F(DBSettingsTest, UnchangedValuesWhileConnectedDoNothing)
{
    // Unchanged values while connected must not reconnect, change any state, log a disconnect or
    // rewrite the settings file.
    StartApplication();
    const std::string before = ReadSettings();
    StatusView().Clear();
    Hooks().ExpectDialog(CDialogDBSettings::kDialogId, [](QDialog& dialog) { Click(dialog, 1); });
    App().OnDatabaseSettings();
    EXPECT_TRUE(StatusView().States().empty());
    EXPECT_TRUE(App().IsConnected());
    EXPECT_EQ(CountLogFile("Disconnect from database"), 0u);
    EXPECT_EQ(ReadSettings(), before);
}

TEST_F(DBSettingsTest, UnchangedValuesWhileDisconnectedMakeOneAttempt)
{
    const std::string missing = (ProgramFolder() / "missing/none.fdb").string();
    // An empty server with a database path names an embedded file, here one in a folder that does
    // not exist.
    WriteSettings("[MainDB]\nserver=\ndatabase=" + missing + "\n");
    const QString box = QStringLiteral("Can not connect to the database [:%1]\nThe database file '%1' was not found.\n"
                                       "The connection is set in Settings > Database.")
                            .arg(QString::fromStdString(missing));
    Hooks().ExpectBox(box, QMessageBox::Critical);
    StartApplication();

    Hooks().ExpectDialog(CDialogDBSettings::kDialogId, [](QDialog& dialog) { Click(dialog, 1); });
    Hooks().ExpectBox(box, QMessageBox::Critical);
    App().OnDatabaseSettings();
    // Two connection attempts in all: one at startup and exactly one more from confirming the
    // unchanged values.
    EXPECT_EQ(CountLogFile("   INFO: Connecting to database..."), 2u);
    EXPECT_FALSE(App().IsConnected());
}

TEST_F(DBSettingsTest, ChangedValuesLogOutOfTheOldDatabaseAndConnectToTheNew)
{
    StartApplication();
    ASSERT_TRUE(LogInAs(L"root"));
    StatusView().Clear();
    const std::filesystem::path second = ProgramFolder() / "Second.fdb";

    Hooks().ExpectDialog(CDialogDBSettings::kDialogId, [&](QDialog& dialog) {
        Type(dialog, CDialogDBSettings::kDatabaseEdit, QString::fromStdString(second.string()));
        Click(dialog, 1);
    });
    // The question is answered Yes, so the new database file is created before the connection is
    // made.
    Hooks().ExpectBox(MissingFileQuestion(second.wstring()), QMessageBox::Question, QMessageBox::Yes);
    App().OnDatabaseSettings();

    EXPECT_EQ(App().GetCurrentUser(), nullptr);
    // The exact order of states: the wait, the logout, the disconnection, a clear, the new
    // connection, then ready and load.
    EXPECT_EQ(StatusView().States(),
              (std::vector<std::wstring>{L"wait:" + LoadResourceString(46619), L"wait-end", L"login:-", L"disconnected",
                                         L"disconnected", L"clear", L"disconnected", L"connected", L"connected",
                                         L"ready", L"load"}));
    EXPECT_TRUE(App().IsConnected());
    EXPECT_EQ(App().GetDatabaseName(), second.string());
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_NE(ReadSettings().find("database=" + second.string()), std::string::npos);
    EXPECT_EQ(CountLogFile("   INFO: User changed database coordinates. New values: host = '', name = '"
                           + second.string() + "'"),
              1u);

    // The logout went into the database that was left.
    CdbLoggers old;
    // The left database is opened by a separate connection, so its events are read directly and
    // not through the application.
    old.SetServer("");
    old.SetDatabase(DatabasePath().string());
    ASSERT_TRUE(old.Connect());
    CDBRowList<CDBEventRecord> events;
    ASSERT_TRUE(old.GetEvents(0, 4'000'000'000LL, events));
    // The old database holds two events while the new one holds none, so the logout was written
    // before the switch.
    EXPECT_EQ(events.GetCount(), 2u);
    CDBRowList<CDBEventRecord> newEvents;
    ASSERT_TRUE(App().GetDatabase()->GetEvents(0, 4'000'000'000LL, newEvents));
    EXPECT_TRUE(newEvents.IsEmpty());
}

TEST_F(DBSettingsTest, CheckConnectionThenCancelChangesNothing)
{
    StartApplication();
    const std::string before = ReadSettings();
    StatusView().Clear();
    // Checking the connection and then cancelling must show the success box yet leave the
    // connection, the states and the settings file untouched.
    const QString path = QString::fromStdString(DatabasePath().string());
    Hooks().ExpectBox(QStringLiteral("Connection to the database [:%1] has been successfully established.").arg(path),
                      QMessageBox::Information);
    Hooks().ExpectDialog(CDialogDBSettings::kDialogId, [](QDialog& dialog) {
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("app/database-settings"));
        // Besides the check, the dialog's texts are required to be present and to fit their
        // controls.
        EXPECT_TRUE(TextsFit(dialog));
        Click(dialog, CDialogDBSettings::kCheckButton);
        Click(dialog, 2);
    });
    App().OnDatabaseSettings();
    EXPECT_TRUE(StatusView().States().empty());
    EXPECT_TRUE(App().IsConnected());
    EXPECT_EQ(ReadSettings(), before);
}

TEST_F(DBSettingsTest, CheckConnectionOnAMissingEmbeddedFileFailsWithoutMakingIt)
{
    StartApplication();
    const std::filesystem::path missing = ProgramFolder() / "Nowhere.fdb";
    // Checking a missing embedded file must report it as not found, must not create it, and must
    // keep the program's connection.
    Hooks().ExpectBox(QStringLiteral("Connection to the database [:%1] failed.\nThe database file '%1' was not found.")
                          .arg(QString::fromStdString(missing.string())),
                      QMessageBox::Critical);
    Hooks().ExpectDialog(CDialogDBSettings::kDialogId, [&](QDialog& dialog) {
        Type(dialog, CDialogDBSettings::kDatabaseEdit, QString::fromStdString(missing.string()));
        Click(dialog, CDialogDBSettings::kCheckButton);
        Click(dialog, 2);
    });
    App().OnDatabaseSettings();
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(App().IsConnected());
}

TEST_F(DBSettingsTest, CheckConnectionToAServerNobodyListensOnSaysWhy)
{
    StartApplication();
    const std::uint16_t port = UnusedLoopbackPort();
    ASSERT_NE(port, 0);
    // The server is written as host and port joined by '/'; the port is free, so the connection is
    // refused and the message names the host and port.
    const QString server = QStringLiteral("127.0.0.1/%1").arg(port);
    Hooks().ExpectBox(QStringLiteral("Connection to the database [%1:LoggersDB] failed.\n"
                                     "The database server 127.0.0.1 does not answer on port %2.")
                          .arg(server)
                          .arg(port),
                      QMessageBox::Critical);
    Hooks().ExpectDialog(CDialogDBSettings::kDialogId, [&](QDialog& dialog) {
        Type(dialog, CDialogDBSettings::kServerEdit, server);
        Type(dialog, CDialogDBSettings::kDatabaseEdit, QStringLiteral("LoggersDB"));
        Click(dialog, CDialogDBSettings::kCheckButton);
        Click(dialog, 2);
    });
    App().OnDatabaseSettings();
    EXPECT_TRUE(App().IsConnected()) << "the program's own connection is kept";
}

TEST_F(DBSettingsTest, NameThatCodePage1251CannotHoldIsRefused)
{
    StartApplication();
    const std::string before = ReadSettings();
    Hooks().ExpectBox(QStringLiteral("Error converting a string to Unicode."), QMessageBox::Critical);
    bool stillOpen = false;
    Hooks().ExpectDialog(CDialogDBSettings::kDialogId, [&](QDialog& dialog) {
        // These characters have no code in code page 1251, so converting the name fails and the
        // dialog refuses the values.
        Type(dialog, CDialogDBSettings::kDatabaseEdit, QStringLiteral("/data/数据.fdb"));
        Click(dialog, 1);
        // Read right after the click while the handler still runs: a refused OK leaves the dialog
        // open.
        stillOpen = dialog.isVisible();
    });
    App().OnDatabaseSettings();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(ReadSettings(), before);
    EXPECT_TRUE(App().IsConnected());
}

TEST_F(DBSettingsTest, DatabaseInACyrillicFolderIsStoredAndConnects)
{
    StartApplication();
    // A Cyrillic folder name does fit code page 1251, so here the values are accepted and stored.
    const std::wstring folder = FromFileSystemPath(ProgramFolder()) + L"/Склад";
    std::filesystem::create_directory(ToFileSystemPath(folder));
    const std::wstring path = folder + L"/LoggersDB.fdb";

    Hooks().ExpectDialog(CDialogDBSettings::kDialogId, [&](QDialog& dialog) {
        Type(dialog, CDialogDBSettings::kDatabaseEdit, QString::fromStdWString(path));
        Click(dialog, 1);
    });
    Hooks().ExpectBox(MissingFileQuestion(path), QMessageBox::Question, QMessageBox::Yes);
    App().OnDatabaseSettings();
    EXPECT_TRUE(App().IsConnected());
    EXPECT_TRUE(std::filesystem::exists(ToFileSystemPath(path)));
    // The settings file holds the path in the multibyte form made by ToMultiByte, so the search
    // looks for that form.
    EXPECT_NE(ReadSettings().find("database=" + CharacterSetConvertTool::ToMultiByte(path)), std::string::npos);
}

TEST_F(DBSettingsTest, AboutBoxShowsTheVersionAndTheYear)
{
    CAboutDlg about;
    about.show();
    ExpectNoMissingTexts(about);
    auto* version = FindByNumber<QLabel>(about, CAboutDlg::kVersionStatic);
    auto* notice = FindByNumber<QLabel>(about, CAboutDlg::kNoticeStatic);
    ASSERT_NE(version, nullptr);
    ASSERT_NE(notice, nullptr);
    // The version label must contain the program's version text, and the notice must name the
    // current year from the system clock.
    EXPECT_TRUE(version->text().contains(QStringLiteral("0.1.0.0"))) << version->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QString::number(QDate::currentDate().year())));
    Screenshot(about, QStringLiteral("app/about-box"));
    EXPECT_TRUE(TextsFit(about));
}

}
