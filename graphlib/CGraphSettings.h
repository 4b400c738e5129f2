// The layout metrics that printing saves, scales and restores.
#pragma once

#include "graphlib/QuorGraphExport.h"

#include <cstdint>

// A plain record of a graph window's layout: CQuorGraphWnd::saveSettings fills it, scaleSettings
// multiplies the window's own metrics, and restoreSettings copies the record back into the window.
class QUORGRAPH_EXPORT CGraphSettings
{
public:
    virtual ~CGraphSettings() = default;

    // The window's client rectangle.
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    // Twenty metrics, copied one to one with the window's members of the same names; scaling
    // changes all of them but never the rectangle above.
    float indentUp = 0;
    float indentDown = 0;
    float indentLeft = 0;
    float indentRight = 0;
    float titleIndentUp = 0;
    float titleIndentDown = 0;
    float legendXSpaces = 0;
    float legendYSpaces = 0;
    float legendIndentUp = 0;
    float legendIndentDown = 0;
    float legendIndentLeft = 0;
    float legendIndentRight = 0;
    float legendSampleWidth = 0;
    float legendMarkerWidth = 0;
    float gridStepXPixel = 0;
    float gridStepYPixel = 0;
    float axesIndent = 0;
    float majorTickLength = 0;
    float minorTickLength = 0;
    float graphIndent = 0;
};
