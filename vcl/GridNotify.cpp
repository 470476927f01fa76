// What the grid tells assistive tools, to MSAA clients (WinEvents on the
// grid's window, carrying the cells' child ids of GridCellChildId) and to UI
// Automation clients (events on the grid's elements) alike:
//
//   the current cell moved      selection (UIA: element selected) for the
//                               new cell; with the grid focused, focus too
//   the selection grew or       selection added / removed for each cell,
//   shrank around it            past kSelectionEventLimit cells one
//                               selection-within (UIA: invalidated)
//   the cells moved on screen   the current cell's location (UIA: its
//                               bounding rectangle)
//   rows or columns changed     the table reordered (UIA: children
//                               invalidated)
//   a program set a cell's text the cell's value and name
//
// UI Automation events are raised while clients listen (which makes the
// grid's element if no client asked for it yet).
#include <windows.h>

#include <algorithm>

#include "vcl/Accessible.h"
#include "vcl/GridAccessible.h"
#include "vcl/GridUia.h"
#include "vcl/Grids.h"
#include "vcl/UiaElement.h"

namespace {

// More cells added to or removed from the selection at once than this are
// told as one change within the table, as the platform's lists do (UI
// Automation's own limit).
constexpr long long kSelectionEventLimit = 20;

TGridRect Intersection(const TGridRect& a, const TGridRect& b) {
    return TGridRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                     std::min(a.Bottom, b.Bottom)};
}

// The cells of `a` outside `b`: how many, and each in turn (row by row,
// visiting only the cells outside).
long long CountOutside(const TGridRect& a, const TGridRect& b) {
    return GridCellCount(a) - GridCellCount(Intersection(a, b));
}

template <class F>
void ForEachOutside(const TGridRect& a, const TGridRect& b, F f) {
    const TGridRect in = Intersection(a, b);
    const bool overlap = GridCellCount(in) > 0;
    for (int r = a.Top; r <= a.Bottom; ++r) {
        if (!overlap || r < in.Top || r > in.Bottom) {
            for (int c = a.Left; c <= a.Right; ++c) f(c, r);
            continue;
        }
        for (int c = a.Left; c < in.Left; ++c) f(c, r);
        for (int c = in.Right + 1; c <= a.Right; ++c) f(c, r);
    }
}

VARIANT Empty() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

} // namespace

TUiaElement* TCustomGrid::UiaListener() {
    if (!FHandle || IsDestroying() || !uia::ClientsAreListening()) return nullptr;
    return UiaElement();
}

void TCustomGrid::CurrentCellMoved() {
    if (!HandleAllocated()) return;
    HWND focus = GetFocus();
    TUiaElement* root = UiaListener();
    if (root) gridUia::RaiseCellEvent(*root, Col(), Row(), UIA_SelectionItem_ElementSelectedEventId);
    if (focus == FHandle) {
        const LONG id = GridCellChildId(*this, Col(), Row());
        NotifyWinEvent(EVENT_OBJECT_SELECTION, FHandle, OBJID_CLIENT, id);
        NotifyWinEvent(EVENT_OBJECT_FOCUS, FHandle, OBJID_CLIENT, id);
        if (root) gridUia::RaiseCellEvent(*root, Col(), Row(), UIA_AutomationFocusChangedEventId);
    } else if (FInplaceEdit && FInplaceEdit->HandleAllocated() && focus == FInplaceEdit->Handle()) {
        // The editor keeps the focus and now edits another cell: its name
        // says which (UI Automation clients hear it through the system's
        // proxy of the editor's window).
        HWND edit = FInplaceEdit->Handle();
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, edit, OBJID_CLIENT, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_FOCUS, edit, OBJID_CLIENT, CHILDID_SELF);
    }
}

void TCustomGrid::SelectionChanged(const TGridRect& oldSel) {
    if (!FHandle) return;
    const TGridRect sel = Selection();
    TUiaElement* root = UiaListener();
    const long long removed = CountOutside(oldSel, sel), added = CountOutside(sel, oldSel);
    if (removed + added > kSelectionEventLimit) {
        NotifyWinEvent(EVENT_OBJECT_SELECTIONWITHIN, FHandle, OBJID_CLIENT, CHILDID_SELF);
        if (root) root->RaiseEvent(UIA_Selection_InvalidatedEventId);
        return;
    }
    auto tell = [this, root](DWORD event, EVENTID uiaEvent) {
        return [this, root, event, uiaEvent](int col, int row) {
            if (const LONG id = GridCellChildId(*this, col, row)) NotifyWinEvent(event, FHandle, OBJID_CLIENT, id);
            if (root) gridUia::RaiseCellEvent(*root, col, row, uiaEvent);
        };
    };
    ForEachOutside(oldSel, sel,
                   tell(EVENT_OBJECT_SELECTIONREMOVE, UIA_SelectionItem_ElementRemovedFromSelectionEventId));
    ForEachOutside(sel, oldSel, tell(EVENT_OBJECT_SELECTIONADD, UIA_SelectionItem_ElementAddedToSelectionEventId));
}

// What moves with the cells for a tool is the current cell, which a
// magnifier follows; the editor is a window, whose moves the system tells.
void TCustomGrid::CellsMoved() {
    if (!FHandle || IsDestroying()) return;
    if (const LONG id = GridCellChildId(*this, Col(), Row()))
        NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, FHandle, OBJID_CLIENT, id);
    if (TUiaElement* root = UiaListener()) {
        const RECT r = CellRect(Col(), Row());
        VARIANT bounds = Empty();
        if (!IsRectEmpty(&r))
            if (SAFEARRAY* a = uia::RectangleArray({ClientToScreenRect(FHandle, r)})) {
                bounds.vt = VT_R8 | VT_ARRAY;
                bounds.parray = a;
            }
        gridUia::RaiseCellPropertyChanged(*root, Col(), Row(), UIA_BoundingRectanglePropertyId, Empty(), bounds);
        VariantClear(&bounds);
    }
}

// The cells' ids follow from the grid's size: a tool holding one takes it
// afresh.
void TCustomGrid::CellsReordered() {
    if (!FHandle || IsDestroying()) return;
    NotifyWinEvent(EVENT_OBJECT_REORDER, FHandle, OBJID_CLIENT, CHILDID_SELF);
    if (TUiaElement* root = UiaListener()) gridUia::RaiseChildrenInvalidated(*root);
}

void TCustomGrid::CellValueChanged(int ACol, int ARow) {
    if (!FHandle || IsDestroying()) return;
    if (const LONG id = GridCellChildId(*this, ACol, ARow)) {
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, FHandle, OBJID_CLIENT, id);
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, FHandle, OBJID_CLIENT, id);
    }
    if (TUiaElement* root = UiaListener()) {
        VARIANT text;
        uia::SetText(text, CellText(ACol, ARow));
        gridUia::RaiseCellPropertyChanged(*root, ACol, ARow, UIA_ValueValuePropertyId, Empty(), text);
        gridUia::RaiseCellPropertyChanged(*root, ACol, ARow, UIA_NamePropertyId, Empty(), text);
        VariantClear(&text);
    }
}
