// Scroll message codes of the grid's scroll bars and their mapping from Qt slider actions.
#pragma once

#include <QAbstractSlider>

namespace DGScroll {

constexpr unsigned kLineBack = 0;
constexpr unsigned kLineForward = 1;
constexpr unsigned kPageBack = 2;
constexpr unsigned kPageForward = 3;
constexpr unsigned kThumbPosition = 4;
constexpr unsigned kThumbTrack = 5;
constexpr unsigned kTop = 6;
constexpr unsigned kBottom = 7;
// Matches no case in Scroll, so it moves nothing.
constexpr unsigned kEndScroll = 8;

// Maps Qt's slider actions onto the codes. Code 4 never comes from here, and any unlisted action,
// such as SliderNoAction, gives 8.
inline unsigned CodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return kLineBack;
    case QAbstractSlider::SliderSingleStepAdd: return kLineForward;
    case QAbstractSlider::SliderPageStepSub: return kPageBack;
    case QAbstractSlider::SliderPageStepAdd: return kPageForward;
    case QAbstractSlider::SliderToMinimum: return kTop;
    case QAbstractSlider::SliderToMaximum: return kBottom;
    case QAbstractSlider::SliderMove: return kThumbTrack;
    default: return kEndScroll;
    }
}

} // namespace DGScroll
