// The title of every dialog the shell opens, its own and Qt's through the default hooks (the boxes, the file, print,
// page set-up, print set-up and print preview dialogs), whole in the window manager's title bar in English,
// Ukrainian and Russian.
#include "app/shell/CAboutDlg.h"
#include "app/shell/CDialogDBSettings.h"
#include "app/shell/CQtTranslations.h"
#include "app/shell/CShellHooks.h"
#include "foundation/ResourceStrings.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"

#include <QApplication>
#include <QDialog>
#include <QPrinter>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace {

// Each language with the identifier that gives Qt's own texts in it.
const struct {
    const char* file;
    std::uint16_t language;
} kLanguages[] = {{nullptr, 0x0409}, {"KelvaroUKR.lng", 0x0422}, {"KelvaroRUS.lng", 0x0419}};

// Runs `open`, which shows a modal dialog; once the dialog shows, checks its title and closes it, so the test never
// blocks on it.
void ExpectModalTitleFits(const std::function<void()>& open)
{
    bool checked = false;
    QTimer shown;
    QObject::connect(&shown, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        shown.stop();
        checked = true;
        EXPECT_FALSE(modal->windowTitle().isEmpty()) << modal->metaObject()->className();
        EXPECT_TRUE(TitleFits(*modal));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    });
    shown.start(10);
    open();
    EXPECT_TRUE(checked) << "no modal dialog showed";
}

}

using ShellDialogTitlesTest = CApplicationFixture;

TEST_F(ShellDialogTitlesTest, EveryDialogShowsItsTitleWholeInEveryLanguage)
{
    CShellHooks defaults;
    const struct {
        const char* name;
        std::function<void()> open;
    } dialogs[] = {
        {"about", [] { ExpectModalTitleFits([] { CAboutDlg().exec(); }); }},
        {"database settings",
         [] {
             ExpectModalTitleFits(
                 [] { CDialogDBSettings("db.lab/3051", "/var/lib/firebird/3.0/data/kelvaro.fdb").exec(); });
         }},
        {"box",
         [&] {
             ExpectModalTitleFits([&] {
                 defaults.ShowMessageBox(nullptr, QStringLiteral("Done."), QMessageBox::Information, QMessageBox::Ok,
                                         QMessageBox::Ok);
             });
         }},
        {"file to open",
         [&] {
             CShellHooks::FileRequest request;
             ExpectModalTitleFits([&] { defaults.AskFileName(nullptr, request); });
         }},
        {"file to save",
         [&] {
             CShellHooks::FileRequest request;
             request.save = true;
             ExpectModalTitleFits([&] { defaults.AskFileName(nullptr, request); });
         }},
        {"print",
         [&] {
             QPrinter printer;
             ExpectModalTitleFits([&] { defaults.ExecPrintDialog(nullptr, printer); });
         }},
        {"print preview",
         [&] {
             QPrinter printer;
             ExpectModalTitleFits([&] { defaults.ExecPrintPreview(nullptr, printer, [](QPrinter&) {}); });
         }},
        {"page setup",
         [&] {
             QPrinter printer;
             ExpectModalTitleFits([&] { defaults.ExecPageSetup(nullptr, printer); });
         }},
        {"print setup",
         [&] {
             QPrinter printer;
             ExpectModalTitleFits([&] { defaults.ExecPrintSetup(nullptr, printer); });
         }},
    };
    CQtTranslations qtTexts;
    for (const auto& language : kLanguages) {
        SCOPED_TRACE(LanguageName(language.file));
        const ScopedLanguage texts(language.file);
        ASSERT_TRUE(texts.Loaded());
        qtTexts.Apply(language.language);
        for (const auto& dialog : dialogs) {
            SCOPED_TRACE(dialog.name);
            dialog.open();
        }
    }
}
