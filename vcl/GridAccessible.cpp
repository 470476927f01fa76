// What assistive tools see of a grid and of its cell editor.
//
// The grid is a table whose children are its rows (child ids 1 ..
// RowCount, row r being id r + 1); a row's children are its cells (ids 1 ..
// ColCount). Rows and cells are objects of their own, made on request. The
// grid's object also answers the cell ids of GridCellChildId, which its
// focus events carry, with the cell's object. The fixed row's cells are
// column headers, the fixed column's row headers; the others are cells whose
// name and value are their text. The table is named by AccessibleNameOf.
// The events these objects are told by: vcl/GridNotify.cpp.
//
// The editor is the native edit control's proxy (the window answers the
// class index of EDIT) with a name saying which cell it edits, and the
// button of a derived grid's editor as its one simple child.
#include "vcl/GridAccessible.h"

#include <algorithm>
#include <new>

#include "vcl/Accessible.h"
#include "vcl/ComObject.h"
#include "vcl/Grids.h"

namespace {

// The id of cell (col, row) in a grid of `cols` columns and `rows` rows: after
// the rows' ids, row by row; 0 past the ids there are.
LONG CellChildId(int cols, int rows, int col, int row) {
    const long long id = static_cast<long long>(rows) + 1 + static_cast<long long>(row) * cols + col;
    return id > 0x7FFFFFFF ? 0 : static_cast<LONG>(id);
}

bool IsFixed(const TCustomGrid& g, int col, int row) { return col < g.FixedCols() || row < g.FixedRows(); }

// Whether the grid or its editor has the keyboard focus.
bool GridHasFocus(TCustomGrid& g) {
    HWND focus = GetFocus();
    if (!focus || !g.HandleAllocated()) return false;
    if (focus == g.Handle()) return true;
    TInplaceEdit* e = g.InplaceEditor();
    return e && e->HandleAllocated() && focus == e->Handle();
}

TCustomGrid* GridOf(const TAccessibleObject& o) { return static_cast<TCustomGrid*>(o.Control()); }

// The selected cells' ids, for get_accSelection of a selection of more than
// one cell: taken when asked, so the enumeration holds nothing of the grid.
class TCellIdEnum : public TComObject<IEnumVARIANT> {
public:
    // Numbered for the grid's size when asked.
    struct TCells {
        TGridRect Rect;
        int Cols, Rows;
        long long Next = 0;
    };
    explicit TCellIdEnum(const TCells& cells) : FCells(cells) {}

    HRESULT STDMETHODCALLTYPE Next(ULONG count, VARIANT* out, ULONG* fetched) override {
        if (!out && count) return E_POINTER;
        const long long total = GridCellCount(FCells.Rect);
        const int width = FCells.Rect.Right - FCells.Rect.Left + 1;
        ULONG n = 0;
        for (; n < count && FCells.Next < total; ++n, ++FCells.Next) {
            const int col = FCells.Rect.Left + static_cast<int>(FCells.Next % width);
            const int row = FCells.Rect.Top + static_cast<int>(FCells.Next / width);
            VariantInit(&out[n]);
            out[n].vt = VT_I4;
            out[n].lVal = CellChildId(FCells.Cols, FCells.Rows, col, row);
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        const long long total = GridCellCount(FCells.Rect);
        FCells.Next = std::min(total, FCells.Next + static_cast<long long>(count));
        return FCells.Next < total ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        FCells.Next = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** out) override {
        if (!out) return E_POINTER;
        *out = new (std::nothrow) TCellIdEnum(FCells);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    TCells FCells;
};

class TGridCellAccessible;
class TGridRowAccessible;

// The grid: role table.
class TGridAccessible : public TAccessibleObject {
public:
    explicit TGridAccessible(TCustomGrid* grid) : TAccessibleObject(grid) {}

protected:
    LONG ChildCount() override { return GridOf(*this)->RowCount(); }
    bool IsChild(LONG child) override;
    TAccessibleObject* ChildObject(LONG child) override;
    String Name(LONG) override { return AccessibleNameOf(*GridOf(*this)); }
    LONG Role(LONG) override { return ROLE_SYSTEM_TABLE; }
    LONG State(LONG) override;
    bool Location(LONG, RECT& r) override {
        HWND h = Window();
        return h && GetWindowRect(h, &r);
    }
    HRESULT HitTest(POINT p, VARIANT* out) override;
    HRESULT Focus(VARIANT* out) override;
    HRESULT Selection(VARIANT* out) override;
};

// A row: role row, named by its title.
class TGridRowAccessible : public TAccessibleObject {
public:
    TGridRowAccessible(TAccessibleObject* root, int row) : TAccessibleObject(root), FRow(row) {}

protected:
    bool Valid() const { return FRow < GridOf(*this)->RowCount(); }
    LONG ChildCount() override { return Valid() ? GridOf(*this)->ColCount() : 0; }
    TAccessibleObject* ChildObject(LONG child) override;
    IDispatch* ParentObject() override {
        Root()->AddRef();
        return Root();
    }
    String Name(LONG) override { return Valid() ? GridRowTitle(*GridOf(*this), FRow) : String(); }
    LONG Role(LONG) override { return ROLE_SYSTEM_ROW; }
    LONG State(LONG) override {
        RECT r;
        return Location(CHILDID_SELF, r) ? 0 : STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
    }
    bool Location(LONG, RECT& r) override {
        HWND h = Window();
        if (!h || !Valid()) return false;
        r = GridRowRect(*GridOf(*this), FRow);
        if (IsRectEmpty(&r)) return false;
        r = ClientToScreenRect(h, r);
        return true;
    }
    HRESULT Navigate(LONG dir, LONG start, VARIANT* out) override;
    HRESULT HitTest(POINT p, VARIANT* out) override;

private:
    int FRow;
    friend class TGridAccessible;
};

// A cell: role cell, column header or row header.
class TGridCellAccessible : public TAccessibleObject {
public:
    TGridCellAccessible(TAccessibleObject* root, int col, int row) : TAccessibleObject(root), FCol(col), FRow(row) {}

protected:
    bool Valid() const {
        TCustomGrid* g = GridOf(*this);
        return FCol < g->ColCount() && FRow < g->RowCount();
    }
    IDispatch* ParentObject() override { return new TGridRowAccessible(Root(), FRow); }
    String Name(LONG) override { return Valid() ? GridOf(*this)->CellText(FCol, FRow) : String(); }
    bool Value(LONG, String& value) override {
        if (!Valid()) return false;
        value = GridOf(*this)->CellText(FCol, FRow);
        return true;
    }
    LONG Role(LONG) override {
        TCustomGrid* g = GridOf(*this);
        if (FRow < g->FixedRows()) return ROLE_SYSTEM_COLUMNHEADER;
        if (FCol < g->FixedCols()) return ROLE_SYSTEM_ROWHEADER;
        return ROLE_SYSTEM_CELL;
    }
    LONG State(LONG) override;
    bool Location(LONG, RECT& r) override {
        HWND h = Window();
        if (!h || !Valid()) return false;
        r = GridOf(*this)->CellRect(FCol, FRow);
        if (IsRectEmpty(&r)) return false;
        r = ClientToScreenRect(h, r);
        return true;
    }
    HRESULT Navigate(LONG dir, LONG start, VARIANT* out) override;
    HRESULT Select(LONG flags, LONG child) override;
    HRESULT HitTest(POINT p, VARIANT* out) override {
        RECT r;
        if (!Location(CHILDID_SELF, r) || !PtInRect(&r, p)) return S_FALSE;
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
        return S_OK;
    }

private:
    int FCol, FRow;
};

// ---- the grid

bool TGridAccessible::IsChild(LONG child) {
    if (child >= 1 && child <= ChildCount()) return true;
    int col, row;
    return GridCellOfChildId(*GridOf(*this), child, col, row);
}

TAccessibleObject* TGridAccessible::ChildObject(LONG child) {
    TCustomGrid* g = GridOf(*this);
    if (child >= 1 && child <= g->RowCount()) return new TGridRowAccessible(this, child - 1);
    int col, row;
    if (GridCellOfChildId(*g, child, col, row)) return new TGridCellAccessible(this, col, row);
    return nullptr;
}

LONG TGridAccessible::State(LONG child) {
    if (child != CHILDID_SELF) return 0; // children are objects: asked directly
    TCustomGrid* g = GridOf(*this);
    LONG s = STATE_SYSTEM_FOCUSABLE;
    if (GridHasFocus(*g)) s |= STATE_SYSTEM_FOCUSED;
    if (!g->Visible()) s |= STATE_SYSTEM_INVISIBLE;
    if (!g->Enabled()) s |= STATE_SYSTEM_UNAVAILABLE;
    return s;
}

// The row under the point: the client then asks the row for its cell.
HRESULT TGridAccessible::HitTest(POINT p, VARIANT* out) {
    HWND h = Window();
    RECT window;
    if (!h || !GetWindowRect(h, &window) || !PtInRect(&window, p)) return S_FALSE;
    TCustomGrid* g = GridOf(*this);
    POINT c = p;
    ScreenToClient(h, &c);
    const TGridCoord cell = g->MouseCoord(c.x, c.y);
    if (cell.Y >= 0 && cell.Y < g->RowCount())
        ChildVariant(cell.Y + 1, out);
    else {
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
    }
    return S_OK;
}

HRESULT TGridAccessible::Focus(VARIANT* out) {
    TCustomGrid* g = GridOf(*this);
    if (!GridHasFocus(*g)) return S_FALSE;
    ChildVariant(GridCellChildId(*g, g->Col(), g->Row()), out);
    return S_OK;
}

// One cell: its object; more: an enumeration of their ids.
HRESULT TGridAccessible::Selection(VARIANT* out) {
    TCustomGrid* g = GridOf(*this);
    const TGridRect sel = g->Selection();
    if (GridCellCount(sel) <= 1) {
        ChildVariant(GridCellChildId(*g, g->Col(), g->Row()), out);
        return S_OK;
    }
    out->vt = VT_UNKNOWN;
    out->punkVal = new TCellIdEnum({sel, g->ColCount(), g->RowCount()});
    return S_OK;
}

// ---- rows

TAccessibleObject* TGridRowAccessible::ChildObject(LONG child) {
    if (child < 1 || child > ChildCount()) return nullptr;
    return new TGridCellAccessible(Root(), child - 1, FRow);
}

// Next and previous are the neighbouring rows, first and last child the
// row's end cells.
HRESULT TGridRowAccessible::Navigate(LONG dir, LONG start, VARIANT* out) {
    if (start != CHILDID_SELF ||
        (dir != NAVDIR_NEXT && dir != NAVDIR_PREVIOUS && dir != NAVDIR_DOWN && dir != NAVDIR_UP))
        return TAccessibleObject::Navigate(dir, start, out);
    const int row = FRow + ((dir == NAVDIR_NEXT || dir == NAVDIR_DOWN) ? 1 : -1);
    if (row < 0 || row >= GridOf(*this)->RowCount()) return S_FALSE;
    out->vt = VT_DISPATCH;
    out->pdispVal = new TGridRowAccessible(Root(), row);
    return S_OK;
}

HRESULT TGridRowAccessible::HitTest(POINT p, VARIANT* out) {
    HWND h = Window();
    RECT r;
    if (!h || !Location(CHILDID_SELF, r) || !PtInRect(&r, p)) return S_FALSE;
    POINT c = p;
    ScreenToClient(h, &c);
    const TGridCoord cell = GridOf(*this)->MouseCoord(c.x, c.y);
    if (cell.Y == FRow && cell.X >= 0 && cell.X < ChildCount())
        ChildVariant(cell.X + 1, out);
    else {
        out->vt = VT_I4;
        out->lVal = CHILDID_SELF;
    }
    return S_OK;
}

// ---- cells

LONG TGridCellAccessible::State(LONG) {
    if (!Valid()) return STATE_SYSTEM_UNAVAILABLE;
    TCustomGrid* g = GridOf(*this);
    LONG s = 0;
    RECT r;
    if (!Location(CHILDID_SELF, r)) s |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
    if (IsFixed(*g, FCol, FRow)) return s | STATE_SYSTEM_READONLY;
    s |= STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    // As the grid paints it: the current cell is drawn focused while the
    // grid has the focus, and selected otherwise when it lies in the
    // selection.
    const bool rowSelect = (g->Options() & goRowSelect) != 0;
    const bool onCurrent = FRow == g->Row() && (rowSelect || FCol == g->Col());
    const bool focused = onCurrent && GridHasFocus(*g);
    if (focused) s |= STATE_SYSTEM_FOCUSED;
    if (g->Selection().Contains(FCol, FRow) && (!focused || rowSelect || (g->Options() & goDrawFocusSelected)))
        s |= STATE_SYSTEM_SELECTED;
    if (g->AccessibleReadOnly(FCol, FRow)) s |= STATE_SYSTEM_READONLY;
    return s;
}

// The grid's selection is one rectangle from the current cell: a cell is
// selected by making it current (focus and selection go together, as in a
// list of single selection) or by extending the rectangle to it; no cell is
// added to or taken from it alone. Fixed cells are not selectable.
HRESULT TGridCellAccessible::Select(LONG flags, LONG) {
    constexpr LONG kKnown = SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION | SELFLAG_EXTENDSELECTION | SELFLAG_ADDSELECTION |
                            SELFLAG_REMOVESELECTION;
    if (flags & ~kKnown) return E_INVALIDARG;
    if (flags == SELFLAG_NONE) return S_OK;
    const bool extend = (flags & SELFLAG_EXTENDSELECTION) != 0;
    if ((flags & (SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION)) || (extend && (flags & SELFLAG_TAKESELECTION)))
        return E_INVALIDARG;
    TCustomGrid* g = GridOf(*this);
    if (!Valid() || IsFixed(*g, FCol, FRow) || (extend && !(g->Options() & goRangeSelect))) return E_INVALIDARG;
    return g->AccessibleSelect(FCol, FRow, (flags & SELFLAG_TAKEFOCUS) != 0, extend) ? S_OK : S_FALSE;
}

// Left and right stay in the row, up and down in the column; next and
// previous are left and right.
HRESULT TGridCellAccessible::Navigate(LONG dir, LONG start, VARIANT* out) {
    if (start != CHILDID_SELF) return E_INVALIDARG;
    int col = FCol, row = FRow;
    switch (dir) {
    case NAVDIR_NEXT:
    case NAVDIR_RIGHT: ++col; break;
    case NAVDIR_PREVIOUS:
    case NAVDIR_LEFT: --col; break;
    case NAVDIR_DOWN: ++row; break;
    case NAVDIR_UP: --row; break;
    case NAVDIR_FIRSTCHILD:
    case NAVDIR_LASTCHILD: return S_FALSE;
    default: return E_INVALIDARG;
    }
    TCustomGrid* g = GridOf(*this);
    if (col < 0 || row < 0 || col >= g->ColCount() || row >= g->RowCount()) return S_FALSE;
    out->vt = VT_DISPATCH;
    out->pdispVal = new TGridCellAccessible(Root(), col, row);
    return S_OK;
}

// ---- the editor

class TInplaceEditAccessible : public TAccessibleObject {
public:
    explicit TInplaceEditAccessible(TInplaceEdit* edit) : TAccessibleObject(edit) {}

    void RunDefaultAction(LONG child) override {
        if (child == 1)
            if (auto* e = static_cast<TInplaceEdit*>(Control())) e->ButtonClick();
    }

protected:
    ~TInplaceEditAccessible() override {
        if (FProxy) FProxy->Release();
    }
    TInplaceEdit* Edit() const { return static_cast<TInplaceEdit*>(Control()); }
    bool HasButton() const { return Edit()->ButtonStyle() != esSimple; }
    LONG ChildCount() override { return HasButton() ? 1 : 0; }
    String Name(LONG child) override;
    bool Value(LONG child, String& value) override {
        if (child != CHILDID_SELF) return false;
        value = Edit()->Text();
        return true;
    }
    LONG Role(LONG child) override {
        if (child == CHILDID_SELF) return ROLE_SYSTEM_TEXT;
        return Edit()->ButtonStyle() == esPickList ? ROLE_SYSTEM_BUTTONDROPDOWN : ROLE_SYSTEM_PUSHBUTTON;
    }
    LONG State(LONG child) override;
    bool Location(LONG child, RECT& r) override;
    String DefaultAction(LONG child) override;
    String KeyboardShortcut(LONG child) override;

private:
    IAccessible* FProxy = nullptr;
    HWND FProxyWindow = nullptr;
    // The system's proxy for the window (an edit control's, through the
    // class index the window answers), made again for a new window.
    IAccessible* Proxy();
};

IAccessible* TInplaceEditAccessible::Proxy() {
    HWND h = Window();
    if (h != FProxyWindow) {
        if (FProxy) FProxy->Release();
        FProxy = nullptr;
        FProxyWindow = h;
        if (h)
            CreateStdAccessibleObject(h, static_cast<LONG>(OBJID_CLIENT), IID_IAccessible,
                                      reinterpret_cast<void**>(&FProxy));
    }
    return FProxy;
}

String TInplaceEditAccessible::Name(LONG child) {
    TInplaceEdit* e = Edit();
    if (child != CHILDID_SELF) {
        if (e->ButtonStyle() == esEllipsis) return u"Edit value...";
        return e->ButtonDown() ? u"Close list" : u"Open list";
    }
    TCustomGrid* g = e->Grid();
    if (!g) return String();
    return GridColumnTitle(*g, g->Col()) + u", " + GridRowTitle(*g, g->Row());
}

LONG TInplaceEditAccessible::State(LONG child) {
    if (child == CHILDID_SELF) {
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VARIANT state{};
        if (IAccessible* p = Proxy(); p && p->get_accState(self, &state) == S_OK && state.vt == VT_I4)
            return state.lVal;
        LONG s = STATE_SYSTEM_FOCUSABLE;
        if (Edit()->Focused()) s |= STATE_SYSTEM_FOCUSED;
        return s;
    }
    LONG s = 0;
    if (Edit()->ButtonDown()) s |= STATE_SYSTEM_PRESSED;
    if (Edit()->ButtonStyle() == esPickList) s |= STATE_SYSTEM_HASPOPUP;
    if (!Edit()->Visible()) s |= STATE_SYSTEM_INVISIBLE;
    return s;
}

bool TInplaceEditAccessible::Location(LONG child, RECT& r) {
    HWND h = Window();
    if (!h) return false;
    if (child == CHILDID_SELF) return GetWindowRect(h, &r) != FALSE;
    r = ClientToScreenRect(h, Edit()->ButtonRect());
    return true;
}

String TInplaceEditAccessible::DefaultAction(LONG child) {
    if (child == CHILDID_SELF) return String();
    if (Edit()->ButtonStyle() == esEllipsis) return u"Press";
    return Edit()->ButtonDown() ? u"Close" : u"Open";
}

String TInplaceEditAccessible::KeyboardShortcut(LONG child) {
    if (child == CHILDID_SELF) return String();
    if (Edit()->ButtonStyle() == esEllipsis) return u"Ctrl+Enter";
    return u"Alt+Down";
}

} // namespace

String GridColumnTitle(TCustomGrid& grid, int col) {
    if (grid.FixedRows() > 0) {
        String t = grid.CellText(col, 0);
        if (!t.empty()) return t;
    }
    return u"Column " + IntToStr(col - grid.FixedCols() + 1);
}

String GridRowTitle(TCustomGrid& grid, int row) {
    if (row < grid.FixedRows()) return String();
    if (grid.FixedCols() > 0) {
        String t = grid.CellText(0, row);
        if (!t.empty()) return t;
    }
    return u"Row " + IntToStr(row - grid.FixedRows() + 1);
}

RECT GridRowRect(TCustomGrid& g, int row) {
    RECT all{0, 0, 0, 0};
    auto add = [&](int col) {
        const RECT r = g.CellRect(col, row);
        if (IsRectEmpty(&r)) return;
        if (IsRectEmpty(&all))
            all = r;
        else
            UnionRect(&all, &all, &r);
    };
    for (int c = 0; c < g.FixedCols() && c < g.ColCount(); ++c) add(c);
    for (int c = g.LeftCol(), last = std::min(g.ColCount() - 1, g.LeftCol() + g.VisibleColCount()); c <= last; ++c)
        add(c);
    return all;
}

long long GridCellCount(const TGridRect& r) {
    if (r.Right < r.Left || r.Bottom < r.Top) return 0;
    return static_cast<long long>(r.Right - r.Left + 1) * (r.Bottom - r.Top + 1);
}

LONG GridCellChildId(const TCustomGrid& grid, int col, int row) {
    return CellChildId(grid.ColCount(), grid.RowCount(), col, row);
}

bool GridCellOfChildId(const TCustomGrid& grid, LONG child, int& col, int& row) {
    const long long index = static_cast<long long>(child) - grid.RowCount() - 1;
    if (index < 0 || grid.ColCount() <= 0) return false;
    col = static_cast<int>(index % grid.ColCount());
    row = static_cast<int>(index / grid.ColCount());
    return row < grid.RowCount();
}

TAccessibleObject* TCustomGrid::CreateAccessible() { return new TGridAccessible(this); }
TAccessibleObject* TInplaceEdit::CreateAccessible() { return new TInplaceEditAccessible(this); }
