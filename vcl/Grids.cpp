// TCustomGrid: settings, the current cell and the view, and the life of the
// in-place editor. Input handling is in GridInput.cpp, painting in
// GridPaint.cpp.
#include "vcl/Grids.h"

#include <algorithm>

#include "vcl/core/FormReader.h"

namespace {

// Counts a nesting level of the grid's for the length of a scope, also when
// it is left by an exception, and leaves the count alone when a handler run
// inside the scope freed the grid.
struct Nesting {
    TComponentGuard Alive;
    int& Depth;
    Nesting(TCustomGrid* grid, int& d) : Alive(grid), Depth(d) { ++Depth; }
    ~Nesting() {
        if (Alive) --Depth;
    }
};

} // namespace

constexpr TIdentValue<uint32_t> kGridOptionNames[] = {{u"goFixedVertLine", goFixedVertLine},
                                                      {u"goFixedHorzLine", goFixedHorzLine},
                                                      {u"goVertLine", goVertLine},
                                                      {u"goHorzLine", goHorzLine},
                                                      {u"goRangeSelect", goRangeSelect},
                                                      {u"goDrawFocusSelected", goDrawFocusSelected},
                                                      {u"goRowSizing", goRowSizing},
                                                      {u"goColSizing", goColSizing},
                                                      {u"goRowMoving", goRowMoving},
                                                      {u"goColMoving", goColMoving},
                                                      {u"goEditing", goEditing},
                                                      {u"goTabs", goTabs},
                                                      {u"goRowSelect", goRowSelect},
                                                      {u"goAlwaysShowEditor", goAlwaysShowEditor},
                                                      {u"goThumbTracking", goThumbTracking}};

const TClassInfo TCustomGrid::StaticClass{
    u"TCustomGrid",
    &TCustomControl::StaticClass,
    {
        {u"ColCount", Prop<&TCustomGrid::SetColCount>},
        {u"RowCount", Prop<&TCustomGrid::SetRowCount>},
        {u"FixedCols", Prop<&TCustomGrid::SetFixedCols>},
        {u"FixedRows", Prop<&TCustomGrid::SetFixedRows>},
        {u"DefaultColWidth", Prop<&TCustomGrid::SetDefaultColWidth>},
        {u"DefaultRowHeight", Prop<&TCustomGrid::SetDefaultRowHeight>},
        {u"GridLineWidth", Prop<&TCustomGrid::SetGridLineWidth>},
        {u"Options", Prop<&TCustomGrid::SetOptions, ReadSet<kGridOptionNames>>},
        {u"ScrollBars", Prop<&TCustomGrid::SetScrollBars>},
        {u"FixedColor", Prop<&TCustomGrid::SetFixedColor, ReadColor>},
        {u"DefaultDrawing", Prop<&TCustomGrid::SetDefaultDrawing>},
    }};

// ---------------------------------------------------------------- life

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    FWidth = 320;
    FHeight = 120;
    FColor = clWindow;
    FTabStop = true;
}

// The editor goes while the grid still is a grid: its window's last
// notices find a grid that no longer listens (IsDestroying).
TCustomGrid::~TCustomGrid() {
    Destroying();
    if (TInplaceEdit* e = std::exchange(FInplaceEdit, nullptr)) delete e;
}

void TCustomGrid::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent == FInplaceEdit) {
        FInplaceEdit = nullptr;
        FInplaceCell = {-1, -1};
    }
    TCustomControl::Notification(AComponent, Operation);
}

void TCustomGrid::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style |= WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomGrid::CreateHandleDone() {
    TCustomControl::CreateHandleDone();
    UpdateScrollBars();
}

// ---------------------------------------------------------------- settings

void TCustomGrid::SetColCount(int v) {
    if (v == ColCount()) return;
    const int oldCols = ColCount(), oldRows = RowCount();
    FModel.SetColCount(v);
    StructureChanged(oldCols, oldRows);
}

void TCustomGrid::SetRowCount(int v) {
    if (v == RowCount()) return;
    const int oldCols = ColCount(), oldRows = RowCount();
    FModel.SetRowCount(v);
    StructureChanged(oldCols, oldRows);
}

void TCustomGrid::SetFixedCols(int v) {
    if (v == FixedCols()) return;
    FModel.SetFixedCols(v);
    StructureChanged(ColCount(), RowCount());
}

void TCustomGrid::SetFixedRows(int v) {
    if (v == FixedRows()) return;
    FModel.SetFixedRows(v);
    StructureChanged(ColCount(), RowCount());
}

void TCustomGrid::SetDefaultColWidth(int v) {
    if (v == DefaultColWidth()) return;
    FModel.SetDefaultColWidth(v);
    ColWidthsChanged();
}

void TCustomGrid::SetDefaultRowHeight(int v) {
    if (v == DefaultRowHeight()) return;
    FModel.SetDefaultRowHeight(v);
    RowHeightsChanged();
}

void TCustomGrid::ChangeScale(int M, int D) {
    FModel.ScaleSizes(M, D);
    ColWidthsChanged();
    RowHeightsChanged();
    TCustomControl::ChangeScale(M, D);
}

void TCustomGrid::SetGridLineWidth(int v) {
    if (v == GridLineWidth()) return;
    FModel.SetGridLineWidth(v);
    ColWidthsChanged();
    RowHeightsChanged();
}

void TCustomGrid::SetColWidths(int col, int w) {
    if (col < 0 || col >= ColCount()) throw EInvalidGridOperation(u"Grid index out of range");
    if (w == ColWidths(col)) return;
    FModel.SetColWidth(col, w);
    ColWidthsChanged();
}

void TCustomGrid::SetRowHeights(int row, int h) {
    if (row < 0 || row >= RowCount()) throw EInvalidGridOperation(u"Grid index out of range");
    if (h == RowHeights(row)) return;
    FModel.SetRowHeight(row, h);
    RowHeightsChanged();
}

void TCustomGrid::SetOptions(TGridOptions v) {
    if (v == Options()) return;
    const TGridRect oldSel = Selection();
    const TGridCoord oldCur = FModel.Current();
    FModel.SetOptions(v);
    // Hiding the editor commits its text (OnSetEditText), showing it loads
    // a cell (OnGetEditText): either handler may free the grid.
    TComponentGuard alive(this);
    if (!FModel.Has(goEditing) || FModel.Has(goRowSelect))
        HideEditor();
    else if (FModel.Has(goAlwaysShowEditor) && IsActiveControl())
        ShowEditor();
    if (!alive) return;
    SelectionMoved(oldSel, oldCur);
    InvalidateGrid();
}

void TCustomGrid::SetScrollBars(TScrollStyle v) {
    if (v == FScrollBars) return;
    FScrollBars = v;
    UpdateScrollBars();
}

void TCustomGrid::SetFixedColor(TColor v) {
    if (v == FFixedColor) return;
    FFixedColor = v;
    InvalidateGrid();
}

void TCustomGrid::SetDefaultDrawing(bool v) {
    if (v == FDefaultDrawing) return;
    FDefaultDrawing = v;
    InvalidateGrid();
}

void TCustomGrid::ColWidthsChanged() { LayoutChanged(); }

void TCustomGrid::RowHeightsChanged() { LayoutChanged(); }

void TCustomGrid::LayoutChanged() {
    UpdateScrollBars();
    PlaceEditor();
    InvalidateGrid();
    CellsMoved();
}

void TCustomGrid::SizeChanged(int, int) {}

// The model has already clamped the current cell and the view into the new
// structure; an editor whose cell moved or went away gives it up, committing
// its text to the cell while that still exists. The commit (OnSetEditText)
// and the load of the new cell (OnGetEditText) may free the grid.
void TCustomGrid::StructureChanged(int oldCols, int oldRows) {
    if (oldCols != ColCount() || oldRows != RowCount()) SizeChanged(oldCols, oldRows);
    if (FInplaceCell.X >= 0 && !(FInplaceCell == FModel.Current())) {
        TComponentGuard alive(this);
        if (FInplaceCell.X < ColCount() && FInplaceCell.Y < RowCount()) UpdateText();
        if (!alive) return;
        FInplaceCell = {-1, -1};
        if (FInplaceEdit && FInplaceEdit->Visible()) {
            if (CanEditShow())
                UpdateEdit();
            else
                HideEdit(false);
            if (!alive) return;
        }
    }
    LayoutChanged();
    CellsReordered();
}

// ---------------------------------------------------------------- current cell and view

void TCustomGrid::SetCol(int v) { MoveCurrent(v, Row(), false); }
void TCustomGrid::SetRow(int v) { MoveCurrent(Col(), v, false); }

void TCustomGrid::SetLeftCol(int v) {
    const int oldLeft = LeftCol(), oldTop = TopRow();
    FModel.SetTopLeft(v, TopRow());
    ViewChanged(oldLeft, oldTop);
}

void TCustomGrid::SetTopRow(int v) {
    const int oldLeft = LeftCol(), oldTop = TopRow();
    FModel.SetTopLeft(LeftCol(), v);
    ViewChanged(oldLeft, oldTop);
}

void TCustomGrid::SetSelection(const TGridRect& r) {
    MoveCurrent(r.Left, r.Top, false);
    ExtendSelection(r.Right, r.Bottom);
}

RECT TCustomGrid::CellRect(int ACol, int ARow) const {
    const TCellBounds b = FModel.CellRect(ACol, ARow);
    return RECT{b.Left, b.Top, b.Right, b.Bottom};
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    const TGridCoord c = FModel.MouseCoord(X, Y);
    ACol = c.X;
    ARow = c.Y;
}

void TCustomGrid::MoveCurrent(int col, int row, bool keepSelEnd) {
    col = std::clamp(col, FixedCols(), ColCount() - 1);
    row = std::clamp(row, FixedRows(), RowCount() - 1);
    if (FModel.Has(goRowSelect)) col = FixedCols();
    const TGridCoord target{col, row};
    const bool moves = !(target == FModel.Current());
    // OnSelectCell, OnSetEditText and OnTopLeftChanged may free the grid.
    TComponentGuard alive(this);
    if (moves) {
        if (!SelectCell(col, row) || !alive) return;
        // The check may have changed the grid.
        if (col >= ColCount() || row >= RowCount()) return;
        if (FInplaceCell.X >= 0) {
            // The editor's text goes to the cell it was loaded with; then the
            // editor leaves it, hidden (so it loses the focus to the grid)
            // until it is loaded with the new cell.
            UpdateText();
            if (!alive) return;
            if (!FModel.Has(goAlwaysShowEditor)) FEditorMode = false;
            HideEdit(false);
            if (!alive) return;
        }
    }
    const TGridRect oldSel = Selection();
    const TGridCoord oldCur = FModel.Current();
    const int oldLeft = LeftCol(), oldTop = TopRow();
    FModel.SetCurrent(col, row, keepSelEnd);
    FModel.ScrollInView(col, row);
    SelectionMoved(oldSel, oldCur);
    ViewChanged(oldLeft, oldTop);
    if (moves && alive) UpdateEdit();
    if (moves && alive) CurrentCellMoved();
}

void TCustomGrid::ExtendSelection(int col, int row) {
    if (!FModel.Has(goRangeSelect)) {
        MoveCurrent(col, row, false);
        return;
    }
    const TGridRect oldSel = Selection();
    const TGridCoord oldCur = FModel.Current();
    const int oldLeft = LeftCol(), oldTop = TopRow();
    FModel.SetSelEnd(col, row);
    FModel.ScrollInView(FModel.SelEnd().X, FModel.SelEnd().Y);
    SelectionMoved(oldSel, oldCur);
    ViewChanged(oldLeft, oldTop);
}

void TCustomGrid::SelectionMoved(const TGridRect& oldSel, TGridCoord oldCurrent) {
    const TGridRect sel = Selection();
    if (!(sel == oldSel)) {
        InvalidateRange(oldSel);
        InvalidateRange(sel);
    }
    const TGridCoord cur = FModel.Current();
    if (!(cur == oldCurrent)) {
        InvalidateCell(oldCurrent.X, oldCurrent.Y);
        InvalidateCell(cur.X, cur.Y);
    } else if (!(sel == oldSel)) {
        // A move of the current cell is told once the editor has followed
        // it (CurrentCellMoved).
        SelectionChanged(oldSel);
    }
}

void TCustomGrid::ViewChanged(int oldLeft, int oldTop) {
    if (oldLeft == LeftCol() && oldTop == TopRow()) return;
    InvalidateGrid();
    TComponentGuard alive(this);
    UpdateScrollBars(); // may move the view again and fire TopLeftChanged
    if (!alive) return;
    PlaceEditor();
    CellsMoved();
    TopLeftChanged();
}

void TCustomGrid::TopLeftChanged() {}

// ---------------------------------------------------------------- scroll bars

void TCustomGrid::UpdateScrollBars() {
    if (!FHandle || FUpdatingScrollBars > 0 || IsDestroying()) return;
    const int oldLeft = LeftCol(), oldTop = TopRow();
    {
        Nesting updating(this, FUpdatingScrollBars);
        const LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
        const bool hShown = (style & WS_HSCROLL) != 0, vShown = (style & WS_VSCROLL) != 0;
        // The bars the system draws on this window, at its monitor's resolution.
        const int ppi = WindowPixelsPerInch(FHandle);
        const int cx = GetSystemMetricsForPPI(SM_CXVSCROLL, ppi), cy = GetSystemMetricsForPPI(SM_CYHSCROLL, ppi);
        RECT rc;
        GetClientRect(FHandle, &rc);
        const bool allowH = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
        const bool allowV = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
        bool needH = false, needV = false;
        FModel.ScrollBarsNeeded(rc.right + (vShown ? cx : 0), rc.bottom + (hShown ? cy : 0), cx, cy, allowH, allowV,
                                needH, needV);
        if (needH != hShown) ShowScrollBar(FHandle, SB_HORZ, needH);
        if (needV != vShown) ShowScrollBar(FHandle, SB_VERT, needV);
        GetClientRect(FHandle, &rc);
        FModel.SetClientSize(rc.right, rc.bottom);
        // Drawing a scroll bar costs more than painting the cells: it is
        // set only when something changed.
        auto apply = [this](int bar, const TGridScrollInfo& info) {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            if (GetScrollInfo(FHandle, bar, &si) && si.nMin == 0 && si.nMax == info.Max &&
                si.nPage == static_cast<UINT>(info.Page) && si.nPos == info.Pos)
                return;
            si.nMin = 0;
            si.nMax = info.Max;
            si.nPage = static_cast<UINT>(info.Page);
            si.nPos = info.Pos;
            SetScrollInfo(FHandle, bar, &si, TRUE);
        };
        if (needV) apply(SB_VERT, FModel.VertScrollInfo());
        if (needH) apply(SB_HORZ, FModel.HorzScrollInfo());
    }
    // A larger client may have pulled the view back.
    ViewChanged(oldLeft, oldTop);
}

// ---------------------------------------------------------------- the editor

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

String TCustomGrid::GetEditMask(int, int) { return String(); }
String TCustomGrid::GetEditText(int, int) { return String(); }
void TCustomGrid::SetEditText(int, int, const String&) {}
int TCustomGrid::GetEditLimit() { return 0; }
bool TCustomGrid::CanEditModify() { return FCanEditModify; }
bool TCustomGrid::SelectCell(int, int) { return true; }

bool TCustomGrid::IsActiveControl() const {
    if (!FHandle) return false;
    const HWND focus = GetFocus();
    return focus == FHandle || (FInplaceEdit && FInplaceEdit->HandleAllocated() && focus == FInplaceEdit->FHandle);
}

bool TCustomGrid::CanEditShow() {
    return FModel.Has(goEditing) && !FModel.Has(goRowSelect) && FEditorMode && FHandle && !IsDestroying() &&
           (FModel.Has(goAlwaysShowEditor) || IsActiveControl());
}

bool TCustomGrid::EditorShowing() const {
    return FInplaceEdit && FInplaceEdit->Visible() && FInplaceCell == FModel.Current();
}

void TCustomGrid::ShowEditor() {
    FEditorMode = true;
    UpdateEdit();
}

void TCustomGrid::HideEditor() {
    FEditorMode = false;
    HideEdit(true);
}

void TCustomGrid::SetEditorMode(bool v) {
    if (v)
        ShowEditor();
    else
        HideEditor();
}

// Brings the editor over the current cell, loading it unless it already
// holds that cell; a grid that has the focus hands it to the editor.
// OnSetEditText, OnGetEditText and the editor's own handlers may free the
// grid: each step after one goes only while the guard holds.
void TCustomGrid::UpdateEdit() {
    if (!CanEditShow()) return;
    TComponentGuard alive(this);
    if (!FInplaceEdit) {
        TInplaceEdit* editor = CreateEditor();
        if (!editor) return;
        FInplaceEdit = editor;
        if (editor->Owner() != this) editor->FreeNotification(this);
        editor->FGrid = this;
        editor->SetParent(this);
        editor->HandleNeeded();
    }
    if (!EditorShowing()) {
        if (FInplaceCell.X >= 0) UpdateText();
        if (!alive || !FInplaceEdit || !CanEditShow()) return;
        LoadEditor();
        if (!alive || !FInplaceEdit || !(FInplaceCell == FModel.Current())) return;
        FInplaceEdit->Show();
        if (!alive || !FInplaceEdit) return;
    }
    if (FHandle && GetFocus() == FHandle && FInplaceEdit->HandleAllocated()) ::SetFocus(FInplaceEdit->FHandle);
}

// The editor holds the cell only once it is loaded in full: a handler that
// raises part way leaves it with another cell's text, or a half-made one,
// which no later commit may write anywhere. So a failed load leaves the
// editor hidden and holding no cell until a load succeeds.
void TCustomGrid::LoadEditor() {
    FInplaceCell = {-1, -1};
    TComponentGuard alive(this);
    try {
        Nesting loading(this, FLoadingEditor);
        FInplaceEdit->UpdateContents();
    } catch (...) {
        if (alive) HideEdit(false);
        throw;
    }
    if (!alive || !FInplaceEdit) return;
    FInplaceCell = FModel.Current();
    PlaceEditor();
}

void TCustomGrid::UpdateText() {
    if (!FInplaceEdit || FInplaceCell.X < 0) return;
    const TGridCoord cell = FInplaceCell;
    SetEditText(cell.X, cell.Y, FInplaceEdit->Text());
}

void TCustomGrid::HideEdit(bool commit) {
    if (!FInplaceEdit) return;
    if (commit && FInplaceCell.X >= 0 && FInplaceEdit->Visible()) {
        TComponentGuard alive(this);
        UpdateText();
        if (!alive || !FInplaceEdit) return;
    }
    FInplaceCell = {-1, -1};
    if (!FInplaceEdit->Visible()) return;
    Nesting hiding(this, FHidingEditor);
    // The focus must not stay on a hidden window.
    if (FHandle && FInplaceEdit->Focused()) ::SetFocus(FHandle);
    FInplaceEdit->Hide();
}

// Over the cell it holds, or out of sight when that cell is scrolled away.
void TCustomGrid::PlaceEditor() {
    if (!FInplaceEdit || FInplaceCell.X < 0) return;
    RECT r = CellRect(FInplaceCell.X, FInplaceCell.Y);
    if (IsRectEmpty(&r)) {
        const int w = ColWidths(FInplaceCell.X), h = RowHeights(FInplaceCell.Y);
        r = RECT{-w - 10, -h - 10, -10, -10};
    }
    FInplaceEdit->Move(r);
}

void TCustomGrid::CellTextChanged(int ACol, int ARow) {
    InvalidateCell(ACol, ARow);
    if (FLoadingEditor == 0 && FInplaceEdit && FInplaceEdit->Visible() && FInplaceCell == TGridCoord{ACol, ARow})
        LoadEditor();
}

// ---------------------------------------------------------------- requests of assistive tools

bool TCustomGrid::AccessibleSelect(int ACol, int ARow, bool focus, bool extend) {
    TComponentGuard alive(this);
    if (focus && !IsActiveControl() && CanFocus()) SetFocus();
    if (!alive) return false;
    if (extend)
        ExtendSelection(ACol, ARow);
    else
        MoveCurrent(ACol, ARow, false);
    if (!alive) return false;
    if (extend) return Selection().Contains(ACol, ARow);
    return Row() == ARow && (FModel.Has(goRowSelect) || Col() == ACol);
}

bool TCustomGrid::AccessibleReadOnly(int ACol, int ARow) const {
    if (!FModel.Has(goEditing) || FModel.Has(goRowSelect) || ACol < FixedCols() || ARow < FixedRows()) return true;
    if (FInplaceEdit && FInplaceCell == TGridCoord{ACol, ARow}) return !FCanEditModify || FInplaceEdit->ReadOnly();
    return false;
}

bool TCustomGrid::AccessibleSetText(int ACol, int ARow, const String& Value) {
    if (ACol >= ColCount() || ARow >= RowCount() || AccessibleReadOnly(ACol, ARow)) return false;
    TComponentGuard alive(this);
    if (!AccessibleSelect(ACol, ARow, true, false)) return false;
    const bool wasOpen = EditorShowing();
    const bool closeAfter = !wasOpen && !FModel.Has(goAlwaysShowEditor);
    if (!wasOpen) ShowEditor();
    if (!alive) return false;
    if (!EditorShowing() || !(FInplaceCell == TGridCoord{ACol, ARow}) || AccessibleReadOnly(ACol, ARow)) {
        // Back as it was: nothing typed, nothing to commit.
        if (closeAfter) {
            FEditorMode = false;
            HideEdit(false);
        }
        return false;
    }
    const String before = CellText(ACol, ARow);
    {
        // Committed once below, not at the change notices the text sends.
        Nesting loading(this, FLoadingEditor);
        FInplaceEdit->SetText(Value);
    }
    if (!alive || !FInplaceEdit) return false;
    if (closeAfter)
        HideEditor();
    else
        UpdateText();
    if (!alive) return false;
    if (CellText(ACol, ARow) != before) CellValueChanged(ACol, ARow);
    return true;
}

// ---------------------------------------------------------------- invalidation

void TCustomGrid::InvalidateCell(int ACol, int ARow) { InvalidateRange(TGridRect{ACol, ARow, ACol, ARow}); }

void TCustomGrid::InvalidateRange(const TGridRect& r) {
    if (!FHandle) return;
    TGridRect range = r;
    if (FModel.Has(goRowSelect) && range.Top >= FixedRows()) {
        range.Left = FixedCols();
        range.Right = ColCount() - 1;
    }
    const TCellBounds b = FModel.RangeRect(range);
    if (b.IsEmpty()) return;
    RECT rc{b.Left, b.Top, b.Right, b.Bottom};
    InvalidateRect(FHandle, &rc, FALSE);
}

void TCustomGrid::InvalidateGrid() {
    if (FHandle) InvalidateRect(FHandle, nullptr, FALSE);
}
