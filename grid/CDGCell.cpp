// Grid cell properties, copying and number conversions.
#include "grid/CDGCell.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <string>

#include <locale.h>
#include <wchar.h>

CDGCell::CDGCell()
{
    // Delegates to ClearAll, which replaces the zero colors of the member initializers with the
    // system colors.
    ClearAll();
}

int CDGCell::ClearAll()
{
    m_text.clear();
    m_number = 0;
    m_label.clear();
    m_dataType = kTypeText;
    m_cellType = -1;
    m_cellTypeEx = -1;
    m_textColor = DGGetSysColor(COLOR_WINDOWTEXT);
    m_backColor = DGGetSysColor(COLOR_WINDOW);
    m_highlightTextColor = DGGetSysColor(COLOR_HIGHLIGHTTEXT);
    m_highlightBackColor = DGGetSysColor(COLOR_HIGHLIGHT);
    m_borderStyle = 0;
    m_font = nullptr;
    m_alignment = 1;
    m_headingKind = kKindOrdinary;
    // kClearedMask marks the data type, the four colors, alignment and heading kind as set. Text,
    // label, both cell types, border and font start unset, so GetCellType gives 0 although -1 is
    // stored.
    m_mask = kClearedMask;
    return 0;
}

int CDGCell::SetText(const QString& text)
{
    m_text = text;
    m_dataType = kTypeText;
    // Only the text bit is cleared, so the data type stays text while GetText returns null.
    if (text.isEmpty())
        m_mask &= ~kText;
    else
        m_mask |= kText | kDataType;
    return 0;
}

const QString* CDGCell::GetText()
{
    if (!IsPropertySet(kText))
        return nullptr;
    if (GetDataType() == kTypeNumber)
        m_text = FormatNumber(m_number);
    return &m_text;
}

int CDGCell::SetNumber(double value)
{
    // Cleared so that m_text holds only the formatted copy GetText writes.
    m_text.clear();
    m_number = value;
    m_dataType = kTypeNumber;
    m_mask |= kText | kDataType;
    return 0;
}

double CDGCell::GetNumber()
{
    if (!IsPropertySet(kText))
        return 0;
    if (GetDataType() == kTypeNumber)
        return m_number;
    // A bool cell holds "1" or "0", which parse to 1 or 0.
    return ParseNumber(m_text);
}

int CDGCell::SetBool(bool value)
{
    m_text = value ? QStringLiteral("1") : QStringLiteral("0");
    m_dataType = kTypeBool;
    m_mask |= kText | kDataType;
    return 0;
}

bool CDGCell::GetBool()
{
    if (GetNumber() > 0)
        return true;
    // So "2" and "0.5" are true through the number, "true" is true through its first letter (it
    // parses to 0), and "-1" or "yes" are false.
    return IsPropertySet(kText) && !m_text.isEmpty() && (m_text[0] == u'T' || m_text[0] == u't');
}

int CDGCell::SetDataType(short type)
{
    // Nothing is reparsed when the type already stands.
    if (IsPropertySet(kDataType) && m_dataType == type)
        return 0;
    if (type == kTypeNumber && IsPropertySet(kText)) {
        // In a locale with ',' grouping and '.' decimals, "1,234.5" becomes 1234.5 and the text
        // empties.
        m_number = ParseNumber(m_text);
        m_text.clear();
    }
    return SetProperty(m_dataType, type, kDataType);
}

short CDGCell::GetDataType() const
{
    return IsPropertySet(kDataType) ? m_dataType : kTypeText;
}

int CDGCell::SetLabelText(const QString& label)
{
    return SetProperty(m_label, label, kLabel);
}

int CDGCell::GetLabelText(QString* label) const
{
    if (!IsPropertySet(kLabel))
        return 1;
    *label = m_label;
    return 0;
}

int CDGCell::SetTextColor(COLORREF color)
{
    return SetProperty(m_textColor, color, kTextColor);
}

int CDGCell::SetBackColor(COLORREF color)
{
    return SetProperty(m_backColor, color, kBackColor);
}

int CDGCell::SetHighlightTextColor(COLORREF color)
{
    return SetProperty(m_highlightTextColor, color, kHighlightTextColor);
}

int CDGCell::SetHighlightBackColor(COLORREF color)
{
    return SetProperty(m_highlightBackColor, color, kHighlightBackColor);
}

COLORREF CDGCell::GetTextColor() const
{
    return IsPropertySet(kTextColor) ? m_textColor : DGGetSysColor(COLOR_WINDOWTEXT);
}

COLORREF CDGCell::GetBackColor() const
{
    return IsPropertySet(kBackColor) ? m_backColor : DGGetSysColor(COLOR_WINDOW);
}

COLORREF CDGCell::GetHighlightTextColor() const
{
    return IsPropertySet(kHighlightTextColor) ? m_highlightTextColor : DGGetSysColor(COLOR_HIGHLIGHTTEXT);
}

COLORREF CDGCell::GetHighlightBackColor() const
{
    return IsPropertySet(kHighlightBackColor) ? m_highlightBackColor : DGGetSysColor(COLOR_HIGHLIGHT);
}

int CDGCell::SetAlignment(short flags)
{
    return SetProperty(m_alignment, flags, kAlignment);
}

short CDGCell::GetAlignment() const
{
    return IsPropertySet(kAlignment) ? m_alignment : 0;
}

int CDGCell::SetBorderStyle(short style)
{
    return SetProperty(m_borderStyle, style, kBorderStyle);
}

short CDGCell::GetBorderStyle() const
{
    return IsPropertySet(kBorderStyle) ? m_borderStyle : 0;
}

int CDGCell::SetFont(QFont* font)
{
    return SetProperty(m_font, font, kFont);
}

QFont* CDGCell::GetFont() const
{
    return IsPropertySet(kFont) ? m_font : nullptr;
}

int CDGCell::SetCellType(int index)
{
    return SetProperty(m_cellType, index, kCellType);
}

int CDGCell::GetCellType() const
{
    return IsPropertySet(kCellType) ? m_cellType : 0;
}

int CDGCell::SetCellTypeEx(std::int32_t flags)
{
    return SetProperty(m_cellTypeEx, flags, kCellTypeEx);
}

std::int32_t CDGCell::GetCellTypeEx() const
{
    return IsPropertySet(kCellTypeEx) ? m_cellTypeEx : 0;
}

int CDGCell::SetHeadingKind(int kind)
{
    return SetProperty(m_headingKind, kind, kHeadingKind);
}

int CDGCell::GetHeadingKind() const
{
    return IsPropertySet(kHeadingKind) ? m_headingKind : kKindOrdinary;
}

// The values stay stored; clearing a bit only makes the getter return its default, as DrawScaled
// does for the font.
int CDGCell::SetPropertyMask(std::uint32_t mask)
{
    m_mask = mask;
    return 0;
}

void CDGCell::CopyProperties(const CDGCell& src)
{
    // Properties the source leaves unset keep this cell's values. The text bit carries the number
    // too, because number cells keep their value there.
    const std::uint32_t m = src.m_mask;
    if (m & kText) {
        m_text = src.m_text;
        m_number = src.m_number;
    }
    if (m & kLabel)
        m_label = src.m_label;
    if (m & kDataType)
        m_dataType = src.m_dataType;
    if (m & kCellType)
        m_cellType = src.m_cellType;
    if (m & kCellTypeEx)
        m_cellTypeEx = src.m_cellTypeEx;
    if (m & kTextColor)
        m_textColor = src.m_textColor;
    if (m & kBackColor)
        m_backColor = src.m_backColor;
    if (m & kHighlightTextColor)
        m_highlightTextColor = src.m_highlightTextColor;
    if (m & kHighlightBackColor)
        m_highlightBackColor = src.m_highlightBackColor;
    if (m & kBorderStyle)
        m_borderStyle = src.m_borderStyle;
    if (m & kFont)
        m_font = src.m_font;
    if (m & kAlignment)
        m_alignment = src.m_alignment;
    if (m & kHeadingKind)
        m_headingKind = src.m_headingKind;
}

int CDGCell::CopyFrom(const CDGCell& src)
{
    if (&src == this)
        return 0;
    CopyProperties(src);
    // After this, a property the source does not set is unset here, though the old value stays
    // stored and shows again if the bit is set later.
    m_mask = src.m_mask;
    return 0;
}

int CDGCell::CopyTo(CDGCell& dest) const
{
    return dest.CopyFrom(*this);
}

int CDGCell::MergeFrom(const CDGCell& src)
{
    if (&src == this)
        return 0;
    CopyProperties(src);
    // Where both cells set a property the source's value wins, and this cell's other set
    // properties survive.
    m_mask |= src.m_mask;
    return 0;
}

int CDGCell::MergeTo(CDGCell& dest) const
{
    return dest.MergeFrom(*this);
}

QString CDGCell::FormatNumber(double value)
{
    // The shortest digits that read back as the same double, in the notation printf's %g would pick: fixed from
    // 1e-4 up to 1e17, scientific outside. to_chars keeps '.' whatever the process locale says.
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero takes the fixed branch too, so it prints as "0" and negative zero as "-0".
    const bool fixed = value == 0 || (magnitude >= 1e-4 && magnitude < 1e17);
    const auto [end, error] = fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                                    : std::to_chars(buffer, buffer + sizeof buffer, value);
    // On a conversion error the string is empty and becomes "0".
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.empty())
        text = "0";

    // Localise the mantissa: sign, grouped integer digits (groups of 3, unless the locale omits them), the
    // decimal separator, the fraction; an exponent stays as it is.
    const QLocale locale;
    const std::size_t e = text.find('e');
    const std::string exponent = e == std::string::npos ? std::string() : text.substr(e);
    std::string mantissa = text.substr(0, e);
    bool negative = false;
    // The text is never empty here, so index 0 exists.
    if (mantissa[0] == '-') {
        negative = true;
        mantissa.erase(0, 1);
    }
    const std::size_t dot = mantissa.find('.');
    const std::string integer = mantissa.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : mantissa.substr(dot + 1);
    const QString group =
        locale.numberOptions().testFlag(QLocale::OmitGroupSeparator) ? QString() : locale.groupSeparator();
    QString result;
    if (negative)
        result = locale.negativeSign();
    for (std::size_t i = 0; i < integer.size(); ++i) {
        // A separator goes before each digit that has a multiple of three digits after it:
        // "1234567" gets one before '2' and one before '5', giving "1,234,567" where the separator
        // is ','.
        if (i > 0 && (integer.size() - i) % 3 == 0)
            result += group;
        // Digits stay ASCII whatever digits the locale writes.
        result += QChar(integer[i]);
    }
    if (!fraction.empty())
        result += locale.decimalPoint() + QString::fromLatin1(fraction);
    return result + QString::fromLatin1(exponent);
}

double CDGCell::ParseNumber(const QString& text)
{
    const QLocale locale;
    QString copy = text;
    const QString group = locale.groupSeparator();
    if (!group.isEmpty()) {
        // Removed everywhere, not only between groups, so "1,2,3" reads as 123 when ',' is the
        // separator.
        copy.remove(group);
        // A typed blank stands for a no-break space separator.
        if (group == QString(QChar(0x00A0)) || group == QString(QChar(0x202F)))
            copy.remove(u' ');
    }
    const QString currency = locale.currencySymbol();
    if (!currency.isEmpty())
        copy.remove(currency);
    const QString decimal = locale.decimalPoint();
    // This runs after separator removal. With '.' grouping and ',' decimals, "1.234,5" becomes
    // "1234,5" and then "1234.5"; in the other order the decimal point would be stripped as a
    // separator.
    if (!decimal.isEmpty() && decimal != QLatin1String("."))
        copy.replace(decimal, QStringLiteral("."));
    const QString minus = locale.negativeSign();
    if (minus != QLatin1String("-"))
        copy.replace(minus, QStringLiteral("-"));

    // The C library's conversion in the C locale, whatever the process locale: leading blanks, a sign, decimal or
    // hexadecimal digits, an exponent, "inf" and "nan"; out of range gives the infinity or 0 it returns.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const std::wstring wide = copy.toStdWString();
    // If the C locale could not be created, the result is 0.
    if (cLocale == locale_t{})
        return 0;
    // With no end pointer, trailing text is ignored: "12abc" reads as 12, and text without a
    // number reads as 0.
    return wcstod_l(wide.c_str(), nullptr, cLocale);
}
