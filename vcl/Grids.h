// Grids: the self-drawn grid control, its in-place cell editor, and the
// draw and string grids built on them.
//
// TCustomGrid keeps its geometry, scrolling, current cell and selection in a
// window-free TGridModel (vcl/core/GridModel.h): input handlers change the model,
// Paint only reads it, and both cost the same for 5 rows and for 100,000.
//
// The cell editor. The grid creates its one editor through the overridable
// factory CreateEditor, the first time an editor is needed, gives it its
// grid and makes itself the editor's parent. Every load of the editor with
// the current cell (the editor is created or shown, the current cell
// changes, or the current cell's text is set through Cells) runs
// TInplaceEdit::UpdateContents (the text emptied, GetEditMask, GetEditText,
// the length limit), then moves the editor over the cell, after which the
// editor's BoundsChanged runs. The editor's text is committed through
// SetEditText(col, row, text) with the cell the editor was loaded with: at
// every change notice (EN_CHANGE) of the edit control, which reaches the
// grid window and stays there, and once more when the editor is hidden or
// leaves its cell. Filling the editor during a load commits nothing.
//
// Re-entrancy: the overridable operations and the events they fire may set
// cells, move the current cell or hide the editor; the grid re-checks its
// state after each such call.
#pragma once

#include <windows.h>

#include <unordered_map>

#include "vcl/Controls.h"
#include "vcl/core/GridModel.h"
#include "vcl/Mask.h"

class TCustomGrid;

enum TGridDrawStateFlag : uint32_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = uint32_t;

enum class TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing };

// How a cell is edited: plain text, text with an ellipsis button, or text
// with a drop-down pick list. The grid's own editor knows only esSimple;
// editors of derived grids draw and operate the others.
enum TEditStyle : uint8_t { esSimple, esEllipsis, esPickList };

// A cell's text starts this far in from the cell's left and top edges, in
// pixels at 96 dpi; the editor puts its text at the same place.
constexpr int kCellTextMargin = 2;

// The cell editor: a borderless, multi-line (not wrapping) masked edit over
// the native EDIT, created hidden as a child of its grid.
class TInplaceEdit : public TCustomMaskEdit {
    VCL_CLASS_INFO
public:
    explicit TInplaceEdit(TComponent* AOwner);

    // The grid the editor belongs to (set by the grid when it creates it).
    TCustomGrid* Grid() const { return FGrid; }
    // The form's active control while the editor has the focus is the grid.
    TWinControl* FocusOwner() override;
    // The editor and the part of the grid under it.
    void Invalidate() override;
    // Places the editor over a cell rectangle (grid client coordinates),
    // then BoundsChanged.
    void Move(const RECT& r);

protected:
    void CreateParams(TCreateParams& params) override;
    // Loads the grid's current cell: empties the text, takes the cell's
    // edit mask, then its edit text, then the length limit; the whole text
    // ends up selected.
    virtual void UpdateContents();
    // Sets the text's formatting rectangle after a move or resize.
    virtual void BoundsChanged();
    // Scales, then sets the formatting rectangle again.
    void ChangeScale(int M, int D) override;
    bool EditCanModify() override;
    // Up, Down, Page Up/Down, Escape and (with goTabs) Tab go to the grid;
    // Left/Home and Right/End too when the caret is at that end of the text.
    void KeyDown(WORD& Key, TShiftState Shift) override;
    // The grid's KeyPress first; then escape, tab and line breaks are
    // dropped without a sound.
    void KeyPress(Char& Key) override;
    // Passes the double-click on to the grid.
    void DblClick() override;
    // A left press soon after one on the grid becomes a double-click.
    void WndProc(TMessage& m) override;
    // Painting goes through PaintWindow, which lets the edit control paint.
    void WMPaint(TMessage& m) override;
    void WMGetDlgCode(TMessage& m) override;
    // The native edit control's proxy, named for the cell being edited, with
    // the button (when there is one) as its child.
    TAccessibleObject* CreateAccessible() override;

public:
    // The button an editor of a derived grid shows beside the text, as
    // assistive tools see it: its kind (esSimple: none), its rectangle in
    // client coordinates, whether it is down (pressed, or its list
    // dropped), and what a click on it does.
    virtual TEditStyle ButtonStyle() const { return esSimple; }
    virtual RECT ButtonRect() const { return RECT{0, 0, 0, 0}; }
    virtual bool ButtonDown() const { return false; }
    virtual void ButtonClick() {}

private:
    TCustomGrid* FGrid = nullptr;
    friend class TCustomGrid;
};

class TCustomGrid : public TCustomControl {
    VCL_CLASS_INFO
public:
    explicit TCustomGrid(TComponent* AOwner);
    ~TCustomGrid() override;

    // ---- settings
    int ColCount() const { return FModel.ColCount(); }
    void SetColCount(int v);
    int RowCount() const { return FModel.RowCount(); }
    void SetRowCount(int v);
    int FixedCols() const { return FModel.FixedCols(); }
    void SetFixedCols(int v);
    int FixedRows() const { return FModel.FixedRows(); }
    void SetFixedRows(int v);
    int DefaultColWidth() const { return FModel.DefaultColWidth(); }
    void SetDefaultColWidth(int v);
    int DefaultRowHeight() const { return FModel.DefaultRowHeight(); }
    void SetDefaultRowHeight(int v);
    int GridLineWidth() const { return FModel.GridLineWidth(); }
    void SetGridLineWidth(int v);
    TGridOptions Options() const { return FModel.Options(); }
    void SetOptions(TGridOptions v);
    int ColWidths(int col) const { return FModel.ColWidth(col); }
    void SetColWidths(int col, int w);
    int RowHeights(int row) const { return FModel.RowHeight(row); }
    void SetRowHeights(int row, int h);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor v);
    // Cell backgrounds and the string grid's text are drawn before DrawCell.
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool v);

    // ---- current cell, view, selection
    int Col() const { return FModel.Current().X; }
    void SetCol(int v);
    int Row() const { return FModel.Current().Y; }
    void SetRow(int v);
    int LeftCol() const { return FModel.LeftCol(); }
    void SetLeftCol(int v);
    int TopRow() const { return FModel.TopRow(); }
    void SetTopRow(int v);
    TGridRect Selection() const { return FModel.Selection(); }
    void SetSelection(const TGridRect& r);
    int VisibleColCount() const { return FModel.VisibleColCount(); }
    int VisibleRowCount() const { return FModel.VisibleRowCount(); }
    // The cell's rectangle in client coordinates, empty when not shown.
    RECT CellRect(int ACol, int ARow) const;
    TGridCoord MouseCoord(int X, int Y) const { return FModel.MouseCoord(X, Y); }
    void MouseToCell(int X, int Y, int& ACol, int& ARow) const;

    // ---- the editor
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool v);
    void ShowEditor();
    void HideEditor();
    TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }

    // The text a cell shows, as assistive tools read it; a grid whose
    // program draws the cells has none to tell.
    virtual String CellText(int ACol, int ARow) const {
        (void)ACol;
        (void)ARow;
        return String();
    }

    // ---- requests of assistive tools (MSAA's accSelect, UI Automation's
    // Select, SetFocus and SetValue); their handlers may free the grid.
    // Makes a cell current as a click on it would (the grid takes the
    // focus when `focus`; OnSelectCell may refuse), or, with `extend` and
    // goRangeSelect, moves the selection's far end to it as a Shift-click
    // would. True when the cell is then current (with `extend`: selected).
    bool AccessibleSelect(int ACol, int ARow, bool focus, bool extend);
    // Puts a text in a cell as a user would type it: the cell is made
    // current as a click makes it, the editor is opened on it (loaded:
    // OnGetEditMask, OnGetEditText, the length limit), takes the text
    // (fitted to its mask) and commits it once (SetEditText, so
    // OnSetEditText); an editor that was closed is closed again, as Enter
    // closes it. False when the cell cannot be edited (no goEditing, whole
    // rows selected, a fixed cell, a cell its load makes read-only), cannot
    // be made current, or the editor cannot open (the grid cannot take the
    // focus).
    bool AccessibleSetText(int ACol, int ARow, const String& Value);
    // Whether a tool may not set a cell's text: the grid does not edit it
    // (AccessibleSetText's first reasons), or the editor holding the cell
    // was loaded read-only (a derived editor's read-only style, a length
    // limit of -1). Cells the editor does not hold are not loaded to tell.
    bool AccessibleReadOnly(int ACol, int ARow) const;

protected:
    // ---- overridable operations of the editor protocol
    virtual TInplaceEdit* CreateEditor();
    virtual String GetEditMask(int ACol, int ARow);
    virtual String GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const String& Value);
    // The editor's length limit: 0 none, -1 the text may not change.
    virtual int GetEditLimit();
    // Set at every load: false only for a length limit of -1.
    virtual bool CanEditModify();
    virtual bool CanEditShow();
    // Whether the current cell may move to (ACol, ARow).
    virtual bool SelectCell(int ACol, int ARow);
    virtual void DrawCell(int ACol, int ARow, const RECT& ARect, TGridDrawState AState);
    virtual void TopLeftChanged();
    virtual void ColWidthsChanged();
    virtual void RowHeightsChanged();
    // After ColCount or RowCount changed.
    virtual void SizeChanged(int OldColCount, int OldRowCount);
    // Column widths and row heights scale with the control; grid lines keep
    // their width.
    void ChangeScale(int M, int D) override;

    // ---- painting and invalidation
    void Paint() override;
    void InvalidateCell(int ACol, int ARow);
    void InvalidateGrid();
    // The current cell's text changed from outside the editor (Cells): an
    // editor loaded with it is loaded again.
    void CellTextChanged(int ACol, int ARow);
    // A cell's text was set from outside the editor (Cells): assistive
    // tools are told that its value and name changed.
    void CellValueChanged(int ACol, int ARow);

    // ---- the inherited operations
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    void WMChar(TMessage& m) override;
    void WMCommand(TMessage& m) override;
    void WMEraseBkgnd(TMessage& m) override;
    void WMGetDlgCode(TMessage& m) override;
    void WMHScroll(TMessage& m) override;
    void WMVScroll(TMessage& m) override;
    void WMKillFocus(TMessage& m) override;
    void WMLButtonDown(TMessage& m) override;
    void WMMouseWheel(TMessage& m) override;
    void WMSetCursor(TMessage& m) override;
    void WMSetFocus(TMessage& m) override;
    void WMSize(TMessage& m) override;
    void WMCancelMode(TMessage& m) override;
    void CMCancelMode(TMessage& m) override;

    const TGridModel& Model() const { return FModel; }
    TGridState GridState() const { return FGridState; }
    // A table of rows of cells (vcl/GridAccessible.cpp).
    TAccessibleObject* CreateAccessible() override;
    // A DataGrid of cells (vcl/GridUia.cpp).
    TUiaElement* CreateUiaElement() override;

private:
    // Paint's four phases, in the order they paint, over what one paint
    // shows (defined in GridPaint.cpp).
    struct TPaintArea;
    void PaintCells(const TPaintArea& area);
    void PaintGridLines(const TPaintArea& area);
    void PaintBeyondCells(const TPaintArea& area);
    void PaintFocusRect(const TPaintArea& area);

    TGridModel FModel;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;
    TColor FFixedColor = clBtnFace;
    bool FDefaultDrawing = true;
    int FUpdatingScrollBars = 0;

    // Editor state.
    TInplaceEdit* FInplaceEdit = nullptr;
    bool FEditorMode = false;
    // The cell the editor holds; X < 0 while it holds none.
    TGridCoord FInplaceCell{-1, -1};
    int FLoadingEditor = 0;
    int FHidingEditor = 0;
    bool FCanEditModify = true;

    // Mouse state.
    TGridState FGridState = TGridState::gsNormal;
    TGridSizingHit FSizing;
    bool FEditOnMouseUp = false;
    // Time of the last left press on the grid (GetMessageTime), for the
    // editor's double-click test.
    LONG FClickTime = 0;
    bool FClickTimeValid = false;
    int FWheelDelta = 0;

    // Editor lifecycle.
    void UpdateEdit();
    void LoadEditor();
    // Commits the editor's text to the cell it was loaded with.
    void UpdateText();
    void HideEdit(bool commit);
    void PlaceEditor();
    bool EditorShowing() const;
    bool IsActiveControl() const;

    // Moves the current cell (SelectCell first) and the editor with it.
    void MoveCurrent(int col, int row, bool keepSelEnd);
    // Tells assistive tools of the new current cell: the focus moves to its
    // object while the grid has the focus; a focused editor, which now
    // edits that cell, is named again.
    void CurrentCellMoved();
    // Tell assistive tools (vcl/GridNotify.cpp) that the selection grew
    // or shrank around a current cell that stayed (the cells added and
    // removed, or, past a limit, that much changed), that the cells moved on
    // the screen (the view scrolled or the sizes changed: the current
    // cell's location), and that rows or columns came, went or changed kind
    // (the table's children were reordered).
    void SelectionChanged(const TGridRect& oldSel);
    void CellsMoved();
    void CellsReordered();
    // The grid's UI Automation element while clients listen, else null.
    TUiaElement* UiaListener();
    void ExtendSelection(int col, int row);
    // Calls after a model change: invalidates, keeps scroll bars, the editor
    // and TopLeftChanged up to date.
    void SelectionMoved(const TGridRect& oldSel, TGridCoord oldCurrent);
    void ViewChanged(int oldLeft, int oldTop);
    void StructureChanged(int oldCols, int oldRows);
    // After the cells' sizes or the client's changed: the scroll bars, the
    // editor's place, a repaint.
    void LayoutChanged();
    void UpdateScrollBars();
    void ScrollMessage(int bar, WORD code);
    void InvalidateRange(const TGridRect& r);

    friend class TInplaceEdit;
};

using TDrawCellEvent = TEvent<void(TObject* Sender, int ACol, int ARow, const RECT& Rect, TGridDrawState State)>;
using TSelectCellEvent = TEvent<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TGetEditEvent = TEvent<void(TObject* Sender, int ACol, int ARow, String& Value)>;
using TSetEditEvent = TEvent<void(TObject* Sender, int ACol, int ARow, const String& Value)>;

// A grid whose cells the program draws (OnDrawCell) and whose editor talks
// through events.
class TDrawGrid : public TCustomGrid {
    VCL_CLASS_INFO
public:
    explicit TDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}

    const TDrawCellEvent& OnDrawCell() const { return FOnDrawCell; }
    void SetOnDrawCell(TDrawCellEvent e) { FOnDrawCell = std::move(e); }
    const TSelectCellEvent& OnSelectCell() const { return FOnSelectCell; }
    void SetOnSelectCell(TSelectCellEvent e) { FOnSelectCell = std::move(e); }
    const TGetEditEvent& OnGetEditMask() const { return FOnGetEditMask; }
    void SetOnGetEditMask(TGetEditEvent e) { FOnGetEditMask = std::move(e); }
    const TGetEditEvent& OnGetEditText() const { return FOnGetEditText; }
    void SetOnGetEditText(TGetEditEvent e) { FOnGetEditText = std::move(e); }
    const TSetEditEvent& OnSetEditText() const { return FOnSetEditText; }
    void SetOnSetEditText(TSetEditEvent e) { FOnSetEditText = std::move(e); }
    const TNotifyEvent& OnTopLeftChanged() const { return FOnTopLeftChanged; }
    void SetOnTopLeftChanged(TNotifyEvent e) { FOnTopLeftChanged = std::move(e); }

protected:
    void DrawCell(int ACol, int ARow, const RECT& ARect, TGridDrawState AState) override;
    bool SelectCell(int ACol, int ARow) override;
    String GetEditMask(int ACol, int ARow) override;
    String GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const String& Value) override;
    void TopLeftChanged() override;

private:
    TDrawCellEvent FOnDrawCell;
    TSelectCellEvent FOnSelectCell;
    TGetEditEvent FOnGetEditMask;
    TGetEditEvent FOnGetEditText;
    TSetEditEvent FOnSetEditText;
    TNotifyEvent FOnTopLeftChanged;
};

// A grid of texts, each cell with an object reference it does not own.
// Only cells with a text or an object take memory.
class TStringGrid : public TDrawGrid {
    VCL_CLASS_INFO
public:
    explicit TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}

    // EInvalidGridOperation "Grid index out of range" outside the grid.
    String Cells(int ACol, int ARow) const;
    // Setting the current cell's text reloads an editor loaded with it.
    void SetCells(int ACol, int ARow, const String& Value);
    TObject* Objects(int ACol, int ARow) const;
    // The cell's text; empty outside the grid.
    String CellText(int ACol, int ARow) const override;
    void SetObjects(int ACol, int ARow, TObject* Value);
    int StoredCellCount() const { return static_cast<int>(FCells.size()); }

protected:
    // Writes the text kCellTextMargin in from the cell's top left corner,
    // then the inherited (OnDrawCell).
    void DrawCell(int ACol, int ARow, const RECT& ARect, TGridDrawState AState) override;
    // The cell's text, then OnGetEditText.
    String GetEditText(int ACol, int ARow) override;
    // Stores the text when it differs, without reloading the editor, then
    // OnSetEditText.
    void SetEditText(int ACol, int ARow, const String& Value) override;
    // Cells that no longer exist are dropped.
    void SizeChanged(int OldColCount, int OldRowCount) override;

private:
    struct TCellData {
        String Text;
        TObject* Object = nullptr;
    };
    std::unordered_map<uint64_t, TCellData> FCells;
    static uint64_t Key(int col, int row) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(col)) << 32) | static_cast<uint32_t>(row);
    }
    void CheckIndex(int col, int row) const;
    // Stores without reloading the editor; true when the text changed.
    bool StoreText(int col, int row, const String& v);
};
