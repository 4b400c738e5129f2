// The layout constraints of one control: for each side, the base it is tied to and at what distance or percentage.
#pragma once

#include <array>

// Side bits, combinable.
inline constexpr int LM_SIDE_TOP = 1;
inline constexpr int LM_SIDE_BOTTOM = 2;
inline constexpr int LM_SIDE_LEFT = 4;
inline constexpr int LM_SIDE_RIGHT = 8;

// Constraint types: distance from the base's same side, from its opposite side, or a percentage of its extent.
inline constexpr int LM_TIE_SAME = 1;
inline constexpr int LM_TIE_OPPOSITE = 2;
inline constexpr int LM_TIE_PROPORTIONAL = 3;

// An offset that is not set; a side with both offsets unset is free.
inline constexpr int LM_UNSET = 32767;
// The denominator a proportional side stores as its far offset.
inline constexpr int LM_PROPORTIONAL_SCALE = 100;
// The largest client width or height a pass lays out.
inline constexpr int LM_MAX_EXTENT = 32767;

// Plain data owned by the layout manager; one per control that was named as a child or as a base.
class CTkWndConstraint {
public:
    // Where a side stands in the current pass. Kept apart from the coordinate, so that every coordinate (32766
    // and 32767 included) is an ordinary result.
    enum class State { NotComputed, Computing, Computed };

    struct Side {
        unsigned base = 0;         // control number of the base; 0 is the container
        int nearOffset = LM_UNSET; // from the base's top (vertical sides) or left; the percentage when proportional
        int farOffset = LM_UNSET;  // from the base's bottom or right; the scale when proportional
        int computed = LM_UNSET;
        State state = State::NotComputed;
        int baseIndex = -1;        // cached index of the base's entry, checked before use

        bool IsFree() const { return nearOffset == LM_UNSET && farOffset == LM_UNSET; }
        void Forget()
        {
            computed = LM_UNSET;
            state = State::NotComputed;
        }
    };

    // Side indexes: the bit of side i is 1 << i.
    static constexpr int kTop = 0;
    static constexpr int kBottom = 1;
    static constexpr int kLeft = 2;
    static constexpr int kRight = 3;

    explicit CTkWndConstraint(unsigned child) : m_child(child) {}

    unsigned m_child;
    std::array<Side, 4> m_sides{};
};
