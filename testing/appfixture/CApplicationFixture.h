// The base of the user-interface tests: a program folder, the shell's services, scripted hooks and helpers.
#pragma once

#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellServices.h"
#include "testing/appfixture/CScriptedShellHooks.h"
#include "testing/appfixture/CStatusViewRecorder.h"
#include "testing/timezone/ScopedTimeZone.h"
#include "testing/uifakes/CFakeApplication.h"

#include <QAction>
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

// For each test: a temporary program folder holding "Update/ConfDB/" with the update scripts and a "settings.ini"
// whose [MainDB] names an embedded database file in that folder (not yet created); XDG_CONFIG_HOME in the folder,
// naming a temporary documents folder of its own, and TZ set to "Europe/Kyiv"; the message boxes and the modal wait of the shell installed for the device
// domain, the application object a recording fake whose program log the test reads; the shell's hooks answered
// from Hooks()' script. Every expectation of the script must be used by the end of the test. Needs the offscreen
// platform (the test main of widget tests sets it), or the X11 platform that a test program run on a virtual display
// chose with QT_QPA_PLATFORM=xcb. Everything is put back when the test ends.
class CApplicationFixture : public ::testing::Test
{
protected:
    CApplicationFixture();
    ~CApplicationFixture() override;

    CScriptedShellHooks& Hooks() { return m_hooks; }
    CFakeApplication& Application() { return m_application; }
    const std::filesystem::path& ProgramFolder() const { return m_folder; }
    // The user's documents folder for the test (QStandardPaths::DocumentsLocation): a temporary folder of its own,
    // outside the program folder.
    const std::filesystem::path& DocumentsFolder() const { return m_documents; }
    // The database file that "settings.ini" names.
    std::filesystem::path DatabasePath() const { return m_folder / "Kelvaro.fdb"; }

    // Every line the program log received, with its time stamp and level word.
    std::vector<std::wstring> LogLines() const { return m_application.ProgramLogLines(); }
    // Lines of the program log that contain `part`.
    std::size_t CountLog(const std::wstring& part) const { return m_application.CountProgramLog(part); }

    // The child of `root` (or `root` itself) whose number (objectName) is `number`; null when there is none.
    template <typename T = QWidget>
    static T* FindByNumber(QObject& root, int number)
    {
        const QString name = QString::number(number);
        if (root.objectName() == name)
            return qobject_cast<T*>(&root);
        return root.findChild<T*>(name);
    }
    // The action under `root` whose QAction::data is `number`; null when there is none.
    static QAction* FindAction(QObject& root, int number);

    // Fails the test for every visible text of the window and its children that shows a missing string ("???"):
    // titles, labels, buttons, group boxes, tabs, list and header items, actions.
    static void ExpectNoMissingTexts(QWidget& widget);

    // Saves a picture of the widget under the test-artefact folder; the test fails when it cannot.
    static QString Screenshot(QWidget& widget, const QString& name);

    // The application object, started up on the program folder with StatusView() as its main window's status
    // view; it is the device domain's application services while it lives (in place of Application()).
    CKelvaroApp& StartApplication();
    // Runs the application object's shutdown and destroys it.
    void StopApplication();
    CKelvaroApp& App() { return *m_app; }
    CStatusViewRecorder& StatusView() { return m_statusView; }
    // Logs in the first user of that full name through the login command, the login dialog answered with that
    // user; true when someone is logged in afterwards.
    bool LogInAs(const std::wstring& fullName);
    // The lines of "Log/Kelvaro.log" as written (code page 1251 bytes), line ends removed.
    std::vector<std::string> ProgramLogFileLines() const;
    // Lines of "Log/Kelvaro.log" that contain `part`.
    std::size_t CountLogFile(const std::string& part) const;
    // Replaces "settings.ini" of the program folder.
    void WriteSettings(const std::string& text);

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_documents;
    std::optional<std::string> m_oldConfigHome;
    ScopedTimeZone m_zone{"Europe/Kyiv"};
    CFakeApplication m_application;
    CScriptedShellHooks m_hooks;
    std::unique_ptr<CShellServices> m_services;
    CStatusViewRecorder m_statusView;
    std::unique_ptr<CKelvaroApp> m_app;
};
