// A container of numbered rectangles for driving the layout solver without windows.
#pragma once

#include "toolkit/CTkLayoutGeometry.h"

#include <map>
#include <utility>
#include <vector>

// Moves act on the stored rectangles as they would on real controls. Records every batch and every side computed.
class FakeLayoutGeometry final : public CTkLayoutGeometry {
public:
    bool alive = true;
    int clientWidth = 200;
    int clientHeight = 100;
    std::map<unsigned, TkRect> controls;
    std::vector<std::vector<TkPlacement>> batches;
    std::vector<std::pair<unsigned, int>> computedSides;

    bool IsContainerAlive() const override { return alive; }
    int ClientWidth() const override { return clientWidth; }
    int ClientHeight() const override { return clientHeight; }
    std::optional<TkRect> ControlRect(unsigned controlId) const override
    {
        const auto found = controls.find(controlId);
        if (found == controls.end())
            return std::nullopt;
        return found->second;
    }
    void MoveControls(const std::vector<TkPlacement>& placements) override
    {
        batches.push_back(placements);
        for (const TkPlacement& placement : placements) {
            const auto found = controls.find(placement.controlId);
            if (found != controls.end())
                found->second = placement.rect;
        }
    }
    void OnSideComputed(unsigned controlId, int side) override { computedSides.emplace_back(controlId, side); }
};
