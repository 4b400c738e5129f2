/*
 * Drives the KX5 factory-settings page against a test logger whose record the fixture fills before
 * each page is built. Each test builds the page with MakePage, reads controls or types into them
 * by their control numbers, then calls OnApply and checks the record and its changed flags. A
 * refusal is announced to the hooks as an expected box before OnApply runs, and the record is
 * compared whole with a copy taken before the edit. The fixture owns the page, so calling MakePage
 * again replaces the earlier one.
 */
#include "settingsui/CPropertyPageKX5SettingsFactory.h"

#include "settingsui/tests/KX5PageTestSupport.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

using Page = CPropertyPageKX5SettingsFactory;

class KX5FactoryPageTest : public CApplicationFixture
{
protected:
    // The three channels get different values so a test can tell which channel a control shows. An
    // incline of 1.2345678 has more digits than the page displays (1.23457), yet an apply with no
    // edits must keep it exactly.
    KX5FactoryPageTest()
    {
        CKX5Info& info = m_logger.Info();
        info.SensorType = {13, 52, 103};
        info.Incline = {1.0f, 1.2345678f, -0.5f};
        info.Offset = {0.0f, 0.1f, 273.15f};
        info.DailyCorrection = -12;
    }

    // The old page, with all its controls, is destroyed on reassignment, so m_page always points
    // at the page of the latest call.
    Page& MakePage()
    {
        m_page = std::make_unique<Page>(m_logger.Device());
        return *m_page;
    }

    template <typename T = QWidget>
    T& Control(int number)
    {
        // A failed lookup is reported with the number that was sought, which names the missing
        // control in the output.
        T* control = FindByNumber<T>(*m_page, number);
        EXPECT_NE(control, nullptr) << number;
        return *control;
    }

    QString TextOf(int number) { return Control<QLineEdit>(number).text(); }
    // setText changes the text without key events, as if it were set from code.
    void Type(int number, const QString& text) { Control<QLineEdit>(number).setText(text); }

    CKX5TestLogger m_logger;
    std::unique_ptr<Page> m_page;
};

TEST_F(KX5FactoryPageTest, RefreshShowsTheRecord)
{
    // The count is set before MakePage because the tests expect the page to show the record as it
    // is when the page is built.
    m_logger.Info().ChannelCount = 2;
    MakePage();
    EXPECT_EQ(TextOf(Page::kChannelCountEdit), QStringLiteral("2"));
    EXPECT_EQ(Control<QComboBox>(Page::kSensorTypeListFirst + 1).currentText(), QString::fromUtf8("52 - Ток 4..20 мА"));
    EXPECT_EQ(Control<QComboBox>(Page::kSensorTypeListFirst + 2).currentData().toInt(), 103);
    // The incline 1.2345678 appears with six significant digits.
    EXPECT_EQ(TextOf(Page::kInclineEditFirst + 1), QStringLiteral("1.23457"));
    EXPECT_EQ(TextOf(Page::kOffsetEditFirst + 2), QStringLiteral("273.15"));
    EXPECT_EQ(TextOf(Page::kDailyCorrectionEdit), QStringLiteral("-12"));
    // The list of channel 0 holds 8 sensor entries.
    EXPECT_EQ(Control<QComboBox>(Page::kSensorTypeListFirst).count(), 8);
}

// Each case writes one value to all four fields and builds a new page. Example: 512 is hex 200,
// padded to four digits as 0200 and followed by the decimal. 65536 needs five hex digits, so it
// gets no padding. 0xFFFFFFFF is the largest 32-bit value.
TEST_F(KX5FactoryPageTest, MemoryGeometryShowsHexadecimalWithAtLeastFourDigitsThenDecimal)
{
    const struct {
        std::uint32_t value;
        const char* text;
    } cases[] = {{65536, "0x10000h (65536)"}, {512, "0x0200h (512)"}, {0, "0x0000h (0)"},
                 {0xFFFFFFFFu, "0xFFFFFFFFh (4294967295)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CKX5Info& info = m_logger.Info();
        info.ArchiveStart = info.ArchiveSize = info.EventLogStart = info.EventLogSize = c.value;
        MakePage();
        for (int edit : {Page::kArchiveStartEdit, Page::kArchiveSizeEdit, Page::kEventLogStartEdit,
                         Page::kEventLogSizeEdit})
            EXPECT_EQ(TextOf(edit), QString::fromLatin1(c.text)) << edit;
    }
}

// No edit means no flag. The rounded text "1.23457" must not replace the stored 1.2345678.
TEST_F(KX5FactoryPageTest, UnchangedPageRaisesNoFlag)
{
    MakePage();
    ASSERT_TRUE(m_page->OnApply());
    EXPECT_FALSE(m_logger.AnyFlag());
    EXPECT_EQ(m_logger.Info().Incline[1], 1.2345678f);
    EXPECT_EQ(m_logger.Info().DailyCorrection, -12);
}

// Sensor code 0 disables that channel's incline and offset edits, and apply keeps the hidden value
// 4.5 with no flag. Choosing 13 enables them again, and choosing 0 on channel 2 disables its
// offset. Enabling therefore follows the list as it changes, not only when the page is built.
TEST_F(KX5FactoryPageTest, DisabledSensorDisablesInclineAndOffsetWhoseValuesStayAsRead)
{
    m_logger.Info().SensorType[0] = 0;
    m_logger.Info().Incline[0] = 4.5f;
    MakePage();
    EXPECT_FALSE(Control(Page::kInclineEditFirst).isEnabled());
    EXPECT_FALSE(Control(Page::kOffsetEditFirst).isEnabled());
    EXPECT_TRUE(Control(Page::kInclineEditFirst + 1).isEnabled());
    ASSERT_TRUE(m_page->OnApply());
    EXPECT_EQ(m_logger.Info().Incline[0], 4.5f);
    EXPECT_FALSE(m_logger.AnyFlag());

    Choose(Control<QComboBox>(Page::kSensorTypeListFirst), 13);
    EXPECT_TRUE(Control(Page::kInclineEditFirst).isEnabled());
    EXPECT_TRUE(Control(Page::kOffsetEditFirst).isEnabled());
    Choose(Control<QComboBox>(Page::kSensorTypeListFirst + 2), 0);
    EXPECT_FALSE(Control(Page::kOffsetEditFirst + 2).isEnabled());
}

// For each channel in turn, code 77 is not in the list, so that list shows no selection (index
// -1). The page is the second tab behind a dummy tab. That lets the test see apply switch to the
// page's tab, warn about that channel, leave the record untouched and drop the list down.
TEST_F(KX5FactoryPageTest, SensorCodeOutsideTheListStopsApplyAtThatChannelWithItsListDroppedDown)
{
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        m_logger.Info().SensorType = {13, 52, 103};
        m_logger.Info().SensorType[channel] = 77;
        m_logger.Info().ChannelCount = 1;
        QTabWidget tabs;
        tabs.addTab(new QWidget, QStringLiteral("Logging"));
        MakePage();
        tabs.addTab(m_page.get(), QStringLiteral("Factory Settings"));
        tabs.show();
        auto& list = Control<QComboBox>(Page::kSensorTypeListFirst + channel);
        EXPECT_EQ(list.currentIndex(), -1);
        const CKX5Info before = m_logger.Info();
        const char* messages[] = {"Not selected sensor type of the internal channel.",
                                  "Not selected sensor type of the channel 1.",
                                  "Not selected sensor type of the channel 2."};
        Hooks().ExpectBox(QString::fromLatin1(messages[channel]), QMessageBox::Warning);
        EXPECT_FALSE(m_page->OnApply());
        EXPECT_TRUE(SameRecord(m_logger.Info(), before));
        EXPECT_EQ(tabs.currentWidget(), m_page.get());
        EXPECT_TRUE(list.view()->isVisible());
        // The popup is closed and the page is taken out of the tab widget before the stack-local
        // tabs is destroyed. Otherwise QTabWidget would delete the page that m_page still owns.
        list.hidePopup();
        tabs.removeTab(1);
        m_page->setParent(nullptr);
    }
}

// "1,25" with a decimal comma is stored as 1.25. Only the edited fields get flags, and incline 1
// keeps its unrounded value.
TEST_F(KX5FactoryPageTest, ChangedValuesAreStoredWithTheirFlags)
{
    MakePage();
    Choose(Control<QComboBox>(Page::kSensorTypeListFirst + 2), 101);
    Type(Page::kInclineEditFirst, QStringLiteral("1,25"));
    Type(Page::kDailyCorrectionEdit, QStringLiteral("-120"));
    ASSERT_TRUE(m_page->OnApply());
    const CKX5Info& info = m_logger.Info();
    EXPECT_EQ(info.SensorType[2], 101);
    EXPECT_EQ(info.Incline[0], 1.25f);
    EXPECT_EQ(info.Incline[1], 1.2345678f);
    EXPECT_EQ(info.DailyCorrection, -120);
    EXPECT_TRUE(info.SensorTypeChanged && info.InclineChanged && info.DailyCorrectionChanged);
    EXPECT_FALSE(info.OffsetChanged || info.ChannelCountChanged || info.UnitsChanged);

    // Flags are cleared so the second half sees only the flags of its own edits. The reference
    // info still refers to the logger's record.
    m_logger.ClearFlags();
    m_logger.Info().ChannelCount = 0;
    // A record channel count of 0, read again into the same page, comes back from apply as 3 with
    // ChannelCountChanged set.
    m_page->OnSettingsRefresh();
    Type(Page::kOffsetEditFirst + 1, QStringLiteral("0.25"));
    ASSERT_TRUE(m_page->OnApply());
    EXPECT_EQ(info.Offset[1], 0.25f);
    EXPECT_EQ(info.ChannelCount, 3);
    EXPECT_TRUE(info.OffsetChanged && info.ChannelCountChanged);
    EXPECT_FALSE(info.InclineChanged || info.SensorTypeChanged || info.DailyCorrectionChanged);
}

TEST_F(KX5FactoryPageTest, DailyCorrectionOutsideSixteenBitsOrNotWholeIsRefused)
{
    // These are refused: values outside 16 bits (70000, -40000, 32768), a fraction (1.5) and a
    // value in exponent form (1e9). Each is refused with the same box naming the typed text, and
    // the record stays unchanged.
    for (const char* typed : {"70000", "-40000", "32768", "1.5", "1e9"}) {
        SCOPED_TRACE(typed);
        MakePage();
        const CKX5Info before = m_logger.Info();
        Type(Page::kDailyCorrectionEdit, QString::fromLatin1(typed));
        Hooks().ExpectBox(QStringLiteral("The daily time correction must be a whole number of half-seconds from "
                                         "-32768 to 32767, not \"%1\".")
                              .arg(QString::fromLatin1(typed)),
                          QMessageBox::Warning);
        EXPECT_FALSE(m_page->OnApply());
        EXPECT_TRUE(SameRecord(m_logger.Info(), before));
    }
    // Both 16-bit bounds are accepted. Text that is not a number ("x") is stored as 0 with no box.
    for (const auto& [typed, stored] : {std::pair{"-32768", -32768}, std::pair{"32767", 32767}, std::pair{"x", 0}}) {
        SCOPED_TRACE(typed);
        MakePage();
        Type(Page::kDailyCorrectionEdit, QString::fromLatin1(typed));
        ASSERT_TRUE(m_page->OnApply());
        EXPECT_EQ(m_logger.Info().DailyCorrection, stored);
    }
}

// 1e40 exceeds the float range, while nan and inf are not finite. The box names channel 0 as the
// internal channel and the others by number.
TEST_F(KX5FactoryPageTest, InclineOrOffsetThatIsNotAFiniteFloatIsRefused)
{
    const struct {
        int edit;
        const char* typed;
        const char* message;
    } cases[] = {
        {Page::kInclineEditFirst + 1, "1e40", "The incline of the channel 1 is not a number the logger can store: \"1e40\"."},
        {Page::kOffsetEditFirst, "nan", "The offset of the internal channel is not a number the logger can store: \"nan\"."},
        {Page::kOffsetEditFirst + 2, "inf", "The offset of the channel 2 is not a number the logger can store: \"inf\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        MakePage();
        // Channel 0's sensor is set to 60 before each case.
        Choose(Control<QComboBox>(Page::kSensorTypeListFirst), 60);
        const CKX5Info before = m_logger.Info();
        Type(c.edit, QString::fromLatin1(c.typed));
        Hooks().ExpectBox(QString::fromLatin1(c.message), QMessageBox::Warning);
        EXPECT_FALSE(m_page->OnApply());
        EXPECT_TRUE(SameRecord(m_logger.Info(), before));
    }
}

// At its natural size the page must show every text uncut. Then at a width of 600 the channel
// group's right() is 592, so the group keeps to the page's right edge as the page grows.
TEST_F(KX5FactoryPageTest, PageShowsEveryTextAndKeepsItsGroupsToTheRight)
{
    m_logger.Info().ArchiveSize = 65536;
    m_logger.Info().EventLogSize = 512;
    MakePage();
    m_page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
    ExpectNoMissingTexts(*m_page);
    Screenshot(*m_page, QStringLiteral("settingsui/kx5-factory-page"));
    EXPECT_TRUE(TextsFit(*m_page));
    m_page->resize(600, 420);
    EXPECT_EQ(Control(Page::kChannelGroup).geometry().right(), 600 - 8);
}

}
