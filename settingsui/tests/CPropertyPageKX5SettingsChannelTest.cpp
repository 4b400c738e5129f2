/*
 * Tests of the KX5 channel settings page, run against a CKX5TestLogger whose CKX5Info record the
 * page reads when it is built and on OnSettingsRefresh, and writes back in OnApply. Each test sets
 * up channel 1's sensor type, unit byte and limits, builds the page and finds its controls by
 * number. It then checks which controls show, what the lists and unit labels hold, and what
 * OnApply stores together with the changed flags it raises. Limits are kept in base units and
 * shown divided by the multiplier's factor. A refused apply is checked through an expected message
 * box and an unchanged record.
 */
#include "settingsui/CPropertyPageKX5SettingsChannel.h"

#include "app/shell/ShellLocale.h"
#include "devices/MeasurementVocabulary.h"
#include "settingsui/tests/KX5PageTestSupport.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

using Page = CPropertyPageKX5SettingsChannel;

// These are unit codes as the units list holds them as item data. In the tests below, 6 is
// labelled "A" and 10 is labelled "%".
constexpr int kAmpere = 6;
constexpr int kPercent = 10;

// The unit goes in bits 3 to 7 and the multiplier in bits 0 to 2. For example, UnitByte(6, 3) = 48
// | 3 = 51 and UnitByte(20, 3) = 160 | 3 = 163. A unit above 31 loses its high bits in the cast.
std::uint8_t UnitByte(int unit, int multiplier)
{
    return std::uint8_t(unit << 3 | multiplier);
}

class KX5ChannelPageTest : public CApplicationFixture
{
protected:
    // Channel 1 of the logger with that sensor type and unit byte, its four limits at 2500.
    Page& MakePage(int sensorType, std::uint8_t unitByte)
    {
        // The record lives in m_logger and outlives the page. Each call builds a new page that
        // reads what is set here, so loops that change the record call MakePage again.
        CKX5Info& info = m_logger.Info();
        info.SensorType[1] = std::uint8_t(sensorType);
        info.UnitByte[1] = unitByte;
        // All four limits are 2500, so the multiplier tests can expect each one to be shown as
        // 2500 divided by the factor.
        info.LowLimit[1] = info.HighLimit[1] = info.ScaleMin[1] = info.ScaleMax[1] = 2500.0f;
        m_page = std::make_unique<Page>(m_logger.Device(), 1);
        return *m_page;
    }

    template <typename T = QWidget>
    T& Control(int number)
    {
        // The number is the control's own number within m_page, and it is printed when the lookup
        // fails.
        T* control = FindByNumber<T>(*m_page, number);
        EXPECT_NE(control, nullptr) << number;
        return *control;
    }

    QString UnitText(int number) { return Control<QLabel>(number).text(); }
    // setText replaces the whole text at once. Unlike keystrokes it emits textChanged but not
    // textEdited.
    void Type(int number, const QString& text) { Control<QLineEdit>(number).setText(text); }

    CKX5TestLogger m_logger;
    std::unique_ptr<Page> m_page;
};

// One row gives a sensor type, the text its read-only field shows, and whether each group of
// controls is shown.
struct SensorCase {
    int sensorType;
    const char* text;
    bool limits;
    bool unitList;
    bool multiplier;
    bool scale;
};

TEST_F(KX5ChannelPageTest, SensorTypeDecidesWhichControlsShow)
{
    // Type 0 and the unknown type 200 show no groups. Type 52 shows them all. Type 103 shows
    // limits and the multiplier but neither the unit list nor the scale.
    const SensorCase cases[] = {
        {0, "0 - Отключен", false, false, false, false}, {200, "---", false, false, false, false},
        {13, "13 - Pt1000 W100 = 1.3850", true, false, false, false}, {101, "101 - SHT_RH", true, false, false, false},
        {52, "52 - Ток 4..20 мА", true, true, true, true}, {103, "103 - K-30 (CO2)", true, false, true, false},
    };
    for (const SensorCase& c : cases) {
        SCOPED_TRACE(c.sensorType);
        MakePage(c.sensorType, UnitByte(kAmpere, 3));
        EXPECT_EQ(Control<QLineEdit>(Page::kSensorTypeEdit).text(), QString::fromUtf8(c.text));
        for (int number : {Page::kLimitsGroup, Page::kHighLimitLabel, Page::kHighLimitEdit, Page::kHighLimitUnit,
                           Page::kLowLimitLabel, Page::kLowLimitEdit, Page::kLowLimitUnit})
            EXPECT_EQ(!Control(number).isHidden(), c.limits) << number;
        for (int number : {Page::kUnitsLabel, Page::kUnitsList})
            EXPECT_EQ(!Control(number).isHidden(), c.unitList) << number;
        for (int number : {Page::kUnitsGroup, Page::kMultiplierLabel, Page::kMultiplierList})
            EXPECT_EQ(!Control(number).isHidden(), c.multiplier) << number;
        for (int number : {Page::kScaleGroup, Page::kScaleMaxLabel, Page::kScaleMaxEdit, Page::kScaleMaxUnit,
                           Page::kScaleMinLabel, Page::kScaleMinEdit, Page::kScaleMinUnit})
            EXPECT_EQ(!Control(number).isHidden(), c.scale) << number;
        // The sensor group shows for every sensor type, including the switched-off one.
        EXPECT_FALSE(Control(Page::kSensorGroup).isHidden());
    }
}

TEST_F(KX5ChannelPageTest, ListsHoldTheUnitsAndMultipliersWithTheirCodes)
{
    MakePage(52, UnitByte(kAmpere, 3));
    auto& units = Control<QComboBox>(Page::kUnitsList);
    // The twelve units carry codes 0 to 11 as item data, in list order, so an item's index equals
    // its code.
    ASSERT_EQ(units.count(), 12);
    for (int code = 0; code < 12; ++code) {
        EXPECT_EQ(units.itemData(code).toInt(), code);
        EXPECT_EQ(units.itemText(code).toStdWString(), GetMeasureUnitText(std::uint16_t(code)));
    }
    auto& multipliers = Control<QComboBox>(Page::kMultiplierList);
    // Six multipliers carry codes 0 to 5. Code 3 is the plain factor "x 1 ", and the trailing
    // space is part of its text.
    ASSERT_EQ(multipliers.count(), 6);
    EXPECT_EQ(multipliers.itemText(0), QString::fromUtf8("x 10 e-9 (нано)"));
    EXPECT_EQ(multipliers.itemText(3), QStringLiteral("x 1 "));
    EXPECT_EQ(multipliers.itemData(5).toInt(), 5);
}

TEST_F(KX5ChannelPageTest, PercentForcesThePlainMultiplierAndLabelsWithoutPrefix)
{
    MakePage(52, UnitByte(kAmpere, 4));
    auto& multipliers = Control<QComboBox>(Page::kMultiplierList);
    EXPECT_TRUE(multipliers.isEnabled());
    // Multiplier code 4 puts its prefix before the unit in every limit label.
    EXPECT_EQ(UnitText(Page::kLowLimitUnit), QString::fromUtf8("кA"));

    // Choosing percent forces multiplier code 3 and disables the list. Going back to ampere
    // enables the list again but leaves code 3 selected, so the label reads a bare "A".
    Choose(Control<QComboBox>(Page::kUnitsList), kPercent);
    EXPECT_EQ(multipliers.currentData().toInt(), 3);
    EXPECT_FALSE(multipliers.isEnabled());
    for (int number : {Page::kHighLimitUnit, Page::kLowLimitUnit, Page::kScaleMinUnit, Page::kScaleMaxUnit})
        EXPECT_EQ(UnitText(number), QStringLiteral("%")) << number;

    Choose(Control<QComboBox>(Page::kUnitsList), kAmpere);
    EXPECT_TRUE(multipliers.isEnabled());
    EXPECT_EQ(UnitText(Page::kLowLimitUnit), QStringLiteral("A"));
}

TEST_F(KX5ChannelPageTest, ApplySetsThreeChannelsWithItsFlagOnlyWhenNeeded)
{
    // OnApply always stores 3 channels but raises ChannelCountChanged, and any other flag, only
    // when the count was not already 3. Counts 0 and 1 raise it; 3 does not.
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        m_logger.ClearFlags();
        m_logger.Info().ChannelCount = std::uint8_t(count);
        // Sensor type 0 hides every list and field, so the channel count is the only thing OnApply
        // can change here.
        MakePage(0, 0);
        ASSERT_TRUE(m_page->OnApply());
        EXPECT_EQ(m_logger.Info().ChannelCount, 3);
        EXPECT_EQ(m_logger.Info().ChannelCountChanged, count != 3);
        EXPECT_EQ(m_logger.AnyFlag(), count != 3);
    }
}

TEST_F(KX5ChannelPageTest, TypedLimitsAreReadAsTypedNumbers)
{
    const struct {
        const char* typed;
        float stored;
    } cases[] = {{"1,5", 1.5f}, {" +2 ", 2.0f}, {"-7.25", -7.25f}, {"abc", 0.0f}, {"", 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_logger.ClearFlags();
        MakePage(13, UnitByte(0, 3));
        Type(Page::kLowLimitEdit, QString::fromUtf8(c.typed));
        ASSERT_TRUE(m_page->OnApply());
        EXPECT_EQ(m_logger.Info().LowLimit[1], c.stored);
        EXPECT_TRUE(m_logger.Info().LowLimitChanged);
        EXPECT_FALSE(m_logger.Info().HighLimitChanged);
        EXPECT_FALSE(m_logger.Info().UnitsChanged);
    }
}

TEST_F(KX5ChannelPageTest, LimitThatCannotBeStoredIsRefusedNamingFieldAndChannel)
{
    const struct {
        int edit;
        const char* typed;
        const char* field;
    } cases[] = {{Page::kLowLimitEdit, "1e40", "lower limit of acceptable values"},
                 {Page::kHighLimitEdit, "nan", "upper limit of acceptable values"},
                 {Page::kScaleMaxEdit, "-inf", "upper limit of scale"},
                 {Page::kScaleMinEdit, "1e400", "lower limit of scale"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_logger.Info().ChannelCount = 1;
        MakePage(52, UnitByte(kAmpere, 3));
        // The record is copied before the multiplier is changed. SameRecord then shows that a
        // refusal stores nothing, not even the new unit byte.
        const CKX5Info before = m_logger.Info();
        Choose(Control<QComboBox>(Page::kMultiplierList), 4);
        // Of these cases, "1e40" and "1e400" exceed the float's range, while "nan" and "-inf" are
        // not finite. The message names the field and the typed text.
        Type(c.edit, QString::fromUtf8(c.typed));
        Hooks().ExpectBox(QStringLiteral("The %1 of the channel 1 is not a number the logger can store: \"%2\".")
                              .arg(QString::fromUtf8(c.field), QString::fromUtf8(c.typed)),
                          QMessageBox::Warning);
        EXPECT_FALSE(m_page->OnApply());
        EXPECT_TRUE(SameRecord(m_logger.Info(), before));
    }
}

TEST_F(KX5ChannelPageTest, ScaledLimitOutsideTheFloatRangeIsRefused)
{
    // Multiplier code 5 is the one shown as "МA" further down. "1e35" fits a float by itself, but
    // not once it is multiplied by that code's factor, so the range check applies to the scaled
    // value.
    MakePage(52, UnitByte(kAmpere, 5));
    Type(Page::kHighLimitEdit, QStringLiteral("1e35"));
    Hooks().ExpectBox(QStringLiteral("The upper limit of acceptable values of the channel 1 is not a number the "
                                     "logger can store: \"1e35\"."),
                      QMessageBox::Warning);
    EXPECT_FALSE(m_page->OnApply());
    EXPECT_EQ(m_logger.Info().HighLimit[1], 2500.0f);
}

TEST_F(KX5ChannelPageTest, MissingSelectionIsRefusedNamingChannelAndFieldOnItsTab)
{
    const struct {
        std::uint8_t unitByte;
        const char* message;
    } cases[] = {
        {UnitByte(kAmpere, 6),
         "No multiplier is selected for the channel 1: choose one in the list \"Multiplier:\"."},
        {UnitByte(20, 3), "No unit is selected for the channel 1: choose one in the list \"Units:\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        m_logger.Info().ChannelCount = 1;
        QTabWidget tabs;
        tabs.addTab(new QWidget, QStringLiteral("Logging"));
        MakePage(52, c.unitByte);
        tabs.addTab(m_page.get(), QStringLiteral("Channel 1"));
        const CKX5Info before = m_logger.Info();
        Hooks().ExpectBox(QString::fromUtf8(c.message), QMessageBox::Warning);
        EXPECT_FALSE(m_page->OnApply());
        // The refusal also brings the page's tab forward, even though the first tab was current.
        EXPECT_EQ(tabs.currentWidget(), m_page.get());
        EXPECT_TRUE(SameRecord(m_logger.Info(), before));
        tabs.removeTab(1);
        // removeTab does not delete the page, but the page is still a child inside the tab widget.
        // Detaching it here stops the tab widget's destruction at the end of the loop from
        // deleting the page that m_page owns.
        m_page->setParent(nullptr);
    }
}

TEST_F(KX5ChannelPageTest, ListsTheSensorTypeHidesKeepTheirBitsWhateverTheyHold)
{
    // Unit code 31 and multiplier code 7 have no entry; the operator cannot see either list on this channel.
    MakePage(0, 0xFF);
    ASSERT_TRUE(m_page->OnApply());
    EXPECT_EQ(m_logger.Info().UnitByte[1], 0xFF);
    MakePage(103, UnitByte(11, 7));
    // Sensor 103 shows the multiplier list, and code 7 has no item in it, so nothing is selected.
    // The apply is refused and raises no flag.
    EXPECT_EQ(Control<QComboBox>(Page::kMultiplierList).currentIndex(), -1);
    Hooks().ExpectBox(
        QStringLiteral("No multiplier is selected for the channel 1: choose one in the list \"Multiplier:\"."),
        QMessageBox::Warning);
    EXPECT_FALSE(m_page->OnApply());
    EXPECT_FALSE(m_logger.AnyFlag());
}

TEST_F(KX5ChannelPageTest, LimitsRoundTripInTheUnitTheirLabelsName)
{
    for (const UnitMultiplierDescr& multiplier : UnitMultiplierTable) {
        SCOPED_TRACE(multiplier.code);
        m_logger.ClearFlags();
        MakePage(52, UnitByte(kAmpere, multiplier.code));
        // For example, code 4 shows 2500 / 1000 as "2.5", the case checked after the loop.
        const QString shown = FormatNumber(2500.0 / double(multiplier.factor));
        for (int edit : {Page::kLowLimitEdit, Page::kHighLimitEdit, Page::kScaleMinEdit, Page::kScaleMaxEdit})
            EXPECT_EQ(Control<QLineEdit>(edit).text(), shown) << edit;
        const QString unit = QString::fromStdWString(std::wstring(multiplier.shortPrefix)) + "A";
        for (int label : {Page::kLowLimitUnit, Page::kHighLimitUnit, Page::kScaleMinUnit, Page::kScaleMaxUnit})
            EXPECT_EQ(UnitText(label), unit) << label;

        ASSERT_TRUE(m_page->OnApply());
        // A value that "%g" shows rounded is kept exactly as well.
        m_logger.Info().ScaleMin[1] = 1234.5677f;
        m_page->OnSettingsRefresh();
        ASSERT_TRUE(m_page->OnApply());
        const CKX5Info& info = m_logger.Info();
        EXPECT_EQ(info.LowLimit[1], 2500.0f);
        EXPECT_EQ(info.HighLimit[1], 2500.0f);
        EXPECT_EQ(info.ScaleMin[1], 1234.5677f);
        EXPECT_EQ(info.ScaleMax[1], 2500.0f);
        EXPECT_EQ(info.UnitByte[1], UnitByte(kAmpere, multiplier.code));
        // Neither apply may raise a flag, because every field still holds the stored value in the
        // stored unit.
        EXPECT_FALSE(m_logger.AnyFlag());
    }
    MakePage(52, UnitByte(kAmpere, 4));
    EXPECT_EQ(Control<QLineEdit>(Page::kLowLimitEdit).text(), QStringLiteral("2.5"));
    EXPECT_EQ(UnitText(Page::kLowLimitUnit), QString::fromUtf8("кA"));
}

TEST_F(KX5ChannelPageTest, TypedLimitIsMultipliedByTheSelectedFactor)
{
    MakePage(52, UnitByte(kAmpere, 4));
    // With multiplier code 4, a typed 3 is stored as 3 × 1000 = 3000. Only LowLimitChanged is
    // raised.
    Type(Page::kLowLimitEdit, QStringLiteral("3"));
    ASSERT_TRUE(m_page->OnApply());
    const CKX5Info& info = m_logger.Info();
    EXPECT_EQ(info.LowLimit[1], 3000.0f);
    EXPECT_TRUE(info.LowLimitChanged);
    EXPECT_EQ(info.HighLimit[1], 2500.0f);
    EXPECT_FALSE(info.HighLimitChanged || info.ScaleMinChanged || info.ScaleMaxChanged || info.UnitsChanged ||
                 info.ChannelCountChanged);
}

TEST_F(KX5ChannelPageTest, OtherMultiplierStoresTheShownNumberTimesTheNewFactor)
{
    MakePage(52, UnitByte(kAmpere, 4));
    // A new multiplier keeps the shown numbers, so 2.5 becomes 2.5 times code 5's factor in all
    // four limits. The unit byte changes as well, which raises all five flags.
    Choose(Control<QComboBox>(Page::kMultiplierList), 5);
    EXPECT_EQ(UnitText(Page::kScaleMaxUnit), QString::fromUtf8("МA"));
    ASSERT_TRUE(m_page->OnApply());
    const CKX5Info& info = m_logger.Info();
    const float expected = float(2.5 * double(UnitMultiplierTable[5].factor));
    EXPECT_EQ(info.LowLimit[1], expected);
    EXPECT_EQ(info.ScaleMax[1], expected);
    EXPECT_EQ(info.UnitByte[1], UnitByte(kAmpere, 5));
    EXPECT_TRUE(info.UnitsChanged && info.LowLimitChanged && info.HighLimitChanged && info.ScaleMinChanged &&
                info.ScaleMaxChanged);
}

TEST_F(KX5ChannelPageTest, UnitWithoutMultiplierForcedOnRefreshKeepsTheStoredLimits)
{
    // Unit 0 with multiplier 0 gets code 3 forced when the page reads the record. Its limits are
    // shown as the raw 2500, and OnApply writes only the new unit byte and UnitsChanged.
    MakePage(52, UnitByte(0, 0));
    EXPECT_EQ(Control<QComboBox>(Page::kMultiplierList).currentData().toInt(), 3);
    EXPECT_EQ(Control<QLineEdit>(Page::kLowLimitEdit).text(), QStringLiteral("2500"));
    ASSERT_TRUE(m_page->OnApply());
    const CKX5Info& info = m_logger.Info();
    EXPECT_EQ(info.UnitByte[1], UnitByte(0, 3));
    EXPECT_TRUE(info.UnitsChanged);
    EXPECT_EQ(info.LowLimit[1], 2500.0f);
    EXPECT_FALSE(info.LowLimitChanged || info.HighLimitChanged || info.ScaleMinChanged || info.ScaleMaxChanged);
}

TEST_F(KX5ChannelPageTest, RefreshTakesTheSheetRecordAgain)
{
    MakePage(13, UnitByte(0, 3));
    // The typed 99 is dropped on refresh, which reads the record again: the limit shows 7, and
    // sensor 52 brings the scale group back.
    Type(Page::kLowLimitEdit, QStringLiteral("99"));
    m_logger.Info().SensorType[1] = 52;
    m_logger.Info().LowLimit[1] = 7.0f;
    m_page->OnSettingsRefresh();
    EXPECT_EQ(Control<QLineEdit>(Page::kLowLimitEdit).text(), QStringLiteral("7"));
    EXPECT_FALSE(Control(Page::kScaleGroup).isHidden());
}

TEST_F(KX5ChannelPageTest, NewUserSeesTheGroupsOfACurrentSensorAndSwitchesToPercent)
{
    MakePage(52, UnitByte(kAmpere, 2));
    m_page->show();
    // isVisible needs a shown window, unlike the isHidden checks above, which work on a page that
    // was never shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    for (int group : {Page::kSensorGroup, Page::kLimitsGroup, Page::kUnitsGroup, Page::kScaleGroup})
        EXPECT_TRUE(Control(group).isVisible()) << group;
    for (int label : {Page::kHighLimitUnit, Page::kLowLimitUnit, Page::kScaleMinUnit, Page::kScaleMaxUnit}) {
        EXPECT_TRUE(Control(label).isVisible()) << label;
        EXPECT_EQ(UnitText(label), QString::fromUtf8("мA")) << label;
    }
    ExpectNoMissingTexts(*m_page);
    Screenshot(*m_page, QStringLiteral("settingsui/kx5-channel-page-current"));
    EXPECT_TRUE(TextsFit(*m_page));

    // The user opens the unit list and walks down to "%" with the keyboard.
    auto& units = Control<QComboBox>(Page::kUnitsList);
    units.setFocus();
    // The check against the last index stops the key presses at the end of the list if percent is
    // missing, and the ASSERT then fails.
    while (units.currentData().toInt() != kPercent && units.currentIndex() < units.count() - 1)
        QTest::keyClick(&units, Qt::Key_Down);
    ASSERT_EQ(units.currentData().toInt(), kPercent);
    EXPECT_FALSE(Control(Page::kMultiplierList).isEnabled());
    for (int label : {Page::kHighLimitUnit, Page::kLowLimitUnit, Page::kScaleMinUnit, Page::kScaleMaxUnit})
        EXPECT_EQ(UnitText(label), QStringLiteral("%")) << label;
    Screenshot(*m_page, QStringLiteral("settingsui/kx5-channel-page-percent"));
    EXPECT_TRUE(TextsFit(*m_page));

    m_page->resize(700, 400);
    // right() is the last pixel column, so 692 leaves columns 693 to 699 free: a 7-pixel margin
    // that stays the same as the group stretches with the page.
    EXPECT_EQ(Control(Page::kLimitsGroup).geometry().right(), 700 - 8);
}

}
