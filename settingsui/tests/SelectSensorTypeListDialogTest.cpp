// The sensor-type list dialog moving types between its two lists with buttons and double clicks.
#include "settingsui/CDialogSelectSensorTypeList.h"

#include "devices/CDeviceChannelSettings.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/language/ScopedLanguage.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Dialog = CDialogSelectSensorTypeList;

// The 44 known codes: the table without its reserved 254.
std::vector<int> KnownCodes()
{
    std::vector<int> codes;
    for (const int code : CDeviceChannelSettings::SensorTypeCodeTable) {
        // Every occurrence of the reserved code 254 is left out.
        if (code != 254)
            codes.push_back(code);
    }
    return codes;
}

class SelectSensorTypeListDialogTest : public CApplicationFixture
{
protected:
    static QListWidget& List(QDialog& dialog, int number) { return *FindByNumber<QListWidget>(dialog, number); }

    // Each item carries its sensor type code under Qt::UserRole, and the codes are returned in
    // display order.
    static std::vector<int> Codes(QListWidget& list)
    {
        std::vector<int> codes;
        for (int row = 0; row < list.count(); ++row)
            codes.push_back(list.item(row)->data(Qt::UserRole).toInt());
        return codes;
    }

    static void Press(QDialog& dialog, int button)
    {
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, button), Qt::LeftButton);
    }

    // Returns the item's centre in viewport coordinates. An unknown code records a non-fatal
    // failure and returns a null point.
    static QPoint Centre(QListWidget& list, int code)
    {
        for (int row = 0; row < list.count(); ++row) {
            if (list.item(row)->data(Qt::UserRole).toInt() == code)
                return list.visualItemRect(list.item(row)).center();
        }
        ADD_FAILURE() << "no item " << code;
        return {};
    }

    // Clicks on the item of the code, with Ctrl to add it to the selection.
    static void Click(QListWidget& list, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The list's viewport gets the mouse events, not the list widget itself.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, Centre(list, code));
    }

    // A double click as the mouse makes it: a click, then the double click and its release.
    static void DoubleClick(QListWidget& list, int code)
    {
        const QPoint at = Centre(list, code);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    static void Show(QDialog& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
};

}

TEST_F(SelectSensorTypeListDialogTest, BothListsShowTheirNamesWholeInEachShippedLanguage)
{
    for (const char* file : kShippedLanguageFiles) {
        SCOPED_TRACE(file);
        const ScopedLanguage language(file);
        ASSERT_TRUE(language.Loaded());
        // The list holds the reserved 254 and 300, a code not in the table, besides a known type.
        Dialog dialog({254, 13, 300});
        Show(dialog);
        ExpectNoMissingTexts(dialog);
        Screenshot(dialog, QStringLiteral("settingsui/select-sensor-type-list-%1").arg(QString::fromLatin1(file, 10)));
        EXPECT_TRUE(TextsFit(dialog));
    }
}

TEST_F(SelectSensorTypeListDialogTest, KnownTypesNotAllowedAreOfferedAndUnknownAllowedOnesStay)
{
    {
        // With every known code allowed, nothing is left to offer. The allowed list keeps the
        // table's order.
        Dialog dialog(KnownCodes());
        EXPECT_EQ(0, List(dialog, Dialog::kAvailableList).count());
        EXPECT_EQ(KnownCodes(), Codes(List(dialog, Dialog::kAllowedList)));
    }

    Dialog dialog({254, 13, 300});
    Show(dialog);
    EXPECT_EQ("List of Allowed Sensor Type", dialog.windowTitle());
    QListWidget& allowed = List(dialog, Dialog::kAllowedList);
    // The allowed list is sorted by code, though the caller gave 254 before 13.
    EXPECT_EQ((std::vector<int>{13, 254, 300}), Codes(allowed));
    // Each item shows its code as three digits, a dash and the type's name.
    EXPECT_EQ("013 - RTD TSP Pt1000 W100=1,3850", allowed.item(0)->text());
    EXPECT_EQ("254 - Reserved", allowed.item(1)->text());
    EXPECT_EQ("300 - Sensor Type Undefined", allowed.item(2)->text());
    std::vector<int> offered = KnownCodes();
    // 254 is never offered, and 13 is already allowed, so the offered list is the known codes
    // without 13.
    std::erase(offered, 13);
    EXPECT_EQ(offered, Codes(List(dialog, Dialog::kAvailableList)));
    EXPECT_EQ("000 - Sensor Off", List(dialog, Dialog::kAvailableList).item(0)->text());
    ExpectNoMissingTexts(dialog);
    Screenshot(dialog, QStringLiteral("settingsui/select-sensor-type-list"));
    EXPECT_TRUE(TextsFit(dialog));

    Press(dialog, 1);
    // OK returns the caller's order {254, 13, 300}, not the list's sorted order.
    EXPECT_EQ((std::vector<int>{254, 13, 300}), dialog.AllowedSensorTypes());
}

TEST_F(SelectSensorTypeListDialogTest, ADoubleClickMovesTheWholeSelectionAndTheListsStayOrdered)
{
    Dialog dialog({41, 20});
    Show(dialog);
    QListWidget& available = List(dialog, Dialog::kAvailableList);
    QListWidget& allowed = List(dialog, Dialog::kAllowedList);
    // Codes 52, 0 and 13 are selected. The double click on 13, which is inside the selection,
    // moves all three.
    Click(available, 52);
    Click(available, 0, Qt::ControlModifier);
    Click(available, 13, Qt::ControlModifier);
    DoubleClick(available, 13);
    EXPECT_EQ((std::vector<int>{0, 13, 20, 41, 52}), Codes(allowed));
    const std::vector<int> offered = Codes(available);
    for (const int code : {0, 13, 52})
        EXPECT_EQ(0, std::count(offered.begin(), offered.end(), code)) << code;
    EXPECT_TRUE(std::is_sorted(offered.begin(), offered.end()));
    // 39 is the number of known codes less the two allowed at the start and the three just moved.
    EXPECT_EQ(39u, offered.size());

    // A double click on an item outside the selection moves that item alone.
    Click(allowed, 20);
    Click(allowed, 41, Qt::ControlModifier);
    DoubleClick(allowed, 0);
    EXPECT_EQ((std::vector<int>{13, 20, 41, 52}), Codes(allowed));
    // The 0 moved back becomes the first item offered, because that list stays sorted.
    EXPECT_EQ(0, Codes(available).front());

    // The buttons move the selection.
    Click(allowed, 41);
    Click(allowed, 13, Qt::ControlModifier);
    Press(dialog, Dialog::kRemoveButton);
    // 41 and 13 are removed from {13, 20, 41, 52}, leaving {20, 52}.
    EXPECT_EQ((std::vector<int>{20, 52}), Codes(allowed));
    Click(available, 96);
    Press(dialog, Dialog::kAddButton);
    EXPECT_EQ((std::vector<int>{20, 52, 96}), Codes(allowed));

    Press(dialog, 1);
    // In the order in which they became allowed.
    EXPECT_EQ((std::vector<int>{20, 52, 96}), dialog.AllowedSensorTypes());
}

TEST_F(SelectSensorTypeListDialogTest, EverythingMovesBothWaysAndCancelKeepsTheCallersList)
{
    const std::vector<int> callers{13, 254};
    Dialog dialog(callers);
    Show(dialog);
    QListWidget& available = List(dialog, Dialog::kAvailableList);
    QListWidget& allowed = List(dialog, Dialog::kAllowedList);

    // Every type moves to the allowed list, including the reserved 254, which the caller had
    // allowed.
    Press(dialog, Dialog::kAddAllButton);
    EXPECT_EQ(0, available.count());
    std::vector<int> all = KnownCodes();
    all.push_back(254);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, Codes(allowed));

    Press(dialog, Dialog::kRemoveAllButton);
    EXPECT_EQ(0, allowed.count());
    // After the removal the offered list also holds 254, which is not offered when the dialog
    // opens.
    EXPECT_EQ(all, Codes(available));

    // Button 2 rejects the dialog, and AllowedSensorTypes still returns the caller's list
    // unchanged.
    Press(dialog, 2);
    EXPECT_EQ(QDialog::Rejected, dialog.result());
    EXPECT_EQ(callers, dialog.AllowedSensorTypes());
}
