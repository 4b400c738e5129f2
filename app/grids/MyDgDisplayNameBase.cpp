// Editing the display name in column 0: the name trimmed, cut and checked against code page 1251, then the next row.
#include "app/grids/MyDgDisplayNameBase.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "foundation/CharacterSetConvertTool.h"

namespace {

// The refusal text takes three arguments: the name, the character the code page lacks, and that
// character's code as U+ followed by at least four hex digits.
constexpr std::uint32_t IDS_NAME_OUTSIDE_CODE_PAGE = 46740;

// The first character of the text that code page 1251 cannot hold; none when it holds them all.
std::optional<wchar_t> FirstUnholdable(const std::wstring& text)
{
    const CharacterSetConvertTool convert;
    std::string bytes;
    // The whole text is converted first; each character is tried on its own only when that fails,
    // to find the one to name.
    if (convert.UnicodeToMultiByte(text, bytes))
        return std::nullopt;
    for (const wchar_t ch : text) {
        if (!convert.UnicodeToMultiByte(std::wstring(1, ch), bytes))
            return ch;
    }
    // When the whole text fails but every single character converts, no character is named and the
    // name counts as holdable.
    return std::nullopt;
}

}

MyDgDisplayNameBase::NameCheck MyDgDisplayNameBase::CheckDisplayName(const QString& typed,
                                                                      const std::wstring& current,
                                                                      std::wstring* accepted, QString* refusal)
{
    std::wstring name = typed.trimmed().toStdWString();
    // An empty or all-blank entry is refused with `refusal` left untouched, so the caller shows no
    // box.
    if (name.empty())
        return NameCheck::Refused;
    if (name.size() > kMaxDisplayNameLength)
        name.resize(kMaxDisplayNameLength);
    // The comparison comes after the cut. For example, a 50-character entry whose first 40
    // characters equal the current name gives Unchanged.
    if (name == current)
        return NameCheck::Unchanged;
    if (const std::optional<wchar_t> bad = FirstUnholdable(name)) {
        // For code 0x3A9 the third argument reads U+03A9: the width of 4 pads with zeros and
        // toUpper raises the hex letters.
        const char32_t code = static_cast<char32_t>(*bad);
        *refusal = ShellText(IDS_NAME_OUTSIDE_CODE_PAGE)
                       .arg(QString::fromStdWString(name),
                            QString::fromUcs4(&code, 1),
                            QStringLiteral("U+%1").arg(static_cast<unsigned>(code), 4, 16, QLatin1Char('0')).toUpper());
        return NameCheck::Refused;
    }
    *accepted = std::move(name);
    return NameCheck::Accepted;
}

void MyDgDisplayNameBase::OnCellDoubleClicked(int col, std::int32_t row, DGRect*, QPoint*, int)
{
    // Any column of a data row starts the editor; OnEditStart then lets it open in column 0 only.
    if (IsRowOf(row, RowCount()))
        StartEdit(col, row, 0);
}

bool MyDgDisplayNameBase::OnEditStart(int col, std::int32_t, QWidget**)
{
    return col == 0;
}

bool MyDgDisplayNameBase::OnEditVerify(int, std::int32_t, QWidget*, unsigned*)
{
    // Every key is let through; the checks run when editing finishes.
    return true;
}

bool MyDgDisplayNameBase::OnEditFinish(int col, std::int32_t row, QWidget*, const QString& text, bool cancelled)
{
    if (!IsRowOf(row, RowCount()) || col != 0 || cancelled)
        return true;
    std::wstring name;
    QString refusal;
    switch (CheckDisplayName(text, DisplayNameOf(static_cast<std::size_t>(row)), &name, &refusal)) {
    case NameCheck::Unchanged:
        return true;
    case NameCheck::Refused:
        // An empty refusal comes from an empty entry; it keeps the editor open without a box.
        if (!refusal.isEmpty())
            ShellMessage(this, refusal, QMessageBox::Warning);
        return false;
    case NameCheck::Accepted:
        ChangeDisplayName(row, name);
        return true;
    }
    // Reached only for a value outside the enum.
    return true;
}

bool MyDgDisplayNameBase::OnEditContinue(int oldCol, std::int32_t oldRow, int* newCol, std::int32_t* newRow)
{
    if (oldCol != 0)
        return false;
    *newCol = 0;
    *newRow = oldRow + 1;
    // This is false after the last row, so editing stops there instead of moving past the rows.
    return IsRowOf(*newRow, RowCount());
}

bool MyDgDisplayNameBase::OnMenuStart(int, std::int32_t, int)
{
    return StartExportMenu();
}

void MyDgDisplayNameBase::OnMenuCommand(int, std::int32_t, int, unsigned id)
{
    RunExportCommand(id);
}
