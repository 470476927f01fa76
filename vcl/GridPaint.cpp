// TCustomGrid painting. Only the cells shown, and of those only the ones
// that meet the area being painted, are drawn; nothing here depends on the
// number of rows or columns. Paint reads the grid's state and changes none.
#include <algorithm>
#include <vector>

#include "vcl/Grids.h"

namespace {

// Lines between fixed cells are black, lines between the other cells light
// grey, as the eye expects of a sheet of cells below its headings.
constexpr COLORREF kFixedLineColor = RGB(0, 0, 0);
constexpr COLORREF kLineColor = RGB(192, 192, 192);

// The indices of an axis that are shown: the fixed ones, then the scrolled
// ones from `first` to `last`.
std::vector<int> ShownIndices(int fixed, int first, int last) {
    std::vector<int> v;
    for (int i = 0; i < fixed; ++i) v.push_back(i);
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

} // namespace

// What one paint shows: the device context and the part of the client it
// must cover, the columns and rows shown, and where the cells end.
struct TCustomGrid::TPaintArea {
    HDC DC = nullptr;
    RECT Clip{};
    std::vector<int> Cols, Rows;
    int CellsRight = 0, CellsBottom = 0;
};

void TCustomGrid::Paint() {
    TPaintArea area;
    area.DC = Canvas().Handle();
    if (GetClipBox(area.DC, &area.Clip) == NULLREGION) return;
    const TGridModel& m = FModel;
    const int line = m.GridLineWidth();
    area.Cols = ShownIndices(std::min(m.FixedCols(), ColCount()), LeftCol(), m.LastVisibleCol());
    area.Rows = ShownIndices(std::min(m.FixedRows(), RowCount()), TopRow(), m.LastVisibleRow());
    if (!area.Cols.empty()) {
        const int last = area.Cols.back();
        area.CellsRight = std::min<int>(m.ClientWidth(), static_cast<int>(m.ColLeft(last)) + m.ColWidth(last) + line);
    }
    if (!area.Rows.empty()) {
        const int last = area.Rows.back();
        area.CellsBottom = std::min<int>(m.ClientHeight(), static_cast<int>(m.RowTop(last)) + m.RowHeight(last) + line);
    }
    PaintCells(area);
    PaintGridLines(area);
    PaintBeyondCells(area);
    PaintFocusRect(area);
}

// Each shown cell that meets the clip: its background, DrawCell, and the
// raised edge of a fixed cell.
void TCustomGrid::PaintCells(const TPaintArea& area) {
    TCanvas& canvas = Canvas();
    const TGridModel& m = FModel;
    const int clientW = m.ClientWidth(), clientH = m.ClientHeight();
    const int fixedCols = m.FixedCols(), fixedRows = m.FixedRows();
    const TGridRect sel = m.Selection();
    const TGridCoord cur = m.Current();
    const bool focused = Focused();
    const bool rowSelect = m.Has(goRowSelect);
    const TColor textColor = Font().Color();
    const RECT& clip = area.Clip;
    // Cell text reads as the grid does; a right-to-left grid orders a cell
    // holding left-to-right and right-to-left runs from the right.
    canvas.SetTextFlags(UseRightToLeftReading() ? ETO_RTLREADING : 0);
    for (int r : area.Rows) {
        const int top = static_cast<int>(m.RowTop(r));
        const int height = m.RowHeight(r);
        if (top >= clientH) break;
        if (top + height <= clip.top || top >= clip.bottom) continue;
        for (int c : area.Cols) {
            const int left = static_cast<int>(m.ColLeft(c));
            const int width = m.ColWidth(c);
            if (left >= clientW) break;
            if (left + width <= clip.left || left >= clip.right) continue;
            const RECT rc{left, top, left + width, top + height};
            TGridDrawState state = 0;
            const bool fixed = c < fixedCols || r < fixedRows;
            if (fixed) {
                state |= gdFixed;
            } else {
                if (focused && r == cur.Y && (rowSelect || c == cur.X)) state |= gdFocused;
                // The focused cell shows its focus rectangle, not the
                // highlight, unless goDrawFocusSelected asks for both.
                if (sel.Contains(c, r) && (!(state & gdFocused) || rowSelect || m.Has(goDrawFocusSelected)))
                    state |= gdSelected;
            }
            canvas.Brush().SetStyle(TBrushStyle::bsSolid);
            if (FDefaultDrawing) {
                canvas.Brush().SetColor(fixed ? FFixedColor : (state & gdSelected) ? clHighlight : Color());
                canvas.Font().SetColor((state & gdSelected) ? clHighlightText : textColor);
                canvas.FillRect(rc);
            }
            DrawCell(c, r, rc, state);
            if (FDefaultDrawing && fixed && m.Has(goFixedVertLine) && m.Has(goFixedHorzLine)) {
                RECT edge = rc;
                DrawEdge(area.DC, &edge, BDR_RAISEDINNER, BF_RECT);
            }
        }
    }
}

// One strip after each shown column and row. A strip runs through the fixed
// area with the fixed setting and colour, and through the other cells with
// theirs (for lines after fixed columns or rows, the fixed ones again). A
// line the options turn off is filled with the background it crosses.
void TCustomGrid::PaintGridLines(const TPaintArea& area) {
    const TGridModel& m = FModel;
    const int line = m.GridLineWidth();
    if (line <= 0) return;
    const int clientW = m.ClientWidth(), clientH = m.ClientHeight();
    const int fixedCols = m.FixedCols(), fixedRows = m.FixedRows();
    const int fixedW = m.FixedWidth(), fixedH = m.FixedHeight();
    const RECT& clip = area.Clip;
    const HBRUSH fixedLine = CreateSolidBrush(kFixedLineColor);
    const HBRUSH normalLine = CreateSolidBrush(kLineColor);
    const HBRUSH fixedBack = CreateSolidBrush(ColorToRGB(FFixedColor));
    const HBRUSH normalBack = CreateSolidBrush(ColorToRGB(Color()));
    auto strip = [&](int l, int t, int r, int b, bool isFixed, bool on) {
        if (r <= l || b <= t) return;
        RECT rc{l, t, r, b};
        FillRect(area.DC, &rc, on ? (isFixed ? fixedLine : normalLine) : (isFixed ? fixedBack : normalBack));
    };
    for (int c : area.Cols) {
        const int x = static_cast<int>(m.ColLeft(c)) + m.ColWidth(c);
        if (x >= clientW) break;
        if (x + line <= clip.left || x >= clip.right) continue;
        const bool fixedCol = c < fixedCols;
        strip(x, 0, x + line, std::min(fixedH, area.CellsBottom), true, m.Has(goFixedVertLine));
        strip(x, fixedH, x + line, area.CellsBottom, fixedCol, m.Has(fixedCol ? goFixedVertLine : goVertLine));
    }
    for (int r : area.Rows) {
        const int y = static_cast<int>(m.RowTop(r)) + m.RowHeight(r);
        if (y >= clientH) break;
        if (y + line <= clip.top || y >= clip.bottom) continue;
        const bool fixedRow = r < fixedRows;
        strip(0, y, std::min(fixedW, area.CellsRight), y + line, true, m.Has(goFixedHorzLine));
        strip(fixedW, y, area.CellsRight, y + line, fixedRow, m.Has(fixedRow ? goFixedHorzLine : goHorzLine));
    }
    DeleteObject(fixedLine);
    DeleteObject(normalLine);
    DeleteObject(fixedBack);
    DeleteObject(normalBack);
}

// The client area right of the last column and below the last row.
void TCustomGrid::PaintBeyondCells(const TPaintArea& area) {
    const int clientW = FModel.ClientWidth(), clientH = FModel.ClientHeight();
    RECT right{area.CellsRight, 0, clientW, clientH};
    RECT below{0, area.CellsBottom, area.CellsRight, clientH};
    if (right.right <= right.left && below.bottom <= below.top) return;
    const HBRUSH back = CreateSolidBrush(ColorToRGB(Color()));
    if (right.right > right.left) FillRect(area.DC, &right, back);
    if (below.bottom > below.top) FillRect(area.DC, &below, back);
    DeleteObject(back);
}

// The focus rectangle on the current cell (row), unless the editor covers it.
void TCustomGrid::PaintFocusRect(const TPaintArea& area) {
    if (!Focused() || EditorShowing()) return;
    const TGridModel& m = FModel;
    const TGridCoord cur = m.Current();
    RECT fr;
    if (m.Has(goRowSelect)) {
        const TCellBounds b = m.RangeRect(TGridRect{m.FixedCols(), cur.Y, ColCount() - 1, cur.Y});
        fr = RECT{b.Left, b.Top, b.Right, b.Bottom - m.GridLineWidth()};
    } else {
        fr = CellRect(cur.X, cur.Y);
    }
    if (IsRectEmpty(&fr)) return;
    SetTextColor(area.DC, RGB(0, 0, 0));
    SetBkColor(area.DC, RGB(255, 255, 255));
    DrawFocusRect(area.DC, &fr);
}

void TCustomGrid::DrawCell(int, int, const RECT&, TGridDrawState) {}
