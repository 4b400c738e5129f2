// Value types at the graph library's interface.
#pragma once

#include "foundation/CTime.h"

#include <cstdint>
#include <list>

// A colour as 0x00BBGGRR.
using COLORREF = std::uint32_t;

// A length of time in whole seconds.
struct CTimeSpan
{
    std::int64_t seconds = 0;
};

// Font description of setTitleFont, in the layout of the Windows structure of that name.
struct LOGFONTW
{
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    wchar_t lfFaceName[32] = {};
};

// One value axis of a saved view.
struct Axis
{
    std::int32_t id = 0;
    std::int32_t scaleType = 0;
    float min = 0;
    float max = 0;
};
static_assert(sizeof(Axis) == 16);

using AxesList = std::list<Axis>;

// The view saved before the first zoom or pan.
struct GraphState
{
    bool wasRealTime = false;
    CTimeSpan showTimeInterval;
    CTime startShowTime = 0;
    AxesList axes;
};
