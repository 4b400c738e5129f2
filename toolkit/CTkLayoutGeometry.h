// What the layout manager needs of a container and its controls: rectangles by control number, the client size, moves.
#pragma once

#include <optional>
#include <vector>

// A rectangle in the container's client coordinates; right and bottom lie just outside it.
struct TkRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const TkRect&, const TkRect&) = default;
};

// One control's new rectangle in a layout pass.
struct TkPlacement {
    unsigned controlId = 0;
    TkRect rect;
};

// The container side of a layout manager. The manager owns its geometry; implementations are used on the
// user-interface thread only.
class CTkLayoutGeometry {
public:
    virtual ~CTkLayoutGeometry() = default;

    // False once the container is gone; nothing else of the geometry is asked then.
    virtual bool IsContainerAlive() const = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // The control's rectangle, or nothing when the container has no control of that number.
    virtual std::optional<TkRect> ControlRect(unsigned controlId) const = 0;
    // Moves the controls of one pass as one batch, repainting once; controls that no longer exist are skipped.
    virtual void MoveControls(const std::vector<TkPlacement>& placements) = 0;
    // Told of every side the solver computes (0 top, 1 bottom, 2 left, 3 right); does nothing by default.
    virtual void OnSideComputed(unsigned /*controlId*/, int /*side*/) {}
};
