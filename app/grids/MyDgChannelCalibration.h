// The grid of the calibration points of one channel: calibration value, its stored ADC code, the ADC code now.
#pragma once

#include "app/grids/CDGResizingCtrl.h"

// Three columns with two-line headings; the side heading numbers the points from 1. The host writes the cell
// texts and the row count into the grid's cell store. User-interface thread only.
class MyDgChannelCalibration : public CDGResizingCtrl
{
    Q_OBJECT

public:
    void OnSetup() override;
    void OnGetCell(int col, std::int32_t row, CDGCell* cell) override;
};
