// One grid cell as a property bag: every property has a bit in the set-mask telling whether the cell gives it.
#pragma once

#include "grid/DGTypes.h"

#include <QString>

#include <cstdint>

class QFont;

// A value type: the control, the data sources and the callers each own their cells and copy between them. The
// font is not owned (fonts belong to the control's font list). User-interface thread only.
class CDGCell
{
public:
    // Set-mask bits.
    static constexpr std::uint32_t kText = 0x1;
    static constexpr std::uint32_t kLabel = 0x4;
    static constexpr std::uint32_t kDataType = 0x8;
    static constexpr std::uint32_t kCellType = 0x20;
    static constexpr std::uint32_t kCellTypeEx = 0x40;
    static constexpr std::uint32_t kTextColor = 0x80;
    static constexpr std::uint32_t kBackColor = 0x100;
    static constexpr std::uint32_t kHighlightTextColor = 0x200;
    static constexpr std::uint32_t kHighlightBackColor = 0x400;
    static constexpr std::uint32_t kBorderStyle = 0x800;
    static constexpr std::uint32_t kFont = 0x2000;
    static constexpr std::uint32_t kAlignment = 0x8000;
    static constexpr std::uint32_t kHeadingKind = 0x8000000;
    static constexpr std::uint32_t kClearedMask = 0x8008788;

    // Data types.
    static constexpr short kTypeText = 1;
    static constexpr short kTypeNumber = 2;
    static constexpr short kTypeBool = 3;

    // Heading kinds.
    static constexpr int kKindOrdinary = 16;
    static constexpr int kKindTopHeading = 32;
    static constexpr int kKindSideHeading = 64;
    static constexpr int kKindHeadingDefault = 128;

    CDGCell();

    // An empty text clears the text bit; any other sets the text and data-type bits. The type becomes text.
    int SetText(const QString& text);
    // Null without the text bit. A number cell formats its number with the user locale and keeps the result as its
    // text, so the pointer stays valid until the cell changes.
    const QString* GetText();
    int SetNumber(double value);
    // 0 without the text bit; a number cell's value, any other cell's text parsed with the user locale.
    double GetNumber();
    int SetBool(bool value);
    bool GetBool();
    // To number with a text: the text is parsed into the number and emptied. Other types convert nothing.
    int SetDataType(short type);
    short GetDataType() const;
    int SetLabelText(const QString& label);
    // 1 when the label bit is not set (the string is left alone).
    int GetLabelText(QString* label) const;
    int SetTextColor(COLORREF color);
    int SetBackColor(COLORREF color);
    int SetHighlightTextColor(COLORREF color);
    int SetHighlightBackColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF GetBackColor() const;
    COLORREF GetHighlightTextColor() const;
    COLORREF GetHighlightBackColor() const;
    int SetAlignment(short flags);
    short GetAlignment() const;
    int SetBorderStyle(short style);
    short GetBorderStyle() const;
    int SetFont(QFont* font);
    QFont* GetFont() const;
    int SetCellType(int index);
    int GetCellType() const;
    int SetCellTypeEx(std::int32_t flags);
    std::int32_t GetCellTypeEx() const;
    int SetHeadingKind(int kind);
    int GetHeadingKind() const;

    bool IsPropertySet(std::uint32_t bits) const { return (m_mask & bits) != 0; }
    int SetPropertyMask(std::uint32_t mask);
    std::uint32_t GetPropertyMask() const { return m_mask; }
    int ClearAll();

    // Replaces the mask with the source's and copies every property the source sets.
    int CopyFrom(const CDGCell& src);
    int CopyTo(CDGCell& dest) const;
    // ORs the source's mask into this one and copies every property the source sets.
    int MergeFrom(const CDGCell& src);
    int MergeTo(CDGCell& dest) const;

    // The text of a number as a cell shows it: the shortest digits that read back as the same double, in the user
    // locale ("18.4", "1e-09", "-0").
    static QString FormatNumber(double value);
    // The leading number of a text written in the user locale (separators and currency symbol removed), read as
    // the C library's wide-string conversion reads it in the C locale; 0 if none.
    static double ParseNumber(const QString& text);

private:
    // Stores a property and marks it set; 0.
    template <typename T>
    int SetProperty(T& member, const T& value, std::uint32_t bit)
    {
        member = value;
        m_mask |= bit;
        return 0;
    }

    void CopyProperties(const CDGCell& src);

    QString m_text;
    double m_number = 0;
    QString m_label;
    short m_dataType = kTypeText;
    int m_cellType = -1;
    std::int32_t m_cellTypeEx = -1;
    COLORREF m_textColor = 0;
    COLORREF m_backColor = 0;
    COLORREF m_highlightTextColor = 0;
    COLORREF m_highlightBackColor = 0;
    short m_borderStyle = 0;
    QFont* m_font = nullptr;
    short m_alignment = 1;
    int m_headingKind = kKindOrdinary;
    std::uint32_t m_mask = kClearedMask;
};
