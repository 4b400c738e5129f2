// The summary strip's grid: per archival parameter its unit, minimum, maximum and average.
#pragma once

#include "app/grids/CDGResizingCtrl.h"

// The host writes the parameter names into the side heading and the four texts into the cells. The user can size
// neither columns, rows nor headings; there is no menu.
class MyDgArchSummaryInfo : public CDGResizingCtrl
{
    Q_OBJECT

public:
    void OnSetup() override;
    // The corner and column headings in the current language.
    void SetHeadingTexts();
    bool OnCanSizeColumn(int col) override;
    bool OnCanSizeRow(std::int32_t row) override;
    bool OnCanSizeTopHeading() override;
    bool OnCanSizeSideHeading() override;
};
