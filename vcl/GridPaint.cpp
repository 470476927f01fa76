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

void TCustomGrid::Paint() {
    TCanvas& canvas = Canvas();
    const HDC dc = canvas.Handle();
    RECT clip;
    if (GetClipBox(dc, &clip) == NULLREGION) return;
    const TGridModel& m = FModel;
    const int line = m.GridLineWidth();
    const int clientW = m.ClientWidth(), clientH = m.ClientHeight();
    const int fixedCols = m.FixedCols(), fixedRows = m.FixedRows();
    const TGridRect sel = m.Selection();
    const TGridCoord cur = m.Current();
    const bool focused = Focused();
    const bool rowSelect = m.Has(goRowSelect);
    const TColor textColor = Font().Color();

    const std::vector<int> cols = ShownIndices(std::min(fixedCols, ColCount()), LeftCol(), m.LastVisibleCol());
    const std::vector<int> rows = ShownIndices(std::min(fixedRows, RowCount()), TopRow(), m.LastVisibleRow());

    // ---- cells
    for (int r : rows) {
        const int top = static_cast<int>(m.RowTop(r));
        const int height = m.RowHeight(r);
        if (top >= clientH) break;
        if (top + height <= clip.top || top >= clip.bottom) continue;
        for (int c : cols) {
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
                DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
            }
        }
    }

    // ---- grid lines: one strip after each shown column and row. A strip
    // runs through the fixed area with the fixed setting and colour, and
    // through the other cells with theirs (for lines after fixed columns or
    // rows, the fixed ones again). A line the options turn off is filled
    // with the background it crosses.
    const HBRUSH fixedLine = CreateSolidBrush(kFixedLineColor);
    const HBRUSH normalLine = CreateSolidBrush(kLineColor);
    const HBRUSH fixedBack = CreateSolidBrush(ColorToRGB(FFixedColor));
    const HBRUSH normalBack = CreateSolidBrush(ColorToRGB(Color()));
    const int fixedW = m.FixedWidth(), fixedH = m.FixedHeight();
    const int lastCol = cols.empty() ? -1 : cols.back();
    const int lastRow = rows.empty() ? -1 : rows.back();
    const int cellsRight = lastCol < 0 ? 0 : std::min<int>(clientW, static_cast<int>(m.ColLeft(lastCol)) + m.ColWidth(lastCol) + line);
    const int cellsBottom = lastRow < 0 ? 0 : std::min<int>(clientH, static_cast<int>(m.RowTop(lastRow)) + m.RowHeight(lastRow) + line);
    auto strip = [&](int l, int t, int r, int b, bool isFixed, bool on) {
        if (r <= l || b <= t) return;
        RECT rc{l, t, r, b};
        FillRect(dc, &rc, on ? (isFixed ? fixedLine : normalLine) : (isFixed ? fixedBack : normalBack));
    };
    if (line > 0) {
        for (int c : cols) {
            const int x = static_cast<int>(m.ColLeft(c)) + m.ColWidth(c);
            if (x >= clientW) break;
            if (x + line <= clip.left || x >= clip.right) continue;
            const bool fixedCol = c < fixedCols;
            strip(x, 0, x + line, std::min(fixedH, cellsBottom), true, m.Has(goFixedVertLine));
            strip(x, fixedH, x + line, cellsBottom, fixedCol, m.Has(fixedCol ? goFixedVertLine : goVertLine));
        }
        for (int r : rows) {
            const int y = static_cast<int>(m.RowTop(r)) + m.RowHeight(r);
            if (y >= clientH) break;
            if (y + line <= clip.top || y >= clip.bottom) continue;
            const bool fixedRow = r < fixedRows;
            strip(0, y, std::min(fixedW, cellsRight), y + line, true, m.Has(goFixedHorzLine));
            strip(fixedW, y, cellsRight, y + line, fixedRow, m.Has(fixedRow ? goFixedHorzLine : goHorzLine));
        }
    }
    // ---- the client area beyond the last column and row
    {
        RECT right{cellsRight, 0, clientW, clientH};
        if (right.right > right.left) FillRect(dc, &right, normalBack);
        RECT below{0, cellsBottom, cellsRight, clientH};
        if (below.bottom > below.top) FillRect(dc, &below, normalBack);
    }
    DeleteObject(fixedLine);
    DeleteObject(normalLine);
    DeleteObject(fixedBack);
    DeleteObject(normalBack);

    // ---- focus rectangle on the current cell (row), unless the editor
    // covers it
    if (focused && !EditorShowing()) {
        RECT fr;
        if (rowSelect) {
            const TCellBounds b = m.RangeRect(TGridRect{fixedCols, cur.Y, ColCount() - 1, cur.Y});
            fr = RECT{b.Left, b.Top, b.Right, b.Bottom - line};
        } else {
            fr = CellRect(cur.X, cur.Y);
        }
        if (!IsRectEmpty(&fr)) {
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkColor(dc, RGB(255, 255, 255));
            DrawFocusRect(dc, &fr);
        }
    }
}

void TCustomGrid::DrawCell(int, int, const RECT&, TGridDrawState) {}
