// The grid in which the operator types, for each logical channel of a logger, the physical input it is wired to.
#pragma once

#include "app/grids/CDGResizingCtrl.h"

#include <cstdint>
#include <vector>

class QEvent;
class QObject;

// One editable column, one row per logical channel (the side heading shows the channel from 0). Row i shows and
// edits m_physicalIndexes[i]; the host sizes the array with SetChannelCount, writes the logger's indexes into it
// and reads it back when the operator confirms. The editor takes digits only; an accepted entry moves the edit to
// the next row. A physical index is a byte: an entry above 255 is refused with a box and the editor stays open.
// User-interface thread only.
class MyDgPhisicalChannelIndex : public CDGResizingCtrl
{
    Q_OBJECT

public:
    static constexpr std::uint32_t kMaxPhysicalIndex = 255;

    // Entry i belongs to row i.
    std::vector<std::uint32_t> m_physicalIndexes;

    // n entries, all 0, and n rows; the columns are fitted to the width.
    void SetChannelCount(std::size_t count);

    void OnSetup() override;
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override;
    void OnCellDoubleClicked(int col, std::int32_t row, DGRect* cell, QPoint* point, int processed) override;
    bool OnEditStart(int col, std::int32_t row, QWidget** editor) override;
    // Only the digits 0 to 9 are typed; Backspace and Delete are refused too, so a value is replaced by typing
    // over the selected text.
    bool OnEditVerify(int col, std::int32_t row, QWidget* editor, unsigned* key) override;
    // An empty entry keeps the editor open; an entry that is not an index from 0 to 255 is refused with a box and
    // keeps it open too. The old index stays in both cases.
    bool OnEditFinish(int col, std::int32_t row, QWidget* editor, const QString& text, bool cancelled) override;
    // Editing goes on in column 0 of the next row while there is one.
    bool OnEditContinue(int oldCol, std::int32_t oldRow, int* newCol, std::int32_t* newRow) override;

protected:
    // The grid's editor hands Backspace straight to its text; here it is offered to OnEditVerify first.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsDataRow(std::int32_t row) const;
};
