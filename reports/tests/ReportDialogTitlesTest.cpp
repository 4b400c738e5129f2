// The title of the report's page set-up dialog, whole in the window manager's title bar in English, Ukrainian and
// Russian.
#include "reports/CReportPageSetupDialog.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"

#include <gtest/gtest.h>

#include <string>

using ReportDialogTitlesTest = CApplicationFixture;

TEST_F(ReportDialogTitlesTest, ThePageSetupDialogShowsItsTitleWholeInEveryLanguage)
{
    for (const char* file : kEveryLanguageFile) {
        SCOPED_TRACE(LanguageName(file));
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        CReportPageSetupDialog dialog(CPageParameters(), [](const CPageParameters&) { return std::wstring(); });
        dialog.show();
        EXPECT_FALSE(dialog.windowTitle().isEmpty());
        EXPECT_TRUE(TitleFits(dialog));
    }
}
