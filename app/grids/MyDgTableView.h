// The archive table: one row per time stamp, one column per archival parameter; the host writes every text.
#pragma once

#include "app/grids/CDGResizingCtrl.h"

// Its columns keep the widths the host gives. Its menu exports, and asks the host to print or preview (the
// framework's print commands 57607 and 57609 as kMsgCommand reports).
class MyDgTableView : public CDGResizingCtrl
{
    Q_OBJECT

public:
    static constexpr unsigned kIdPrintMenu = 1001;
    static constexpr unsigned kIdPrintPreviewMenu = 1002;
    static constexpr unsigned kCmdFilePrint = 57607;
    static constexpr unsigned kCmdFilePrintPreview = 57609;

    void OnSetup() override;
    // Empties the grid, stored texts and headings included, and puts the corner text back.
    void ResetGrid();
    // The corner text "Date and Time" in the current language.
    void SetCornerHeading();
    // Sets a column's heading and widens the column, when needed, so that the heading shows whole.
    void SetColumnHeading(int col, const QString& heading);

    bool OnMenuStart(int col, std::int32_t row, int section) override;
    void OnMenuCommand(int col, std::int32_t row, int section, unsigned id) override;
};
