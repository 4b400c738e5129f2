/*
 * Checks CDGCell with GoogleTest. The tests cover the values ClearAll leaves, how an empty text
 * clears the text bit, locale-based number formatting and parsing, reading bools, and the
 * difference between CopyFrom and MergeFrom. Locale-sensitive cases each run under a LocaleGuard
 * that sets the user locale, and CommaNumericLocale switches the C library's numbers separately.
 * Expected colours come from DGGetSysColor, so they follow the palette in effect.
 */
#include "grid/CDGCell.h"

#include "foundation/tests/CommaNumericLocale.h"
#include "grid/tests/LocaleGuard.h"
#include "grid/tests/QtPrinters.h"
#include "testing/locale/MissingLocale.h"

#include <QFont>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CDGCellTest, ClearedCellGivesDefaultsAndNoText)
{
    CDGCell cell;
    cell.SetText("x");
    cell.SetBorderStyle(4096);
    cell.ClearAll();
    EXPECT_EQ(cell.GetPropertyMask(), 0x8008788u);
    EXPECT_EQ(cell.GetDataType(), 1);
    EXPECT_EQ(cell.GetAlignment(), 1);
    EXPECT_EQ(cell.GetTextColor(), DGGetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(cell.GetBackColor(), DGGetSysColor(COLOR_WINDOW));
    EXPECT_EQ(cell.GetHighlightTextColor(), DGGetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(cell.GetHighlightBackColor(), DGGetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(cell.GetText(), nullptr);
    EXPECT_EQ(cell.GetBorderStyle(), 0);
    EXPECT_EQ(cell.GetCellType(), 0);
    QString label = "kept";
    // With no label, GetLabelText answers 1 and leaves the string it is given untouched.
    EXPECT_EQ(cell.GetLabelText(&label), 1);
    EXPECT_EQ(label, "kept");

    // Unset properties answer their defaults, not the stored values.
    cell.SetPropertyMask(0);
    // Alignment drops to 0 once its bit is cleared, while data type still reads 1.
    EXPECT_EQ(cell.GetAlignment(), 0);
    EXPECT_EQ(cell.GetDataType(), 1);
}

TEST(CDGCellTest, EmptyTextClearsTheTextBitSoLowerLayersShow)
{
    CDGCell cell;
    cell.SetText("abc");
    ASSERT_TRUE(cell.IsPropertySet(CDGCell::kText));
    cell.SetText("");
    EXPECT_FALSE(cell.IsPropertySet(CDGCell::kText));

    CDGCell lower;
    lower.SetText("from below");
    // The merge brings nothing from a cell whose text bit is clear, so the lower cell's text
    // stays.
    lower.MergeFrom(cell);
    ASSERT_NE(lower.GetText(), nullptr);
    EXPECT_EQ(*lower.GetText(), "from below");
}

TEST(CDGCellTest, NumbersFormatWithTheLocale)
{
    struct Case {
        double value;
        QLocale locale;
        QString text;
    };
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    // The C locale omits group separators.
    const QLocale plain = QLocale::c();
    const Case cases[] = {
        {0, us, "0"},
        {100, us, "100"},
        {2.5, us, "2.5"},
        {2.5, de, "2,5"},
        {-0.5, us, "-0.5"},
        {1234567, us, "1,234,567"},
        {1234567.25, de, "1.234.567,25"},
        // The shortest text that reads back as the same double, never the binary expansion.
        {0.1, us, "0.1"},
        {18.4, plain, "18.4"},
        {1e-9, plain, "1e-09"},
        {1.5e-9, de, "1,5e-09"},
        {123456789.25, plain, "123456789.25"},
        {-0.0, plain, "-0"},
        {1e6, plain, "1000000"},
        {1e-4, plain, "0.0001"},
        {2e17, plain, "2e+17"},
    };
    // Each case checks the text, that the number reads back exactly, and the sign, which catches
    // -0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        LocaleGuard guard(c.locale);
        CDGCell cell;
        cell.SetNumber(c.value);
        ASSERT_NE(cell.GetText(), nullptr);
        EXPECT_EQ(*cell.GetText(), c.text);
        EXPECT_EQ(cell.GetNumber(), c.value);
        EXPECT_EQ(std::signbit(cell.GetNumber()), std::signbit(c.value));
    }
}

// The C library's numbers may follow a decimal-comma environment; the cell's text still follows only the
// user locale.
TEST(CDGCellTest, NumberTextIgnoresTheCLibraryLocale)
{
    const CommaNumericLocale comma;
    // Returns early with a report when the C library has no decimal-comma locale installed.
    if (!comma.IsActive())
        return ReportMissingLocale("decimal-comma (de_DE.UTF-8)");
    {
        LocaleGuard guard(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(CDGCell::FormatNumber(1234567.25), "1,234,567.25");
    }
    LocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CDGCell::FormatNumber(-2.5), "-2,5");
}

TEST(CDGCellTest, BoolCells)
{
    CDGCell cell;
    cell.SetBool(true);
    EXPECT_EQ(*cell.GetText(), "1");
    EXPECT_EQ(cell.GetDataType(), CDGCell::kTypeBool);
    EXPECT_TRUE(cell.GetBool());
    cell.SetBool(false);
    EXPECT_FALSE(cell.GetBool());

    const struct {
        const char* text;
        bool value;
    } texts[] = {{"true", true}, {"T", true}, {"2", true}, {"", false}, {"false", false}, {"0", false}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        CDGCell c;
        c.SetText(t.text);
        EXPECT_EQ(c.GetBool(), t.value);
    }
}

TEST(CDGCellTest, ParsingRemovesSeparatorsAndCurrency)
{
    const QLocale uk(QLocale::Ukrainian, QLocale::Ukraine);
    LocaleGuard guard(uk);
    // The group separator is taken from the locale, and a plain space parses as well.
    const QString group = uk.groupSeparator();
    const struct {
        QString text;
        double value;
    } cases[] = {
        {"1" + group + "234,5", 1234.5},
        {"1 234,5", 1234.5},
        {"12,5" + uk.currencySymbol(), 12.5},
        {"-3,25", -3.25},
        {"abc", 0},
        {"7 kg", 7},
        {"  +2,5", 2.5},
        {"+-999999998", 0},
        {"0x1A", 26},
        {"1e400", std::numeric_limits<double>::infinity()},
        {"-1e400", -std::numeric_limits<double>::infinity()},
        {"1e-400", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CDGCell cell;
        cell.SetText(c.text);
        EXPECT_DOUBLE_EQ(cell.GetNumber(), c.value);
    }

    // Turning a text cell into a number parses its text once and formats from then on.
    CDGCell cell;
    cell.SetText("1" + group + "234,5");
    cell.SetDataType(CDGCell::kTypeNumber);
    EXPECT_DOUBLE_EQ(cell.GetNumber(), 1234.5);
    // The text stays exactly as typed after the type change.
    EXPECT_EQ(*cell.GetText(), "1" + group + "234,5");
}

TEST(CDGCellTest, CopyReplacesTheMaskMergeAddsToIt)
{
    QFont font;
    CDGCell src;
    // A mask of 0 followed by two setters leaves src with only the text and font bits.
    src.SetPropertyMask(0);
    src.SetText("src");
    src.SetFont(&font);

    CDGCell copied;
    copied.SetBorderStyle(4096);
    copied.CopyFrom(src);
    EXPECT_EQ(copied.GetPropertyMask(), src.GetPropertyMask());
    // CopyFrom takes the whole mask, so the border style that src lacks reads as 0.
    EXPECT_EQ(copied.GetBorderStyle(), 0);
    EXPECT_EQ(copied.GetFont(), &font);

    CDGCell merged;
    merged.SetBorderStyle(4096);
    merged.SetText("old");
    merged.MergeFrom(src);
    // MergeFrom keeps the properties src lacks and takes the ones it has.
    EXPECT_EQ(merged.GetBorderStyle(), 4096);
    EXPECT_EQ(*merged.GetText(), "src");
    EXPECT_EQ(merged.GetFont(), &font);
    // The alignment bit comes from merged's own mask, since src does not carry it.
    EXPECT_TRUE(merged.IsPropertySet(CDGCell::kAlignment));
}

} // namespace
