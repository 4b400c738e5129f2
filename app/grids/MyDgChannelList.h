// The report toolbar's grid: one check box per archival parameter, included in the report or not.
#pragma once

#include "app/grids/CDGResizingCtrl.h"

#include <QString>

// No headings, one column filling the width. Every notification of a cell type (a check box toggled and stored,
// among them) is reported to the host as kMsgChannelChanged with the row.
class MyDgChannelList : public CDGResizingCtrl
{
    Q_OBJECT

public:
    static constexpr unsigned kMsgChannelChanged = kMsgUser + 5;

    void OnSetup() override;
    // Appends a row and stores at `row` a ticked check box with the caption. False at the first grid call that
    // fails (a row out of range leaves the appended row empty).
    bool AddChannel(std::int32_t row, const QString& caption);
    // The stored check box of the row read as a boolean.
    bool IsChannelTicked(std::int32_t row);

    bool OnCellTypeNotify(std::int32_t typeId, int col, std::int32_t row, std::int32_t msg,
                          std::intptr_t param) override;
};
