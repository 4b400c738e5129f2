// The catalogue grids whose rows carry a display name the operator edits in column 0.
#pragma once

#include "app/grids/MyDgCatalogueBase.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>

// A double click on a data cell starts the editor, which opens in column 0 only. An accepted name is trimmed,
// cut to 40 characters, refused when empty or when code page 1251 cannot hold it (the editor stays open),
// ignored when equal to the row's, and otherwise handed to the derived grid; a continuing key moves the editor down to the
// next row's name. The menu offers the export.
class MyDgDisplayNameBase : public MyDgCatalogueBase
{
public:
    static constexpr std::size_t kMaxDisplayNameLength = 40;

    enum class NameCheck { Unchanged, Refused, Accepted };
    // The rules above for a typed text against the row's name; `accepted` gets the name to store. A refusal for
    // a character the code page lacks is explained in `refusal`.
    static NameCheck CheckDisplayName(const QString& typed, const std::wstring& current, std::wstring* accepted,
                                      QString* refusal);

    void OnCellDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point, int processed) override;
    bool OnEditStart(int col, std::int32_t row, QWidget** editor) override;
    bool OnEditVerify(int col, std::int32_t row, QWidget* editor, unsigned* key) override;
    bool OnEditFinish(int col, std::int32_t row, QWidget* editor, const QString& text, bool cancelled) override;
    bool OnEditContinue(int oldCol, std::int32_t oldRow, int* newCol, std::int32_t* newRow) override;
    bool OnMenuStart(int col, std::int32_t row, int section) override;
    void OnMenuCommand(int col, std::int32_t row, int section, unsigned id) override;

protected:
    virtual std::size_t RowCount() const = 0;
    virtual std::wstring DisplayNameOf(std::size_t row) const = 0;
    // Stores the name into a copy of the row and reports it (StoreChangedRow).
    virtual void ChangeDisplayName(std::int32_t row, const std::wstring& name) = 0;
};
