// One channel of a graph window: its points and how it is drawn.
#pragma once

#include "graphlib/CCursorWnd.h"
#include "graphlib/CGraphPointList.h"

#include <QBrush>
#include <QCheckBox>
#include <QPen>
#include <QRgb>
#include <QString>

#include <cstddef>
#include <memory>

struct TG_Channel
{
    int id = 0;
    int axisId = -1;
    bool show = true;
    QString name;
    CGraphPointList points;
    // Index of the last entry that reaches the shown window, as last computed.
    std::size_t rangeEnd = 0;
    float stepTimeInterval = 1.0f;
    float min = 0;
    float max = 50;
    float deltaY = 50;
    int scaleType = 1;
    int markerType = 0;
    QRgb color = 0;
    QRgb markerLineColor = 0xFF000000;
    QRgb markerFillColor = 0;
    QPen pen;
    QBrush brush;
    QPen markerPen;
    QBrush markerBrush;
    // Show/hide check box of the legend (7000 + id) and the cursor's value popup (9000 + id).
    std::unique_ptr<QCheckBox> button;
    std::unique_ptr<CCursorWnd> cursorWnd;
};
