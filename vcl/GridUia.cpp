// What UI Automation clients see of a grid (vcl/GridUia.h has the tree):
// the root element (DataGrid, with the Grid, Table and Selection patterns),
// the Header of the fixed rows, and the cells (DataItem with GridItem,
// TableItem, Value and SelectionItem; HeaderItem). Every element reaches the
// grid through its root and checks, before each call, that its cell still
// exists (TUiaElement::Exists).
#include "vcl/GridUia.h"

#include <algorithm>

#include "vcl/Accessible.h"
#include "vcl/GridAccessible.h"
#include "vcl/Grids.h"
#include "vcl/UiaElement.h"

namespace {

// What tells the parts apart in their runtime ids.
constexpr int kCellPart = 1, kHeaderPart = 2;

// The downcast is unchecked; it holds because the elements here are made from a TCustomGrid or
// from such an element's root.
TCustomGrid* GridOf(const TUiaElement& e) { return static_cast<TCustomGrid*>(e.Control()); }

// Handle() is read only once HandleAllocated() says there is a window. The comparison is with the
// grid's own window, so the answer is false while a child window such as the editor has the focus.
bool GridFocused(TCustomGrid& g) { return g.HandleAllocated() && ::GetFocus() == g.Handle(); }

// Columns count as well as fixed rows: without a column the header would have no cells to hold.
bool HasHeader(const TCustomGrid& g) { return g.FixedRows() > 0 && g.ColCount() > 0; }
// The body here is the rows below the fixed ones, with the cells of their fixed columns. A grid of
// 3 rows that are all fixed has a header and no body.
bool HasBody(const TCustomGrid& g) { return g.RowCount() > g.FixedRows() && g.ColCount() > 0; }

// Naming IRawElementProviderSimple picks the base whose IUnknown is handed out, the same one the
// other casts in this code go through.
IUnknown* Unknown(TUiaElement* e) { return static_cast<IRawElementProviderSimple*>(e); }

// The `none` of Answer's out parameters.
constexpr SAFEARRAY* NoArray() { return nullptr; }
constexpr IRawElementProviderSimple* NoElement() { return nullptr; }

// Declared ahead because the patterns and the root make cells and headers whose classes come
// further down. Both return a new reference that the caller has to pass on or release.
TUiaElement* NewCell(TUiaElement* root, int col, int row);
TUiaElement* NewHeader(TUiaElement* root);

// The cells of a rectangle (grid coordinates, clipped to the grid), row by
// row, as a safe array of elements.
SAFEARRAY* CellArray(TUiaElement* root, const TCustomGrid& g, int left, int top, int right, int bottom) {
    // One new element is made for each cell, so the cost grows with the area of the rectangle.
    std::vector<IUnknown*> cells;
    // Right and bottom are inclusive. A caller that passes a fixed count less one gets -1 when
    // nothing is fixed, the loops then don't run and the array is made from no cells.
    right = std::min(right, g.ColCount() - 1);
    bottom = std::min(bottom, g.RowCount() - 1);
    for (int r = std::max(top, 0); r <= bottom; ++r)
        for (int c = std::max(left, 0); c <= right; ++c) cells.push_back(Unknown(NewCell(root, c, r)));
    return uia::UnknownArray(cells);
}

// ---------------------------------------------------------------- the root's patterns

// A pattern object of the grid's elements.
template <class Interface>
class TGridObject : public TUiaObject<Interface> {
public:
    using TUiaObject<Interface>::TUiaObject;

protected:
    // Dereferences the control without a test, so it is called only from inside Guarded, after the
    // check that the element is still there.
    TCustomGrid& Grid() const { return *GridOf(*this->Element()); }
    // An out parameter: E_POINTER without one; else `none` until value()
    // answers it, which it does only while the element is there.
    template <class T, class F>
    HRESULT Answer(T* out, T none, F value) const {
        // Tested before the element is, so a missing out pointer gives E_POINTER even when the
        // cell is gone.
        if (!out) return E_POINTER;
        *out = none;
        // value() has no way to report an error: once it has run the result is S_OK. Methods that
        // need other results, such as GetItem and get_Value, call Guarded themselves.
        return this->Guarded([&] {
            *out = value();
            return S_OK;
        });
    }
    // The grid's root element, as a new reference.
    IRawElementProviderSimple* RootElement() const {
        // The root already exists and is shared, so the reference given to the client must be
        // added here; without it the client's Release would take away one that belongs to someone
        // else.
        TUiaElement* root = this->Element()->Root();
        root->AddRef();
        return static_cast<IRawElementProviderSimple*>(root);
    }
};

// Rows and columns here are counted from the first cell that is not fixed; GetItem adds the fixed
// counts to reach grid coordinates, and TGridItemPattern subtracts them again.
class TGridPattern : public TGridObject<IGridProvider> {
public:
    using TGridObject::TGridObject;
    HRESULT STDMETHODCALLTYPE GetItem(int row, int column, IRawElementProviderSimple** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Guarded([&] {
            // With 1 fixed column and 2 fixed rows, GetItem(0, 3) means grid column 4, row 2.
            const int col = Grid().FixedCols() + column, r = Grid().FixedRows() + row;
            // The arguments are tested for being negative, not the sums: with 1 fixed column,
            // column -1 would give grid column 0, a header cell, and pass the other tests.
            if (row < 0 || column < 0 || col >= Grid().ColCount() || r >= Grid().RowCount()) return E_INVALIDARG;
            *out = static_cast<IRawElementProviderSimple*>(NewCell(Element(), col, r));
            return S_OK;
        });
    }
    // Held at 0 or above, should there be more fixed rows than rows.
    HRESULT STDMETHODCALLTYPE get_RowCount(int* out) override {
        return Answer(out, 0, [this] { return std::max(0, Grid().RowCount() - Grid().FixedRows()); });
    }
    HRESULT STDMETHODCALLTYPE get_ColumnCount(int* out) override {
        return Answer(out, 0, [this] { return std::max(0, Grid().ColCount() - Grid().FixedCols()); });
    }
};

// Row headers: the fixed columns' cells of the other rows; column headers:
// the fixed rows' cells of the other columns.
class TTablePattern : public TGridObject<ITableProvider> {
public:
    using TGridObject::TGridObject;
    // Starts below the fixed rows, so the corner cells, fixed both ways, are left out. With 5
    // rows, 1 of them fixed, and 1 fixed column, this gives column 0 of rows 1 to 4.
    HRESULT STDMETHODCALLTYPE GetRowHeaders(SAFEARRAY** out) override {
        return Answer(out, NoArray(), [this] {
            const TCustomGrid& g = Grid();
            return CellArray(Element(), g, 0, g.FixedRows(), g.FixedCols() - 1, g.RowCount() - 1);
        });
    }
    // The counterpart of GetRowHeaders, starting after the fixed columns: with 4 columns and 1
    // fixed column and row, it gives columns 1 to 3 of row 0.
    HRESULT STDMETHODCALLTYPE GetColumnHeaders(SAFEARRAY** out) override {
        return Answer(out, NoArray(), [this] {
            const TCustomGrid& g = Grid();
            return CellArray(Element(), g, g.FixedCols(), 0, g.ColCount() - 1, g.FixedRows() - 1);
        });
    }
    // Agrees with the order in which CellArray and the sibling navigation go through the cells.
    HRESULT STDMETHODCALLTYPE get_RowOrColumnMajor(enum RowOrColumnMajor* out) override {
        return Answer(out, RowOrColumnMajor_RowMajor, [] { return RowOrColumnMajor_RowMajor; });
    }
};

// The selection is the grid's one rectangle of cells, never empty.
class TSelectionPattern : public TGridObject<ISelectionProvider> {
public:
    using TGridObject::TGridObject;
    // The selection is in grid coordinates with inclusive edges, which CellArray takes as they
    // are: Left 2 and Right 3 give two cells for each row.
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override {
        return Answer(out, NoArray(), [this] {
            const TGridRect s = Grid().Selection();
            return CellArray(Element(), Grid(), s.Left, s.Top, s.Right, s.Bottom);
        });
    }
    // Row selection counts too, since a selected row can hold several cells even when ranges can't
    // be dragged out.
    HRESULT STDMETHODCALLTYPE get_CanSelectMultiple(BOOL* out) override {
        return Answer(out, BOOL(FALSE),
                      [this] { return BOOL((Grid().Options() & (goRangeSelect | goRowSelect)) != 0); });
    }
    HRESULT STDMETHODCALLTYPE get_IsSelectionRequired(BOOL* out) override {
        return Answer(out, BOOL(TRUE), [] { return BOOL(TRUE); });
    }
};

// ---------------------------------------------------------------- the root

class TGridRoot : public TUiaElement {
public:
    explicit TGridRoot(TCustomGrid* grid) : TUiaElement(grid) {}

protected:
    CONTROLTYPEID ControlType() override { return UIA_DataGridControlTypeId; }
    String Name() override { return AccessibleNameOf(*GridOf(*this)); }
    // Each request makes a new pattern object bound to this element; null means the pattern is not
    // supported.
    IUnknown* PatternObject(PATTERNID id) override {
        switch (id) {
        case UIA_GridPatternId: return new TGridPattern(this);
        case UIA_TablePatternId: return new TTablePattern(this);
        case UIA_SelectionPatternId: return new TSelectionPattern(this);
        default: return nullptr;
        }
    }
    // Directions other than FirstChild are all answered with the last child, so this method is
    // meant for the two child directions only.
    TUiaElement* NavigateTo(NavigateDirection dir) override {
        const TCustomGrid& g = *GridOf(*this);
        if (dir == NavigateDirection_FirstChild) {
            if (HasHeader(g)) return NewHeader(this);
            // Without a header but with columns there are no fixed rows, so this is cell (0, 0).
            return HasBody(g) ? NewCell(this, 0, g.FixedRows()) : nullptr;
        }
        // The last child is the bottom right cell; the header is last only when there are no rows
        // after it.
        if (HasBody(g)) return NewCell(this, g.ColCount() - 1, g.RowCount() - 1);
        return HasHeader(g) ? NewHeader(this) : nullptr;
    }
    void Focus() override {
        TCustomGrid* g = GridOf(*this);
        if (g->CanFocus()) g->SetFocus();
    }
    // Goes straight to the cell under the point, also for a cell of the header, without stopping
    // at the header element.
    TUiaElement* ElementAt(POINT screen) override {
        HWND h = Window();
        if (!h) return nullptr;
        TCustomGrid* g = GridOf(*this);
        ::ScreenToClient(h, &screen);
        RECT client;
        GetClientRect(h, &client);
        // MouseCoord is asked in client coordinates and only for points inside the client area.
        if (!PtInRect(&client, screen)) return nullptr;
        const TGridCoord cell = g->MouseCoord(screen.x, screen.y);
        // A point in the client area may lie beyond the last column or row; there is no cell
        // there, and null is returned.
        if (cell.X < 0 || cell.Y < 0 || cell.X >= g->ColCount() || cell.Y >= g->RowCount()) return nullptr;
        return NewCell(this, cell.X, cell.Y);
    }
    // While the editor has the focus, the focus is its window's (the
    // system's edit element), not a cell's.
    TUiaElement* FocusedElement() override {
        TCustomGrid* g = GridOf(*this);
        return GridFocused(*g) ? NewCell(this, g->Col(), g->Row()) : nullptr;
    }
};

// ---------------------------------------------------------------- the header

class TGridHeader : public TUiaElement {
public:
    explicit TGridHeader(TUiaElement* root) : TUiaElement(root) {}

protected:
    // The header lives as long as there is a fixed row and a column. An element held by a client
    // stops answering when either goes, and answers again if they come back.
    bool Exists() const override { return HasHeader(*GridOf(*this)); }
    CONTROLTYPEID ControlType() override { return UIA_HeaderControlTypeId; }
    TUiaElement* NavigateTo(NavigateDirection dir) override {
        const TCustomGrid& g = *GridOf(*this);
        switch (dir) {
        // NavigateTo hands out a new reference. NewCell and NewHeader bring one with them, but the
        // root is an existing object and needs AddRef.
        case NavigateDirection_Parent: Root()->AddRef(); return Root();
        case NavigateDirection_NextSibling: return HasBody(g) ? NewCell(Root(), 0, g.FixedRows()) : nullptr;
        case NavigateDirection_FirstChild: return NewCell(Root(), 0, 0);
        // With 4 columns and 2 fixed rows this is cell (3, 1), the end of the row by row order.
        case NavigateDirection_LastChild: return NewCell(Root(), g.ColCount() - 1, g.FixedRows() - 1);
        default: return nullptr;
        }
    }
    // A grid has one header, so the part number alone tells it from the cells, whose ids start
    // with another number.
    std::vector<int> RuntimeIdPart() override { return {kHeaderPart}; }
    // The header has no rectangle of its own: its bounds are the union of the fixed rows'
    // rectangles, in client coordinates until the last step.
    bool Bounds(RECT& screen) override {
        HWND h = Window();
        TCustomGrid& g = *GridOf(*this);
        RECT all{0, 0, 0, 0};
        for (int r = 0; r < g.FixedRows(); ++r) {
            const RECT row = GridRowRect(g, r);
            // A row with nothing to show must not add to the bounds.
            if (IsRectEmpty(&row)) continue;
            if (IsRectEmpty(&all))
                all = row;
            else
                UnionRect(&all, &all, &row);
        }
        // False tells the caller there is nothing on screen: no window, or no fixed row with an
        // area.
        if (!h || IsRectEmpty(&all)) return false;
        screen = ClientToScreenRect(h, all);
        return true;
    }
};

// ---------------------------------------------------------------- cells

class TGridCell : public TUiaElement {
public:
    // The position is not checked here; Exists compares it with the grid's counts when the element
    // is used.
    TGridCell(TUiaElement* root, int col, int row) : TUiaElement(root), FCol(col), FRow(row) {}

    TCustomGrid& Grid() const { return *GridOf(*this); }
    int Col() const { return FCol; }
    int Row() const { return FRow; }
    // True also for the fixed columns of body rows. Those are header items by type, yet children
    // of the root and not of the header, as NavigateTo goes by the row alone.
    bool IsHeader() const { return FCol < Grid().FixedCols() || FRow < Grid().FixedRows(); }
    bool IsCurrent() const { return FCol == Grid().Col() && FRow == Grid().Row(); }

protected:
    // A cell is a position, not a piece of content. If row 3 of 10 is deleted, an element for row
    // 3 still exists and now speaks for the row that moved up, while one for row 9 is gone.
    bool Exists() const override { return FCol < Grid().ColCount() && FRow < Grid().RowCount(); }
    CONTROLTYPEID ControlType() override {
        // Worked out at each call, so the type follows a change in the number of fixed rows or
        // columns.
        return IsHeader() ? UIA_HeaderItemControlTypeId : UIA_DataItemControlTypeId;
    }
    String Name() override { return Grid().CellText(FCol, FRow); }
    bool IsKeyboardFocusable() override { return !IsHeader(); }
    bool HasKeyboardFocus() override { return !IsHeader() && IsCurrent() && GridFocused(Grid()); }
    // Answers the off-screen property alone and returns false for the others.
    bool Property(PROPERTYID id, VARIANT& out) override {
        if (id != UIA_IsOffscreenPropertyId) return false;
        RECT r;
        // Off screen means that Bounds finds no rectangle; the rectangle itself is not used. A
        // cell partly in view still counts as on screen.
        uia::SetBool(out, !Bounds(r));
        return true;
    }
    IUnknown* PatternObject(PATTERNID id) override;
    TUiaElement* NavigateTo(NavigateDirection dir) override;
    // Built from the position, so two objects made at different times for the same cell have equal
    // ids and a client can tell they are the same element.
    std::vector<int> RuntimeIdPart() override { return {kCellPart, FCol, FRow}; }
    bool Bounds(RECT& screen) override {
        HWND h = Window();
        const RECT r = Grid().CellRect(FCol, FRow);
        if (!h || IsRectEmpty(&r)) return false;
        screen = ClientToScreenRect(h, r);
        return true;
    }
    // As a click: the grid takes the focus and the cell becomes current.
    void Focus() override {
        // Header cells can't become current, so the request is ignored for them. The third
        // argument asks for the focus; TSelectionItemPattern::Select passes false there.
        if (!IsHeader()) Grid().AccessibleSelect(FCol, FRow, true, false);
    }

private:
    int FCol, FRow;
};

// The header's cells are siblings among themselves, the others after the
// header, row by row.
TUiaElement* TGridCell::NavigateTo(NavigateDirection dir) {
    const TCustomGrid& g = Grid();
    const bool inHeader = FRow < g.FixedRows();
    // Siblings stay within the rows from firstRow up to but not including endRow, which keeps the
    // header's cells apart from the body's.
    const int firstRow = inHeader ? 0 : g.FixedRows(), endRow = inHeader ? g.FixedRows() : g.RowCount();
    switch (dir) {
    case NavigateDirection_Parent:
        if (inHeader) return NewHeader(Root());
        Root()->AddRef();
        return Root();
    case NavigateDirection_NextSibling:
        if (FCol + 1 < g.ColCount()) return NewCell(Root(), FCol + 1, FRow);
        // At the end of a row it goes on with the next. With 3 columns and 4 rows, 1 fixed, (2, 1)
        // is followed by (0, 2); (2, 0) and (2, 3) have no next sibling, being the last of the
        // header and of the body.
        return FRow + 1 < endRow ? NewCell(Root(), 0, FRow + 1) : nullptr;
    case NavigateDirection_PreviousSibling:
        if (FCol > 0) return NewCell(Root(), FCol - 1, FRow);
        if (FRow > firstRow) return NewCell(Root(), g.ColCount() - 1, FRow - 1);
        // Reached only by the first cell of its group. The first body cell comes after the header,
        // if there is one; the header's first cell has nothing before it.
        return !inHeader && HasHeader(g) ? NewHeader(Root()) : nullptr;
    default: return nullptr;
    }
}

// A pattern of a cell.
template <class Interface>
class TCellPattern : public TGridObject<Interface> {
public:
    using TGridObject<Interface>::TGridObject;

protected:
    // The cast is unchecked and relies on TGridCell::PatternObject being where these patterns are
    // made.
    TGridCell& Cell() const { return *static_cast<TGridCell*>(this->Element()); }
};

// The inverse of TGridPattern::GetItem: with 1 fixed row, grid row 3 is reported as 2, and GetItem
// with row 2 leads back to grid row 3.
class TGridItemPattern : public TCellPattern<IGridItemProvider> {
public:
    using TCellPattern::TCellPattern;
    HRESULT STDMETHODCALLTYPE get_Row(int* out) override {
        return Answer(out, 0, [this] { return Cell().Row() - Grid().FixedRows(); });
    }
    HRESULT STDMETHODCALLTYPE get_Column(int* out) override {
        return Answer(out, 0, [this] { return Cell().Col() - Grid().FixedCols(); });
    }
    // A cell takes up exactly one row and one column, so both spans are constant.
    HRESULT STDMETHODCALLTYPE get_RowSpan(int* out) override {
        return Answer(out, 0, [] { return 1; });
    }
    HRESULT STDMETHODCALLTYPE get_ColumnSpan(int* out) override {
        return Answer(out, 0, [] { return 1; });
    }
    HRESULT STDMETHODCALLTYPE get_ContainingGrid(IRawElementProviderSimple** out) override {
        return Answer(out, NoElement(), [this] { return RootElement(); });
    }
};

class TTableItemPattern : public TCellPattern<ITableItemProvider> {
public:
    using TCellPattern::TCellPattern;
    // The fixed columns' cells in the same row: for cell (3, 5) with 2 fixed columns, (0, 5) and
    // (1, 5). CellArray needs the root here, since Element() is the cell, whereas in the root's
    // own patterns it is the root.
    HRESULT STDMETHODCALLTYPE GetRowHeaderItems(SAFEARRAY** out) override {
        return Answer(out, NoArray(), [this] {
            return CellArray(Element()->Root(), Grid(), 0, Cell().Row(), Grid().FixedCols() - 1, Cell().Row());
        });
    }
    // The fixed rows' cells in the same column, from the top down; with no fixed rows the bottom
    // is -1 and there are none.
    HRESULT STDMETHODCALLTYPE GetColumnHeaderItems(SAFEARRAY** out) override {
        return Answer(out, NoArray(), [this] {
            return CellArray(Element()->Root(), Grid(), Cell().Col(), 0, Cell().Col(), Grid().FixedRows() - 1);
        });
    }
};

// The text as shown; set as a user typing it in the cell would
// (TCustomGrid::AccessibleSetText).
class TValuePattern : public TCellPattern<IValueProvider> {
public:
    using TCellPattern::TCellPattern;
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override {
        if (!value) return E_POINTER;
        return Guarded([&] {
            // Taken before the call, because afterwards the grid may be gone: from then on only
            // the element is asked, and Grid() must not be used.
            TUiaElement* cell = Element();
            const bool set = Grid().AccessibleSetText(Cell().Col(), Cell().Row(), FromW(value));
            // The grid's handlers may have freed it.
            if (!cell->Connected()) return UIA_E_ELEMENTNOTAVAILABLE;
            // False from the grid means the text was not set, which the client sees as an element
            // that is not enabled.
            return set ? S_OK : UIA_E_ELEMENTNOTENABLED;
        });
    }
    // Doesn't go through Answer, because running out of memory has to be reported. An empty text
    // gives an empty string, not null, and so still S_OK.
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Guarded([&] {
            const String text = Grid().CellText(Cell().Col(), Cell().Row());
            *out = SysAllocStringLen(WStr(text), static_cast<UINT>(text.size()));
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
    // The value left behind when the element is gone is TRUE, so a caller that ignores the result
    // won't take the cell for editable.
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override {
        return Answer(out, BOOL(TRUE), [this] { return BOOL(Grid().AccessibleReadOnly(Cell().Col(), Cell().Row())); });
    }
};

// Selecting makes the cell current, as a click does, without the focus;
// the selection being one rectangle, a cell is neither added to it nor
// taken from it alone.
class TSelectionItemPattern : public TCellPattern<ISelectionItemProvider> {
public:
    using TCellPattern::TCellPattern;
    HRESULT STDMETHODCALLTYPE Select() override {
        return Guarded([&] {
            TUiaElement* cell = Element();
            // Changing the current cell can run the grid's handlers, so as in SetValue only the
            // element is asked after this call.
            const bool selected = Grid().AccessibleSelect(Cell().Col(), Cell().Row(), false, false);
            if (!cell->Connected()) return UIA_E_ELEMENTNOTAVAILABLE;
            return selected ? S_OK : UIA_E_INVALIDOPERATION;
        });
    }
    // Changes nothing: it succeeds if the cell is in the selection already, and otherwise reports
    // that it can't be done.
    HRESULT STDMETHODCALLTYPE AddToSelection() override {
        return Guarded([&] { return Selected() ? S_OK : UIA_E_INVALIDOPERATION; });
    }
    // The mirror of AddToSelection: success for a cell that is not selected, an error for one that
    // is.
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override {
        return Guarded([&] { return Selected() ? UIA_E_INVALIDOPERATION : S_OK; });
    }
    HRESULT STDMETHODCALLTYPE get_IsSelected(BOOL* out) override {
        return Answer(out, BOOL(FALSE), [this] { return BOOL(Selected()); });
    }
    HRESULT STDMETHODCALLTYPE get_SelectionContainer(IRawElementProviderSimple** out) override {
        return Answer(out, NoElement(), [this] { return RootElement(); });
    }

private:
    bool Selected() const { return Grid().Selection().Contains(Cell().Col(), Cell().Row()); }
};

// Defined after the pattern classes because it creates them, while they in turn need TGridCell to
// be complete. Header cells offer no patterns, so the cell patterns don't have to deal with them
// when they are made.
IUnknown* TGridCell::PatternObject(PATTERNID id) {
    if (IsHeader()) return nullptr;
    switch (id) {
    case UIA_GridItemPatternId: return new TGridItemPattern(this);
    case UIA_TableItemPatternId: return new TTableItemPattern(this);
    case UIA_ValuePatternId: return new TValuePattern(this);
    case UIA_SelectionItemPatternId: return new TSelectionItemPattern(this);
    default: return nullptr;
    }
}

// The new object's first reference belongs to the caller.
TUiaElement* NewCell(TUiaElement* root, int col, int row) { return new TGridCell(root, col, row); }
TUiaElement* NewHeader(TUiaElement* root) { return new TGridHeader(root); }

} // namespace

TUiaElement* TCustomGrid::CreateUiaElement() { return gridUia::NewRoot(this); }

namespace gridUia {

// TGridRoot is local to this source, so the rest of the program gets it only as a TUiaElement.
TUiaElement* NewRoot(TCustomGrid* grid) { return new TGridRoot(grid); }

// Takes grid coordinates, fixed rows and columns included. The element is made just for the event
// and its reference released afterwards; clients match it to one they hold by its runtime id.
void RaiseCellEvent(TUiaElement& root, int col, int row, EVENTID id) {
    TUiaElement* cell = NewCell(&root, col, row);
    cell->RaiseEvent(id);
    cell->Release();
}

void RaiseCellPropertyChanged(TUiaElement& root, int col, int row, PROPERTYID id, const VARIANT& oldValue,
                              const VARIANT& newValue) {
    // As in RaiseCellEvent, a passing element carries the event. The two values are only handed
    // on, so clearing them is left to the caller.
    TUiaElement* cell = NewCell(&root, col, row);
    cell->RaisePropertyChanged(id, oldValue, newValue);
    cell->Release();
}

void RaiseChildrenInvalidated(TUiaElement& root) {
    // Nothing is raised for a root whose grid is gone. No child's id is passed, as the change
    // concerns the children as a whole.
    if (root.Connected())
        uia::RaiseStructureChangedEvent(static_cast<IRawElementProviderSimple*>(&root),
                                        TStructureChange::ChildrenInvalidated, nullptr, 0);
}

} // namespace gridUia
