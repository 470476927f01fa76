// TDrawGrid (the grid's operations as events) and TStringGrid (cells with
// texts and objects).
#include <algorithm>

#include "vcl/core/FormReader.h"
#include "vcl/Grids.h"

// Forwards the drawing, selection and editing hooks of a grid to event handlers, and adds a grid
// that stores a text and an object per cell. TStringGrid keeps its data in FCells, a sparse map in
// which a cell with neither text nor object has no entry. Program writes come in through SetCells
// and SetObjects, editor writes through SetEditText; both text paths share StoreText, whose result
// tells whether a notification or repaint is due. SizeChanged drops the entries that fall outside
// a smaller grid.
const TClassInfo TDrawGrid::StaticClass{
    u"TDrawGrid",
    &TCustomGrid::StaticClass,
    {
        {u"OnDrawCell", Prop<&TDrawGrid::SetOnDrawCell>},
        {u"OnSelectCell", Prop<&TDrawGrid::SetOnSelectCell>},
        {u"OnGetEditMask", Prop<&TDrawGrid::SetOnGetEditMask>},
        {u"OnGetEditText", Prop<&TDrawGrid::SetOnGetEditText>},
        {u"OnSetEditText", Prop<&TDrawGrid::SetOnSetEditText>},
        {u"OnTopLeftChanged", Prop<&TDrawGrid::SetOnTopLeftChanged>},
    },
    VclFactory<TDrawGrid>};

// The property list is empty because this class publishes nothing new; a lookup goes on to the
// TDrawGrid table, which holds the events.
const TClassInfo TStringGrid::StaticClass{u"TStringGrid", &TDrawGrid::StaticClass, {}, VclFactory<TStringGrid>};

// ---------------------------------------------------------------- TDrawGrid

void TDrawGrid::DrawCell(int ACol, int ARow, const RECT& ARect, TGridDrawState AState) {
    if (FOnDrawCell) FOnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TDrawGrid::SelectCell(int ACol, int ARow) {
    // Starts as true, so a grid without a handler lets the cell be selected; a handler vetoes by
    // clearing it.
    bool can = true;
    if (FOnSelectCell) FOnSelectCell(this, ACol, ARow, can);
    return can;
}

String TDrawGrid::GetEditMask(int ACol, int ARow) {
    String mask;
    if (FOnGetEditMask) FOnGetEditMask(this, ACol, ARow, mask);
    return mask;
}

String TDrawGrid::GetEditText(int ACol, int ARow) {
    String text;
    if (FOnGetEditText) FOnGetEditText(this, ACol, ARow, text);
    return text;
}

void TDrawGrid::SetEditText(int ACol, int ARow, const String& Value) {
    if (FOnSetEditText) FOnSetEditText(this, ACol, ARow, Value);
}

void TDrawGrid::TopLeftChanged() {
    // The inherited work comes first, so the handler runs after the base grid has dealt with the
    // scroll.
    TCustomGrid::TopLeftChanged();
    if (FOnTopLeftChanged) FOnTopLeftChanged(this);
}

// ---------------------------------------------------------------- TStringGrid

void TStringGrid::CheckIndex(int col, int row) const {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        throw EInvalidGridOperation(u"Grid index out of range");
}

// Throws on a bad index, where CellText answers an empty string: with 5 columns, Cells(5, 0)
// raises and CellText(5, 0) does not.
String TStringGrid::Cells(int ACol, int ARow) const {
    CheckIndex(ACol, ARow);
    auto it = FCells.find(Key(ACol, ARow));
    return it == FCells.end() ? String() : it->second.Text;
}

String TStringGrid::CellText(int ACol, int ARow) const {
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return String();
    auto it = FCells.find(Key(ACol, ARow));
    return it == FCells.end() ? String() : it->second.Text;
}

// Returns true only if the stored text changed. Does no index check, so callers run CheckIndex
// first.
bool TStringGrid::StoreText(int col, int row, const String& v) {
    auto it = FCells.find(Key(col, row));
    if (it == FCells.end()) {
        if (v.empty()) return false;
        FCells.emplace(Key(col, row), TCellData{v, nullptr});
        return true;
    }
    if (it->second.Text == v) return false;
    // An entry that still holds an object must stay when its text is emptied, or the object
    // pointer would be lost.
    if (v.empty() && !it->second.Object)
        FCells.erase(it);
    else
        it->second.Text = v;
    return true;
}

void TStringGrid::SetCells(int ACol, int ARow, const String& Value) {
    CheckIndex(ACol, ARow);
    // CellValueChanged runs for a real change only, CellTextChanged on every call, even when the
    // same text is set again.
    if (StoreText(ACol, ARow, Value)) CellValueChanged(ACol, ARow);
    CellTextChanged(ACol, ARow);
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
    CheckIndex(ACol, ARow);
    auto it = FCells.find(Key(ACol, ARow));
    return it == FCells.end() ? nullptr : it->second.Object;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* Value) {
    CheckIndex(ACol, ARow);
    auto it = FCells.find(Key(ACol, ARow));
    if (it == FCells.end()) {
        if (Value) FCells.emplace(Key(ACol, ARow), TCellData{String(), Value});
        return;
    }
    it->second.Object = Value;
    // With the object gone and no text left the entry has no content, so it is removed. The object
    // itself is not deleted here.
    if (!Value && it->second.Text.empty()) FCells.erase(it);
}

void TStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
    TDrawGrid::SizeChanged(OldColCount, OldRowCount);
    // Nothing can lie outside a grid that kept or grew both dimensions, so the scan is skipped.
    if (ColCount() >= OldColCount && RowCount() >= OldRowCount) return;
    const int cols = ColCount(), rows = RowCount();
    std::erase_if(FCells, [cols, rows](const auto& kv) {
        // The key holds the column in the upper 32 bits and the row in the lower 32. Going from
        // 5x3 to 4x6, key (4 << 32) | 0 gives column 4 and is erased, while column 3, row 2 stays.
        const int col = static_cast<int>(kv.first >> 32), row = static_cast<int>(kv.first & 0xFFFFFFFFu);
        return col >= cols || row >= rows;
    });
}

void TStringGrid::DrawCell(int ACol, int ARow, const RECT& ARect, TGridDrawState AState) {
    if (DefaultDrawing()) {
        auto it = FCells.find(Key(ACol, ARow));
        if (it != FCells.end() && !it->second.Text.empty()) {
            const int margin = ScaleFrom96(kCellTextMargin);
            Canvas().TextRect(ARect, ARect.left + margin, ARect.top + margin, it->second.Text);
        }
    }
    // The event fires after the text is drawn, so a handler paints over it; with DefaultDrawing
    // off the handler draws the text alone.
    TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

String TStringGrid::GetEditText(int ACol, int ARow) {
    String text = Cells(ACol, ARow);
    // Raised directly, since the inherited GetEditText would start from an empty string; here the
    // handler receives the stored text and may replace it for the editor without changing the
    // cell.
    if (OnGetEditText()) OnGetEditText()(this, ACol, ARow, text);
    return text;
}

// The editor keeps showing what was typed; the cell is repainted (under the
// editor) with the stored text.
void TStringGrid::SetEditText(int ACol, int ARow, const String& Value) {
    CheckIndex(ACol, ARow);
    if (StoreText(ACol, ARow, Value)) InvalidateCell(ACol, ARow);
    // The event is raised even when the text equals the stored one, and after storing, so a
    // handler reading Cells sees the new value.
    TDrawGrid::SetEditText(ACol, ARow, Value);
}
