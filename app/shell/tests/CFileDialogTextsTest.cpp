// Qt's file dialog, as the shell's hooks open it, in the language of the program's texts.
#include "app/shell/CQtTranslations.h"
#include "app/shell/CShellHooks.h"
#include "foundation/tests/TempFolder.h"
#include "testing/language/ScopedLanguage.h"
#include "testing/locale/MissingLocale.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Monday, 14 December 2026, 01:11:53 in Kyiv.
constexpr std::time_t kMoment = 1'797'203'513;

// A row of the dialog's list: its size, type and date columns (UTF-8).
struct Row {
    std::string size;
    std::string type;
    std::string date;
};

// What the open dialog shows once it has read its folder: the rows by name, the list's headings, and the texts of
// its labels and buttons.
struct Shown {
    std::map<std::string, Row> rows;
    QStringList texts;
};

// Opens the shell's own file dialog on `folder` and reads it once the list holds `rows` rows (at most a minute),
// then cancels it.
Shown ShownByTheFileDialog(const QString& folder, int rows)
{
    Shown shown;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = dialog != nullptr ? dialog->findChild<QTreeView*>() : nullptr;
        if (view == nullptr)
            return;
        const QAbstractItemModel* model = view->model();
        if (model->rowCount(view->rootIndex()) < rows && waited.elapsed() < 60'000)
            return;
        poll.stop();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            const auto text = [&](int column) {
                return model->index(row, column, view->rootIndex()).data().toString().toStdString();
            };
            shown.rows[text(0)] = {text(1), text(2), text(3)};
        }
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
            shown.texts << model->headerData(column, Qt::Horizontal).toString();
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible())
                shown.texts << label->text();
        for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible())
                shown.texts << button->text() << button->toolTip();
        dialog->reject();
    });
    poll.start(20);
    CShellHooks::FileRequest request;
    request.save = true;
    request.folder = folder;
    request.filters = QStringList{QStringLiteral("CSV (*.csv)"), QStringLiteral("* (*)")};
    request.filterIndex = 1;
    CShellHooks hooks;
    hooks.AskFileName(nullptr, request);
    return shown;
}

}  // namespace

// Reproduces Qt's file dialog showing the type "Folder", sizes in English words and dates with English month names
// while the program's texts were Ukrainian or Russian: the list's types, sizes and dates, its headings, labels and
// buttons are all in the language, sizes keep '.' as the decimal separator, and English keeps Qt's own forms.
TEST(FileDialogTextsTest, TheListLabelsAndButtonsAreInTheLanguageOfTheProgramsTexts)
{
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* file : {"qtbase_uk.qm", "qtbase_ru.qm"}) {
        if (!QFileInfo::exists(translations + QLatin1Char('/') + QLatin1String(file)))
            return ReportMissingQtTranslation(file, translations.toUtf8().constData());
    }
    const ScopedTimeZone zone("Europe/Kyiv");
    TempFolder folder;
    std::filesystem::create_directory(folder.Path("sub"));
    folder.Write("data.csv", std::string(5000, 'x'));
    folder.Write("plain", std::string(50, 'x'));
    for (const char* name : {"sub", "data.csv", "plain"}) {
        const timespec times[2] = {{kMoment, 0}, {kMoment, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, folder.Path(name).c_str(), times, 0), 0) << name;
    }
    const struct {
        const char* file;
        std::uint16_t language;
        std::string folderType;
        std::string csvType;
        std::string plainType;
        std::string date;
        std::string csvSize;
        std::string plainSize;
    } languages[] = {
        {nullptr, 0, "Folder", "csv file", "File", "14 Dec 2026 01:11:53", "4.88 kB", "50 bytes"},
        {"KelvaroUKR.lng", 0x0422, "Тека", "Файл csv", "Файл", "14.12.2026 01:11:53", "4.88 кБ", "50 байти"},
        {"KelvaroRUS.lng", 0x0419, "Папка", "Файл csv", "Файл", "14.12.2026 01:11:53", "4.88 кБ", "50 байты"},
    };
    for (const auto& c : languages) {
        SCOPED_TRACE(LanguageName(c.file));
        const ScopedLanguage language(c.file);
        ASSERT_TRUE(language.Loaded());
        CQtTranslations qtTexts;
        ASSERT_TRUE(qtTexts.Apply(c.language));
        const Shown shown = ShownByTheFileDialog(QString::fromStdString(folder.Path().string()), 3);
        ASSERT_EQ(shown.rows.size(), 3u);
        const Row& sub = shown.rows.at("sub");
        const Row& csv = shown.rows.at("data.csv");
        const Row& plain = shown.rows.at("plain");
        EXPECT_EQ(sub.type, c.folderType);
        EXPECT_EQ(sub.size, "");
        EXPECT_EQ(csv.type, c.csvType);
        EXPECT_EQ(plain.type, c.plainType);
        for (const Row* row : {&sub, &csv, &plain})
            EXPECT_EQ(row->date, c.date);
        EXPECT_EQ(csv.size, c.csvSize);
        EXPECT_EQ(plain.size, c.plainSize);
        if (c.file == nullptr)
            continue;
        // The headings, labels, buttons and their tips: no English word but the file types of the filters.
        static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
        for (const QString& text : shown.texts) {
            const QString words = QString(text).remove(QStringLiteral("CSV (*.csv)"));
            EXPECT_FALSE(english.match(words).hasMatch()) << text.toStdString();
        }
    }
}
