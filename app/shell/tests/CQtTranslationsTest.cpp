// Qt's own texts in the program's language: installed, replaced, removed, and English with one warning without them.
#include "app/shell/CQtTranslations.h"

#include "foundation/CLogger.h"
#include "foundation/tests/TempFolder.h"
#include "foundation/Utf8.h"
#include "testing/locale/MissingLocale.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns Qt's current text for its Yes button; it equals the source "&Yes" whenever no installed
// translation covers it.
QString YesText()
{
    return QCoreApplication::translate("QPlatformTheme", "&Yes");
}

}

TEST(QtTranslationsTest, WithoutTheFilesQtsTextsStayEnglishAndOneWarningSaysWhy)
{
    // An empty folder given as the translations folder, so no translation file can be found in it.
    const TempFolder empty;
    std::vector<std::wstring> lines;
    CLogger log;
    log.SetLevelWords(true);
    log.SetCallback([&lines](std::wstring line) { lines.push_back(std::move(line)); });
    {
        CQtTranslations texts(QString::fromStdString(empty.Path().string()));
        EXPECT_FALSE(texts.Apply(0x0422));
        EXPECT_EQ(YesText(), QStringLiteral("&Yes"));
        // The warning for the failed first call is kept back until SetLog gives the object a log.
        EXPECT_TRUE(lines.empty()) << "held back while there is no log";
        texts.SetLog(&log);
        EXPECT_FALSE(texts.Apply(0x0419));
        // English succeeds without a file and leaves the texts as they are.
        EXPECT_TRUE(texts.Apply(0x0409)) << "English needs no file";
        EXPECT_EQ(YesText(), QStringLiteral("&Yes"));
    }
    // Three calls, two of them failing, must still produce a single line, and it names uk_UA, the
    // language of the call made before the log existed.
    ASSERT_EQ(lines.size(), 1u) << "one warning, whatever the number of languages tried";
    const std::string line = WideToUtf8(lines[0]);
    for (const std::string& part : {std::string("WARNING: "), std::string("'qtbase' for uk_UA"),
                                    "is not in '" + empty.Path().string() + "'", std::string("qt6-translations-l10n")})
        EXPECT_NE(line.find(part), std::string::npos) << part << " not in: " << line;
}

TEST(QtTranslationsTest, TheLanguagesTextsReplaceTheOnesBeforeAndGoWithTheObject)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* file : {"qtbase_uk.qm", "qtbase_ru.qm"}) {
        // If either file is missing from Qt's translations folder, the test reports it and ends
        // without checking anything.
        if (!QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(file)))
            return ReportMissingQtTranslation(file, folder.toUtf8().constData());
    }
    // Made before any switch: Qt gives its buttons the new texts at each change, by an event it posts.
    QDialogButtonBox buttons(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
    // Delivers the posted language-change events now, so the buttons show the new texts before the
    // checks below.
    const auto changed = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange); };
    {
        CQtTranslations texts;
        ASSERT_TRUE(texts.Apply(0x0422));
        changed();
        EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("Т&ак"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Скасувати"));
        ASSERT_TRUE(texts.Apply(0x0419));
        changed();
        EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Да"));
    }
    // Once texts is destroyed, its translations are removed and the buttons go back to the
    // built-in English.
    changed();
    EXPECT_EQ(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("&Yes"));
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}
