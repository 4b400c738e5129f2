// Keeps the controls of a resizable dialog, page or form in place when the container is resized.
#pragma once

#include "toolkit/CTkLayoutGeometry.h"
#include "toolkit/CTkWndConstraint.h"

#include <memory>
#include <vector>

class QWidget;

// Each control is named by its number: the direct child of the container whose objectName is that number in decimal;
// 0 is the container itself. The owner ties each side of a control to the container or to a sibling; on every resize
// of the container, before the container's own resize handling, the manager recomputes all rectangles and moves the
// controls in one batch. Constraints take effect at the next resize or ApplyLayout, never at the time of the call.
// One manager per container, typically a member of the dialog; it may outlive its container or die before it.
// User-interface thread only.
class CTkLayoutManager {
public:
    // Attaches at once when a container is given.
    explicit CTkLayoutManager(QWidget* container = nullptr);
    virtual ~CTkLayoutManager();
    CTkLayoutManager(const CTkLayoutManager&) = delete;
    CTkLayoutManager& operator=(const CTkLayoutManager&) = delete;

    // Clears every constraint and follows the container's resizes. True when the manager now follows this container:
    // false for a null container, and for another container while the one already followed still exists (that one
    // stays followed).
    bool Attach(QWidget* container);
    // Clears every constraint and lays out through the given geometry from now on; false for a null geometry.
    bool Attach(std::unique_ptr<CTkLayoutGeometry> geometry);

    // Ties the given sides so that the child keeps, at every later size, the distances it has now to the base's same
    // (LM_TIE_SAME) or opposite (LM_TIE_OPPOSITE) sides. False, with nothing recorded, for another type, a child or
    // base that does not exist, or no container.
    bool TieChild(unsigned childId, int sides, int type, unsigned baseId = 0);
    // Records the given sides with an offset (or, for LM_TIE_PROPORTIONAL, a percentage of the base's extent).
    // A base that has no entry gets one with free sides, so that it takes part in the layout. False, with nothing
    // recorded, for child 0 or an unknown type.
    bool SetConstraint(unsigned childId, int sides, int type, int offset, unsigned baseId = 0);
    // Makes the named sides free again; false when the child has no entry.
    bool ClearSides(unsigned childId, int sides);
    void ClearAll();
    // Index of the child's entry, appended with free sides when there is none; -1 for child 0. With setDefault,
    // TieDefault follows.
    int EnsureEntry(unsigned childId, bool setDefault);
    // Index of the child's entry, or -1.
    int FindEntry(unsigned childId) const;

    // When the child exists: top and left tied to the container where they are now, bottom and right free, so the
    // child keeps its size and its distance to the container's top-left corner.
    virtual void TieDefault(unsigned childId);
    // Lays out for the container's current client size; false when there is no container or it is gone.
    virtual bool ApplyLayout();
    // One layout pass. True, moving nothing, without a live container, for an empty or zero client size (a minimised
    // window) or without constraints. False, moving nothing, when a side cannot be resolved: a cycle of constraints,
    // a base or a free-sided control that does not exist. Sizes above LM_MAX_EXTENT are laid out as LM_MAX_EXTENT.
    virtual bool LayoutForSize(int cx, int cy);

private:
    bool ComputeAll();
    bool ComputeSide(int index, int side, int& result);
    int BaseIndex(CTkWndConstraint::Side& side) const;

    std::unique_ptr<CTkLayoutGeometry> m_geometry;
    int m_layoutWidth = 0;
    int m_layoutHeight = 0;
    std::vector<CTkWndConstraint> m_entries;
};
