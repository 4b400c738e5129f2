// A grid that records its notifications as text lines and can refuse moves.
#pragma once

#include "grid/CDGCtrl.h"

#include <QStringList>

#include "grid/tests/QtPrinters.h"

#include <functional>

// Each notification hook it overrides appends one formatted line to log, so a test can compare
// which hooks the grid called and in what order. The OnCanMove, OnCanMoveView, OnEditStart and
// OnEditFinish hooks return the matching allow flag, so a test can make the grid refuse a move, a
// view move or an edit.
class RecordingGrid : public CDGCtrl
{
public:
    // Lines pile up in call order until Take copies and clears them; no other member clears the
    // list.
    QStringList log;
    // Returned by OnCanMove; allowMoveView, allowEditFinish and allowEditStart are returned the
    // same way by OnCanMoveView, OnEditFinish and OnEditStart.
    bool allowMove = true;
    bool allowMoveView = true;
    bool allowEditFinish = true;
    bool allowEditStart = true;
    // Runs inside OnSetup, after its log line, so column and row counts given here are in place
    // while the grid is created; ScrollTest::Create fills it this way before CreateGrid.
    std::function<void(RecordingGrid&)> setup;
    // Called from OnGetCell when set, letting a test fill the cell the grid asks for; OnGetCell
    // itself logs nothing.
    std::function<void(int, std::int32_t, CDGCell*)> getCell;

    void OnSetup() override
    {
        log << "OnSetup";
        if (setup)
            setup(*this);
    }
    void OnSetupExtra() override { log << "OnSetupExtra"; }
    void OnSheetSetup(int sheet) override { log << QString("OnSheetSetup(%1)").arg(sheet); }
    bool OnCanMove(int oc, std::int32_t orow, int nc, std::int32_t nrow) override
    {
        log << QString("OnCanMove(%1,%2,%3,%4)").arg(oc).arg(orow).arg(nc).arg(nrow);
        return allowMove;
    }
    bool OnCanMoveView(int oc, std::int32_t orow, int nc, std::int32_t nrow) override
    {
        log << QString("OnCanMoveView(%1,%2,%3,%4)").arg(oc).arg(orow).arg(nc).arg(nrow);
        return allowMoveView;
    }
    void OnRowsRequested(std::int32_t count, std::int32_t needed, std::int32_t found) override
    {
        log << QString("OnRowsRequested(%1,%2,%3)").arg(count).arg(needed).arg(found);
    }
    void OnColumnChange(int o, int n) override { log << QString("OnColumnChange(%1,%2)").arg(o).arg(n); }
    void OnRowChange(std::int32_t o, std::int32_t n) override { log << QString("OnRowChange(%1,%2)").arg(o).arg(n); }
    void OnCellChange(int oc, int nc, std::int32_t orow, std::int32_t nrow) override
    {
        log << QString("OnCellChange(%1,%2,%3,%4)").arg(oc).arg(nc).arg(orow).arg(nrow);
    }
    void OnLeftColumnChange(int o, int n) override { log << QString("OnLeftColumnChange(%1,%2)").arg(o).arg(n); }
    void OnTopRowChange(std::int32_t o, std::int32_t n) override
    {
        log << QString("OnTopRowChange(%1,%2)").arg(o).arg(n);
    }
    void OnViewMoved(int section, std::int32_t o, std::int32_t n) override
    {
        log << QString("OnViewMoved(%1,%2,%3)").arg(section).arg(o).arg(n);
    }
    void OnLayoutChildren(DGRect*, DGRect*, DGRect*, DGRect*, DGRect*, DGRect*) override { log << "OnLayoutChildren"; }
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override
    {
        if (getCell)
            getCell(col, row, cell);
    }
    void OnSetCell(int col, std::int32_t row, CDGCell*) override
    {
        log << QString("OnSetCell(%1,%2)").arg(col).arg(row);
    }
    void OnColumnSized(int col, int* width) override { log << QString("OnColumnSized(%1,%2)").arg(col).arg(*width); }
    bool OnEditStart(int col, std::int32_t row, QWidget**) override
    {
        log << QString("OnEditStart(%1,%2)").arg(col).arg(row);
        return allowEditStart;
    }
    bool OnEditFinish(int col, std::int32_t row, QWidget*, const QString& text, bool cancelled) override
    {
        log << QString("OnEditFinish(%1,%2,%3,%4)").arg(col).arg(row).arg(text).arg(cancelled);
        return allowEditFinish;
    }
    // Leaves the target column and row as the grid proposed and always lets editing continue.
    bool OnEditContinue(int oc, std::int32_t orow, int* nc, std::int32_t* nrow) override
    {
        log << QString("OnEditContinue(%1,%2,%3,%4)").arg(oc).arg(orow).arg(*nc).arg(*nrow);
        return true;
    }
    bool OnMenuStart(int col, std::int32_t row, int section) override
    {
        log << QString("OnMenuStart(%1,%2,%3)").arg(col).arg(row).arg(section);
        return true;
    }
    void OnMenuCommand(int col, std::int32_t row, int section, unsigned id) override
    {
        log << QString("OnMenuCommand(%1,%2,%3,%4)").arg(col).arg(row).arg(section).arg(id);
    }

    void OnCellClicked(int col, std::int32_t row, bool down, DGRect*, QPoint*, int processed) override
    {
        log << QString("OnCellClicked(%1,%2,%3,%4)").arg(col).arg(row).arg(down).arg(processed);
    }
    void OnDrawFocusRect(QPainter* dc, DGRect* rect) override
    {
        // Keeps the last rectangle before the base class draws it, so a test can read where the
        // focus was drawn.
        focusRect = *rect;
        CDGCtrl::OnDrawFocusRect(dc, rect);
    }
    int OnGetHelpContext(int col, std::int32_t row, int section) override
    {
        // Only column 1 has a help context: 500 + row * 10 + section, so row 2 in section 1 gives
        // 521; every other column gives 0.
        return col == 1 ? 500 + static_cast<int>(row) * 10 + section : 0;
    }

    // Stays at -1 on all four sides until OnDrawFocusRect first runs.
    DGRect focusRect{-1, -1, -1, -1};

    // The lines logged since the last call.
    QStringList Take()
    {
        // Copying before clearing makes each call return only the lines logged since the previous
        // one; ScrollTest calls it once to drop the lines logged during creation.
        QStringList taken = log;
        log.clear();
        return taken;
    }
};
