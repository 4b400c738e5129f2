// Keeps the controls of a resizable dialog, page or form in place when the container is resized.
#include "toolkit/CTkLayoutManager.h"

#include "toolkit/CTkWidgetGeometry.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

using Side = CTkWndConstraint::Side;
using State = CTkWndConstraint::State;

// Sums of an edge and an offset are built in 64 bits; this brings them back so that 2147483647 +
// 10 becomes 2147483647 instead of wrapping negative.
int ClampToInt(std::int64_t value)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Any side value other than top, bottom and left reads the right edge.
int Edge(const TkRect& rect, int side)
{
    switch (side) {
    case CTkWndConstraint::kTop:
        return rect.top;
    case CTkWndConstraint::kBottom:
        return rect.bottom;
    case CTkWndConstraint::kLeft:
        return rect.left;
    default:
        return rect.right;
    }
}

bool IsNearSide(int side) { return side == CTkWndConstraint::kTop || side == CTkWndConstraint::kLeft; }

bool IsVertical(int side) { return side == CTkWndConstraint::kTop || side == CTkWndConstraint::kBottom; }

// With top 0, bottom 1, left 2, right 3, flipping the low bit pairs top with bottom and left with
// right; ComputeAll and ComputeSide rely on the same order when they take near + 1 as the far
// side.
int OppositeSide(int side) { return side ^ 1; }

} // namespace

CTkLayoutManager::CTkLayoutManager(QWidget* container)
{
    if (container != nullptr)
        Attach(container);
}

CTkLayoutManager::~CTkLayoutManager() = default;

bool CTkLayoutManager::Attach(QWidget* container)
{
    // Constraints are cleared first, even when the call then refuses the container; a live widget
    // geometry is never replaced, the call only reports whether it already follows this container.
    ClearAll();
    if (const auto* current = dynamic_cast<const CTkWidgetGeometry*>(m_geometry.get());
        current != nullptr && current->IsContainerAlive())
        return current->Container() == container;
    // A dead or non-widget geometry stays in place when the container is null.
    if (container == nullptr)
        return false;
    // The geometry calls back with each new client size, which runs a full layout pass.
    m_geometry = std::make_unique<CTkWidgetGeometry>(*container, [this](int cx, int cy) { LayoutForSize(cx, cy); });
    return true;
}

bool CTkLayoutManager::Attach(std::unique_ptr<CTkLayoutGeometry> geometry)
{
    // Unlike the widget overload, this replaces any geometry, live or not.
    ClearAll();
    if (geometry == nullptr)
        return false;
    m_geometry = std::move(geometry);
    return true;
}

bool CTkLayoutManager::TieChild(unsigned childId, int sides, int type, unsigned baseId)
{
    if (type != LM_TIE_SAME && type != LM_TIE_OPPOSITE)
        return false;
    if (m_geometry == nullptr || !m_geometry->IsContainerAlive())
        return false;
    const std::optional<TkRect> child = m_geometry->ControlRect(childId);
    // Base 0 stands for the container's whole client area, from 0,0 to its client size.
    const std::optional<TkRect> base = baseId == 0
        ? std::optional<TkRect>(TkRect{0, 0, m_geometry->ClientWidth(), m_geometry->ClientHeight()})
        : m_geometry->ControlRect(baseId);
    if (!child || !base)
        return false;

    const bool same = type == LM_TIE_SAME;
    struct Request {
        int bit;
        int childEdge;
        int baseEdge;
    };
    // Offsets are the child's edge minus the base edge it is measured from: with LM_TIE_OPPOSITE,
    // a child top at 120 and a base bottom at 100 give 20 from the base's bottom.
    const Request requests[] = {
        {LM_SIDE_TOP, child->top, same ? base->top : base->bottom},
        {LM_SIDE_LEFT, child->left, same ? base->left : base->right},
        {LM_SIDE_BOTTOM, child->bottom, same ? base->bottom : base->top},
        {LM_SIDE_RIGHT, child->right, same ? base->right : base->left},
    };
    for (const Request& request : requests) {
        if ((sides & request.bit) == 0)
            continue;
        if (!SetConstraint(childId, request.bit, type, request.childEdge - request.baseEdge, baseId))
            return false;
    }
    return true;
}

bool CTkLayoutManager::SetConstraint(unsigned childId, int sides, int type, int offset, unsigned baseId)
{
    if (childId == 0 || (type != LM_TIE_SAME && type != LM_TIE_OPPOSITE && type != LM_TIE_PROPORTIONAL))
        return false;
    // The base's entry is made before the child's is referenced, because appending may reallocate
    // the list and would leave the child reference dangling.
    if (baseId != 0)
        EnsureEntry(baseId, false);
    CTkWndConstraint& entry = m_entries[static_cast<std::size_t>(EnsureEntry(childId, false))];
    for (int index = 0; index < 4; ++index) {
        if ((sides & (1 << index)) == 0)
            continue;
        Side& side = entry.m_sides[static_cast<std::size_t>(index)];
        side.base = baseId;
        // Forget makes the side be worked out afresh at the next pass.
        side.Forget();
        if (type == LM_TIE_PROPORTIONAL) {
            side.nearOffset = offset;
            // Proportional sides use both fields: ComputeSide divides by this scale.
            side.farOffset = LM_PROPORTIONAL_SCALE;
        } else if ((type == LM_TIE_SAME) == IsNearSide(index)) {
            side.nearOffset = offset;
            side.farOffset = LM_UNSET;
        } else {
            side.nearOffset = LM_UNSET;
            side.farOffset = offset;
        }
    }
    return true;
}

bool CTkLayoutManager::ClearSides(unsigned childId, int sides)
{
    const int index = FindEntry(childId);
    if (index < 0)
        return false;
    for (int side = 0; side < 4; ++side) {
        if ((sides & (1 << side)) != 0)
            m_entries[static_cast<std::size_t>(index)].m_sides[static_cast<std::size_t>(side)] = Side{};
    }
    return true;
}

void CTkLayoutManager::ClearAll() { m_entries.clear(); }

int CTkLayoutManager::EnsureEntry(unsigned childId, bool setDefault)
{
    if (childId == 0)
        return -1;
    int index = FindEntry(childId);
    if (index < 0) {
        // New entries start with all four sides free.
        m_entries.emplace_back(childId);
        index = static_cast<int>(m_entries.size()) - 1;
    }
    if (setDefault)
        TieDefault(childId);
    return index;
}

int CTkLayoutManager::FindEntry(unsigned childId) const
{
    // Searched from the end; EnsureEntry never appends a second entry for the same child, so there
    // is at most one match.
    for (std::size_t index = m_entries.size(); index-- > 0;) {
        if (m_entries[index].m_child == childId)
            return static_cast<int>(index);
    }
    return -1;
}

void CTkLayoutManager::TieDefault(unsigned childId)
{
    // Bottom and right are made free only when the child exists; otherwise the entry is left as it
    // was.
    if (TieChild(childId, LM_SIDE_TOP | LM_SIDE_LEFT, LM_TIE_SAME))
        ClearSides(childId, LM_SIDE_BOTTOM | LM_SIDE_RIGHT);
}

bool CTkLayoutManager::ApplyLayout()
{
    if (m_geometry == nullptr || !m_geometry->IsContainerAlive())
        return false;
    return LayoutForSize(m_geometry->ClientWidth(), m_geometry->ClientHeight());
}

bool CTkLayoutManager::LayoutForSize(int cx, int cy)
{
    // Nothing to do counts as success, so a resize to an empty size is not reported as a failure.
    if (m_geometry == nullptr || !m_geometry->IsContainerAlive() || cx <= 0 || cy <= 0 || m_entries.empty())
        return true;
    // Caps the far edges that container-tied sides measure from.
    m_layoutWidth = std::min(cx, LM_MAX_EXTENT);
    m_layoutHeight = std::min(cy, LM_MAX_EXTENT);
    if (!ComputeAll())
        return false;

    std::vector<TkPlacement> placements;
    placements.reserve(m_entries.size());
    // One placement per entry in entry order, including bases that were added with free sides.
    for (const CTkWndConstraint& entry : m_entries) {
        const auto& sides = entry.m_sides;
        placements.push_back({entry.m_child,
                              TkRect{sides[CTkWndConstraint::kLeft].computed, sides[CTkWndConstraint::kTop].computed,
                                     sides[CTkWndConstraint::kRight].computed,
                                     sides[CTkWndConstraint::kBottom].computed}});
    }
    m_geometry->MoveControls(placements);
    return true;
}

bool CTkLayoutManager::ComputeAll()
{
    // An axis with both sides free keeps what its first pass computed: such a control stays where it was then.
    for (CTkWndConstraint& entry : m_entries) {
        for (int nearSide : {CTkWndConstraint::kTop, CTkWndConstraint::kLeft}) {
            Side& nearOne = entry.m_sides[static_cast<std::size_t>(nearSide)];
            Side& farOne = entry.m_sides[static_cast<std::size_t>(nearSide + 1)];
            // Both sides of any axis with a tie are forgotten so this pass recomputes them; a
            // wholly free axis keeps its Computed values, so its control does not move on that
            // axis.
            if (!nearOne.IsFree() || !farOne.IsFree()) {
                nearOne.Forget();
                farOne.Forget();
            }
        }
    }
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        for (int side = 0; side < 4; ++side) {
            int coordinate = 0;
            // Sides are worked out on demand: a side asks for its base's sides recursively and
            // reuses any side already Computed, so each side is computed once per pass.
            if (!ComputeSide(static_cast<int>(index), side, coordinate))
                return false;
        }
    }
    return true;
}

bool CTkLayoutManager::ComputeSide(int index, int sideIndex, int& result)
{
    CTkWndConstraint& entry = m_entries[static_cast<std::size_t>(index)];
    Side& side = entry.m_sides[static_cast<std::size_t>(sideIndex)];
    // A side met again while its own computation is still on the stack means a cycle, such as A's
    // left tied to B's right and B's right tied to A's left.
    if (side.state == State::Computing)
        return false; // the side depends on itself
    if (side.state == State::Computed) {
        result = side.computed;
        return true;
    }

    const int nearSide = IsVertical(sideIndex) ? CTkWndConstraint::kTop : CTkWndConstraint::kLeft;
    std::int64_t value = 0;
    if (!side.IsFree()) {
        side.state = State::Computing;
        int nearEdge = 0;
        // Tied to the container, the near edge is 0 and the far edge the capped client extent.
        int farEdge = IsVertical(sideIndex) ? m_layoutHeight : m_layoutWidth;
        if (side.base != 0) {
            const int baseIndex = BaseIndex(side);
            if (baseIndex < 0)
                return false;
            // Only the base edges the formula uses are computed, so a side measured from a base's
            // near edge does not depend on that base's far edge.
            if (side.nearOffset != LM_UNSET && !ComputeSide(baseIndex, nearSide, nearEdge))
                return false;
            if (side.farOffset != LM_UNSET && !ComputeSide(baseIndex, nearSide + 1, farEdge))
                return false;
        }
        // Far unset: near edge plus offset; near unset: far edge plus offset; both set:
        // proportional, for example a base from 100 to 300 with nearOffset 50 and farOffset 100
        // gives 100 + 50 * 200 / 100 = 200.
        if (side.farOffset == LM_UNSET)
            value = std::int64_t{nearEdge} + side.nearOffset;
        else if (side.nearOffset == LM_UNSET)
            value = std::int64_t{farEdge} + side.farOffset;
        else // proportional; the division truncates toward zero
            value = nearEdge + std::int64_t{side.nearOffset} * (std::int64_t{farEdge} - nearEdge) / side.farOffset;
    } else {
        // A free side reads the control's present rectangle; a control that no longer exists fails
        // the pass.
        const std::optional<TkRect> rect = m_geometry->ControlRect(entry.m_child);
        if (!rect)
            return false;
        const int opposite = OppositeSide(sideIndex);
        // Both sides free: this side stays where the control is now.
        if (entry.m_sides[static_cast<std::size_t>(opposite)].IsFree()) {
            value = Edge(*rect, sideIndex);
        } else {
            // Keep the control's current extent on this axis.
            int oppositeEdge = 0;
            if (!ComputeSide(index, opposite, oppositeEdge))
                return false;
            const int extent = IsVertical(sideIndex) ? rect->Height() : rect->Width();
            // For example a tied right side computed at 500 and a width of 80 put a free left side
            // at 420.
            value = IsNearSide(sideIndex) ? std::int64_t{oppositeEdge} - extent : std::int64_t{oppositeEdge} + extent;
        }
    }

    // side still refers into the list: no entry is added or removed during a pass.
    side.computed = ClampToInt(value);
    side.state = State::Computed;
    // Told once per side per pass, when it is worked out, not when a cached value is reused.
    m_geometry->OnSideComputed(entry.m_child, sideIndex);
    result = side.computed;
    return true;
}

int CTkLayoutManager::BaseIndex(Side& side) const
{
    const auto cached = static_cast<std::size_t>(side.baseIndex);
    // The cached index is trusted only while it is in range and still names the same child;
    // otherwise it is looked up again, and a -1 result is looked up anew on the next call.
    if (side.baseIndex < 0 || cached >= m_entries.size() || m_entries[cached].m_child != side.base)
        side.baseIndex = FindEntry(side.base);
    return side.baseIndex;
}
