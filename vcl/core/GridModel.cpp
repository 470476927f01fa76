/*
 * Maps cell indexes to pixel positions and back along each axis of a grid, and keeps the view,
 * current cell and selection in range on top of that mapping. An axis holds its overridden sizes
 * in an ordered map and turns them into prefix sums when an offset is next asked for after a
 * change. Most other geometry, from hit tests to scroll limits, is a lookup or binary search over
 * those offsets. Structural setters in the model end by clamping the state, so queries can rely on
 * at least one scrollable cell per axis and a view that starts no earlier than the fixed cells.
 */
#include "vcl/core/GridModel.h"

#include <algorithm>
#include <iterator>

// ------------------------------------------------------------------ TGridAxis

void TGridAxis::SetCount(int count) {
    FCount = count < 0 ? 0 : count;
    // The map is ordered by index, so everything from the first key at or above the new count
    // belongs to removed cells. The prefix sums go stale only if something is erased, because the
    // count itself is not part of them.
    auto it = FSizes.lower_bound(FCount);
    if (it != FSizes.end()) {
        FSizes.erase(it, FSizes.end());
        FDirty = true;
    }
}

void TGridAxis::SetDefaultSize(int size) {
    FDefault = size < 0 ? 0 : size;
    std::erase_if(FSizes, [this](const auto& kv) { return kv.second == FDefault; });
    // The stored sums are differences from the default, so they change even when no override is
    // dropped.
    FDirty = true;
}

// Integer arithmetic without windows.h: rounds half away from zero, as the
// system's MulDiv does for the positive sizes here.
void TGridAxis::Scale(int M, int D) {
    if (D <= 0 || M <= 0) return;
    // The product is taken in 64 bits so that it cannot overflow an int; adding D / 2 does the
    // rounding. A size of 17 scaled by 3 / 2 gives (51 + 1) / 2 = 26.
    auto scale = [&](int v) { return static_cast<int>((int64_t{v} * M + D / 2) / D); };
    // The default goes first because the loop compares scaled overrides with the scaled default.
    // Rounding can make them meet: at 1 / 2, a default of 64 and an override of 63 both become 32,
    // and the override is dropped.
    FDefault = scale(FDefault);
    for (auto it = FSizes.begin(); it != FSizes.end();) {
        it->second = scale(it->second);
        it = it->second == FDefault ? FSizes.erase(it) : std::next(it);
    }
    FDirty = true;
}

int TGridAxis::Size(int index) const {
    auto it = FSizes.find(index);
    return it == FSizes.end() ? FDefault : it->second;
}

void TGridAxis::SetSize(int index, int size) {
    if (index < 0 || index >= FCount) return;
    if (size < 0) size = 0;
    // Keeping the map free of entries equal to the default is what ties the cost of lookups to the
    // number of cells that really differ.
    if (size == FDefault)
        FSizes.erase(index);
    else
        FSizes[index] = size;
    FDirty = true;
}

// Walks the map in index order, so FKeys comes out sorted for the binary search in Offset.
// FDeltaBefore starts with a 0 and so has one entry more than FKeys, which makes the position
// after the last key valid too.
void TGridAxis::Rebuild() const {
    FKeys.clear();
    FDeltaBefore.assign(1, 0);
    for (const auto& [index, size] : FSizes) {
        FKeys.push_back(index);
        FDeltaBefore.push_back(FDeltaBefore.back() + (size - FDefault));
    }
    FDirty = false;
}

int64_t TGridAxis::Offset(int index) const {
    if (FDirty) Rebuild();
    if (index <= 0) return 0;
    if (index > FCount) index = FCount;
    // The number of overrides strictly before index selects the prefix sum. With a default of 64,
    // a line of 1 and column 2 set to 100, Offset(3) is 3 * 65 + 36 = 231. The line width enters
    // only here, so changing it does not make the sums stale.
    const size_t before = static_cast<size_t>(std::lower_bound(FKeys.begin(), FKeys.end(), index) - FKeys.begin());
    return static_cast<int64_t>(index) * (FDefault + FLine) + FDeltaBefore[before];
}

int TGridAxis::IndexAt(int64_t offset) const {
    if (offset < 0) return -1;
    // Offset() never decreases, so the answer is the last index in
    // [0, Count] whose offset is <= offset.
    int lo = 0, hi = FCount;
    while (lo < hi) {
        // The midpoint rounds up because the branch below sets lo to mid; rounding down would loop
        // forever once hi is lo + 1.
        const int mid = lo + (hi - lo + 1) / 2;
        if (Offset(mid) <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// ------------------------------------------------------------------ TGridModel

TGridModel::TGridModel() {
    FCols.SetCount(5);
    FRows.SetCount(5);
    // Setting the default size also marks the axis dirty, so the prefix sums get built before the
    // first offset is read from them.
    FCols.SetDefaultSize(64);
    FRows.SetDefaultSize(24);
}

void TGridModel::SetColCount(int n) {
    if (n < 1) n = 1;
    FCols.SetCount(n);
    // At least one scrollable cell must remain, since ClampCell needs a lower bound no greater
    // than its upper one. This has to happen before Clamp, which uses the fixed count.
    if (FFixedCols >= n) FFixedCols = n - 1;
    Clamp();
}

void TGridModel::SetRowCount(int n) {
    if (n < 1) n = 1;
    FRows.SetCount(n);
    if (FFixedRows >= n) FFixedRows = n - 1;
    Clamp();
}

void TGridModel::SetFixedCols(int n) {
    // The check precedes any change, so a rejected count leaves the model as it was.
    if (n < 0 || n >= ColCount())
        throw EInvalidGridOperation(u"Fixed column count must be less than column count");
    FFixedCols = n;
    Restart();
}

void TGridModel::SetFixedRows(int n) {
    if (n < 0 || n >= RowCount()) throw EInvalidGridOperation(u"Fixed row count must be less than row count");
    FFixedRows = n;
    Restart();
}

// Resets both axes even when only one fixed count changed, and collapses the selection onto the
// first scrollable cell.
void TGridModel::Restart() {
    FLeftCol = FFixedCols;
    FTopRow = FFixedRows;
    FCurrent = FSelEnd = {FFixedCols, FFixedRows};
    Clamp();
}

void TGridModel::SetGridLineWidth(int v) {
    FCols.SetLineWidth(v);
    FRows.SetLineWidth(v);
    Clamp();
}

void TGridModel::SetColWidth(int col, int w) {
    FCols.SetSize(col, w);
    Clamp();
}

void TGridModel::SetRowHeight(int row, int h) {
    FRows.SetSize(row, h);
    Clamp();
}

void TGridModel::SetOptions(TGridOptions o) {
    FOptions = o;
    Clamp();
}

void TGridModel::SetClientSize(int w, int h) {
    FClientWidth = w < 0 ? 0 : w;
    FClientHeight = h < 0 ? 0 : h;
    Clamp();
}

TGridCoord TGridModel::ClampCell(int col, int row) const {
    return {std::clamp(col, FFixedCols, ColCount() - 1), std::clamp(row, FFixedRows, RowCount() - 1)};
}

void TGridModel::Clamp() {
    // The scroll limits depend on the counts, sizes, fixed cells and client size but not on the
    // current view, so the view can be clamped directly against them.
    FLeftCol = std::clamp(FLeftCol, FFixedCols, MaxLeftCol());
    FTopRow = std::clamp(FTopRow, FFixedRows, MaxTopRow());
    FCurrent = ClampCell(FCurrent.X, FCurrent.Y);
    FSelEnd = ClampCell(FSelEnd.X, FSelEnd.Y);
    // Only the current cell is pinned to the first scrollable column; FSelEnd keeps its own
    // column, and Selection widens the result to whole rows.
    if (Has(goRowSelect)) FCurrent.X = FFixedCols;
}

// A cell counts as wholly shown when it fits without its trailing grid line;
// adding the line width to the room lets every test below compare extents.
int TGridModel::MaxFirst(const TGridAxis& axis, int fixed, int avail) {
    // With 10 rows of 24 pixels, a line of 1, one fixed row and 100 pixels available, room is 101;
    // four rows take 100, so the answer is 6. If not even the last cell fits, or avail is
    // negative, the search ends on the last index, so that cell can still be scrolled to.
    const int64_t room = static_cast<int64_t>(avail) + axis.LineWidth();
    const int last = axis.Count() - 1;
    if (last < fixed) return fixed;
    // Span(f, Count) shrinks as f grows: find the smallest f that fits.
    int lo = fixed, hi = last;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (axis.Span(mid, axis.Count()) <= room)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int TGridModel::FirstToShow(const TGridAxis& axis, int fixed, int avail, int first, int index) {
    // A cell before the view becomes the first one shown, which is the shortest move back.
    if (index < first) return std::max(index, fixed);
    const int64_t room = static_cast<int64_t>(avail) + axis.LineWidth();
    if (axis.Span(first, index + 1) <= room) return first;
    // Finds the smallest start from which the cells up to index still fit. With extents of 25 and
    // 100 pixels available, showing row 6 from a view starting at 1 gives 3. A cell too large for
    // the view ends the search at index itself.
    int lo = first, hi = index;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (axis.Span(mid, index + 1) <= room)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

int TGridModel::FullyShown(const TGridAxis& axis, int first, int avail) {
    if (avail <= 0 || first >= axis.Count()) return 0;
    const int64_t room = static_cast<int64_t>(avail) + axis.LineWidth();
    // The last cell's grid line may fall outside: 99 pixels hold four rows of 24 with three lines
    // between them. IndexAt stops at Count, so empty space after the last cell adds nothing.
    return axis.IndexAt(axis.Offset(first) + room) - first;
}

int TGridModel::LastShown(const TGridAxis& axis, int first, int avail) {
    if (avail <= 0 || first >= axis.Count()) return first - 1;
    // Looks up the last visible pixel, hence the - 1. The minimum is for views that extend past
    // the end, where IndexAt returns Count.
    return std::min(axis.IndexAt(axis.Offset(first) + avail - 1), axis.Count() - 1);
}

int TGridModel::MaxLeftCol() const { return MaxFirst(FCols, FFixedCols, FClientWidth - FixedWidth()); }
int TGridModel::MaxTopRow() const { return MaxFirst(FRows, FFixedRows, FClientHeight - FixedHeight()); }
int TGridModel::VisibleColCount() const { return FullyShown(FCols, FLeftCol, FClientWidth - FixedWidth()); }
int TGridModel::VisibleRowCount() const { return FullyShown(FRows, FTopRow, FClientHeight - FixedHeight()); }
int TGridModel::LastVisibleCol() const { return LastShown(FCols, FLeftCol, FClientWidth - FixedWidth()); }
int TGridModel::LastVisibleRow() const { return LastShown(FRows, FTopRow, FClientHeight - FixedHeight()); }

bool TGridModel::SetTopLeft(int leftCol, int topRow) {
    const int l = std::clamp(leftCol, FFixedCols, MaxLeftCol());
    const int t = std::clamp(topRow, FFixedRows, MaxTopRow());
    // Compares after clamping, so a request beyond the limit reports no movement when the view is
    // already there.
    if (l == FLeftCol && t == FTopRow) return false;
    FLeftCol = l;
    FTopRow = t;
    return true;
}

int64_t TGridModel::ColLeft(int col) const {
    if (col < FFixedCols) return FCols.Offset(col);
    // With columns of 64, a line of 1, one fixed column and LeftCol 3, column 4 starts at 65 + 260
    // - 195 = 130. Column 2 would start at 0, underneath the fixed column, which is why CellRect
    // rejects scrolled-out cells before using this.
    return FixedWidth() + FCols.Offset(col) - FCols.Offset(FLeftCol);
}

int64_t TGridModel::RowTop(int row) const {
    if (row < FFixedRows) return FRows.Offset(row);
    return FixedHeight() + FRows.Offset(row) - FRows.Offset(FTopRow);
}

namespace {
// Limits values to half the int range, so the difference between two results, such as a width,
// still fits in an int.
int ToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }
} // namespace

TCellBounds TGridModel::CellRect(int col, int row) const {
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {};
    if ((col >= FFixedCols && col < FLeftCol) || (row >= FFixedRows && row < FTopRow)) return {};
    const int64_t left = ColLeft(col), top = RowTop(row);
    if (left >= FClientWidth || top >= FClientHeight) return {};
    return {ToInt(left), ToInt(top), ToInt(left + FCols.Size(col)), ToInt(top + FRows.Size(row))};
}

namespace {
// The pixels [lo, hi) that cells from..to of an axis cover on screen, lines
// included, clipped to [0, len).
void AxisInterval(const TGridAxis& axis, int fixed, int first, int from, int to, int len, int64_t& lo,
                  int64_t& hi) {
    // These start values form an empty interval, which stays empty through the clipping below if
    // neither part contributes.
    lo = INT64_MAX;
    hi = INT64_MIN;
    if (from < fixed) {
        lo = axis.Offset(from);
        hi = axis.Offset(std::min(to, fixed - 1) + 1);
    }
    // Skips cells scrolled out behind the fixed area. If the range covers both parts, the scrolled
    // part begins exactly where the fixed part ends, so one interval describes both without a gap.
    const int s = std::max({from, first, fixed});
    if (s <= to) {
        // The shift from axis offsets to screen positions. With extents of 65, one fixed column
        // and first at 3 it is 65 - 195 = -130, so columns 0 to 4 cover pixels 0 to 195: columns
        // 0, 3 and 4.
        const int64_t base = axis.Offset(fixed) - axis.Offset(first);
        lo = std::min(lo, base + axis.Offset(s));
        hi = std::max(hi, base + axis.Offset(to + 1));
    }
    lo = std::max<int64_t>(lo, 0);
    hi = std::min<int64_t>(hi, len);
}
} // namespace

TCellBounds TGridModel::RangeRect(const TGridRect& r) const {
    int64_t l, rt, t, b;
    AxisInterval(FCols, FFixedCols, FLeftCol, std::max(r.Left, 0), std::min(r.Right, ColCount() - 1),
                 FClientWidth, l, rt);
    AxisInterval(FRows, FFixedRows, FTopRow, std::max(r.Top, 0), std::min(r.Bottom, RowCount() - 1),
                 FClientHeight, t, b);
    if (rt <= l || b <= t) return {};
    return {ToInt(l), ToInt(t), ToInt(rt), ToInt(b)};
}

TGridCoord TGridModel::MouseCoord(int x, int y) const {
    if (x < 0 || y < 0 || x >= FClientWidth || y >= FClientHeight) return {-1, -1};
    const int fw = FixedWidth(), fh = FixedHeight();
    // Past the fixed area the point is converted back to an axis offset before the search. A point
    // on a grid line belongs to the cell before it, and one past the last cell yields Count, which
    // the range check below turns into no cell.
    const int col = x < fw ? FCols.IndexAt(x) : FCols.IndexAt(FCols.Offset(FLeftCol) + (x - fw));
    const int row = y < fh ? FRows.IndexAt(y) : FRows.IndexAt(FRows.Offset(FTopRow) + (y - fh));
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) return {-1, -1};
    return {col, row};
}

TGridRect TGridModel::Selection() const {
    TGridRect r{std::min(FCurrent.X, FSelEnd.X), std::min(FCurrent.Y, FSelEnd.Y), std::max(FCurrent.X, FSelEnd.X),
                std::max(FCurrent.Y, FSelEnd.Y)};
    if (Has(goRowSelect)) {
        r.Left = FFixedCols;
        r.Right = ColCount() - 1;
    }
    return r;
}

void TGridModel::SetCurrent(int col, int row, bool keepSelEnd) {
    FCurrent = ClampCell(col, row);
    if (Has(goRowSelect)) FCurrent.X = FFixedCols;
    if (!keepSelEnd) FSelEnd = FCurrent;
}

void TGridModel::SetSelEnd(int col, int row) { FSelEnd = ClampCell(col, row); }

void TGridModel::SetSelection(const TGridRect& r) {
    // Must come first: SetCurrent collapses the selection, and would overwrite a far end set
    // earlier.
    SetCurrent(r.Left, r.Top);
    SetSelEnd(r.Right, r.Bottom);
}

bool TGridModel::ScrollInView(int col, int row) {
    int left = FLeftCol, top = FTopRow;
    // With whole rows selected the current column is pinned to the first scrollable one, so
    // following it would undo any horizontal scrolling. Fixed and out-of-range cells leave their
    // axis where it is.
    if (col >= FFixedCols && col < ColCount() && !Has(goRowSelect))
        left = FirstToShow(FCols, FFixedCols, FClientWidth - FixedWidth(), FLeftCol, col);
    if (row >= FFixedRows && row < RowCount())
        top = FirstToShow(FRows, FFixedRows, FClientHeight - FixedHeight(), FTopRow, row);
    return SetTopLeft(left, top);
}

// Computes the destination without changing the model. The cases may step outside the grid,
// because the clamp after the switch brings the cell back.
TGridMove TGridModel::Navigate(TGridNavKey key, bool ctrl, TGridCoord from) const {
    const int firstCol = FFixedCols, lastCol = ColCount() - 1;
    const int firstRow = FFixedRows, lastRow = RowCount() - 1;
    const bool rowSelect = Has(goRowSelect);
    TGridMove m{from, -1, -1};
    TGridCoord& c = m.Cell;
    switch (key) {
    case TGridNavKey::Up: c.Y = from.Y - 1; break;
    case TGridNavKey::Down: c.Y = from.Y + 1; break;
    case TGridNavKey::Left:
        // Whole rows are selected: the arrows scroll the columns instead.
        if (rowSelect)
            m.LeftCol = FLeftCol - 1;
        else
            c.X = from.X - 1;
        break;
    case TGridNavKey::Right:
        if (rowSelect)
            m.LeftCol = FLeftCol + 1;
        else
            c.X = from.X + 1;
        break;
    case TGridNavKey::Home:
        if (ctrl || rowSelect) c.Y = firstRow;
        c.X = firstCol;
        break;
    case TGridNavKey::End:
        if (ctrl || rowSelect) c.Y = lastRow;
        c.X = lastCol;
        break;
    case TGridNavKey::PageUp:
    case TGridNavKey::PageDown: {
        // The view moves by a page and the cell keeps its place in it.
        const int page = std::max(1, VisibleRowCount());
        const int dir = key == TGridNavKey::PageDown ? 1 : -1;
        c.Y = from.Y + dir * page;
        // Cell and view move by the same amount: with a page of 4, row 3 under top row 1 leads to
        // row 7 under top row 5. Near the ends each is clamped separately, so the cell can still
        // reach the first or last row.
        m.TopRow = std::clamp(FTopRow + dir * page, firstRow, MaxTopRow());
        break;
    }
    case TGridNavKey::Tab:
        if (rowSelect || from.X >= lastCol) {
            // On the last cell Tab stays put instead of wrapping to the top.
            if (from.Y >= lastRow) return {from, -1, -1};
            c = {firstCol, from.Y + 1};
        } else {
            c.X = from.X + 1;
        }
        break;
    case TGridNavKey::BackTab:
        if (rowSelect || from.X <= firstCol) {
            if (from.Y <= firstRow) return {from, -1, -1};
            c = {lastCol, from.Y - 1};
        } else {
            c.X = from.X - 1;
        }
        break;
    }
    c = ClampCell(c.X, c.Y);
    // Undoes the column chosen by End or BackTab, which set the last one regardless of row
    // selection.
    if (rowSelect) c.X = firstCol;
    return m;
}

void TGridModel::ScrollBarsNeeded(int fullW, int fullH, int barW, int barH, bool allowH, bool allowV, bool& needH,
                                  bool& needV) const {
    // The cells overflow when the furthest scroll position lies beyond the first. With a single
    // scrollable cell the two coincide, so it never asks for a bar, however large it is.
    auto colsOverflow = [this](int w) { return MaxFirst(FCols, FFixedCols, w - FixedWidth()) > FFixedCols; };
    auto rowsOverflow = [this](int h) { return MaxFirst(FRows, FFixedRows, h - FixedHeight()) > FFixedRows; };
    needV = allowV && rowsOverflow(fullH);
    needH = allowH && colsOverflow(fullW - (needV ? barW : 0));
    // A horizontal bar takes height, which may make the rows overflow too.
    if (needH && !needV) needV = allowV && rowsOverflow(fullH - barH);
}

TGridScrollInfo TGridModel::VertScrollInfo() const {
    TGridScrollInfo s;
    s.Page = std::max(1, VisibleRowCount());
    // Makes Max - Page + 1 equal the last scroll position. With MaxTopRow 6, one fixed row and a
    // page of 4, Max is 8 and positions run from 0 to 5. The page cancels out, so uneven row
    // heights do not shift the end.
    s.Max = MaxTopRow() - FFixedRows + s.Page - 1;
    s.Pos = FTopRow - FFixedRows;
    return s;
}

TGridScrollInfo TGridModel::HorzScrollInfo() const {
    TGridScrollInfo s;
    s.Page = std::max(1, VisibleColCount());
    s.Max = MaxLeftCol() - FFixedCols + s.Page - 1;
    s.Pos = FLeftCol - FFixedCols;
    return s;
}

TGridSizingHit TGridModel::SizingLineAt(int x, int y, int slop) const {
    // The line at the end of the shown cell under p, or at the end of the
    // shown cell before it (p past the last cell probes the last one).
    auto probe = [slop](const TGridAxis& axis, int fixed, int first, int p, auto edgeOf) -> TGridSizingHit {
        const int fixedLen = static_cast<int>(axis.Offset(fixed));
        int i = p < fixedLen ? axis.IndexAt(p) : axis.IndexAt(axis.Offset(first) + (p - fixedLen));
        i = std::clamp(i, 0, axis.Count() - 1);
        // The cell shown before i: across the fixed boundary the scrolled-out
        // cells are skipped.
        const int prev = (i == first && first > fixed) ? fixed - 1 : i - 1;
        const int64_t start = edgeOf(i);
        const int64_t end = start + axis.Size(i);
        // The cell's own end line is tried before its neighbour's, so it wins when a narrow cell
        // puts both within reach.
        if (p >= end - slop && p <= end + axis.LineWidth() + slop) return {TGridSizingHit::Axis::Col, i, int(start)};
        if (prev >= 0 && p <= start + slop) {
            const int64_t prevStart = edgeOf(prev);
            return {TGridSizingHit::Axis::Col, prev, int(prevStart)};
        }
        return {};
    };
    // Column lines respond only within the fixed rows, and row lines only within the fixed
    // columns. In the corner where both apply, columns are tried first and rows only if no column
    // line is hit.
    if (Has(goColSizing) && y >= 0 && y < FixedHeight() && x >= 0 && x < FClientWidth) {
        TGridSizingHit h = probe(FCols, FFixedCols, FLeftCol, x, [this](int c) { return ColLeft(c); });
        if (h.Kind != TGridSizingHit::Axis::None) return h;
    }
    if (Has(goRowSizing) && x >= 0 && x < FixedWidth() && y >= 0 && y < FClientHeight) {
        TGridSizingHit h = probe(FRows, FFixedRows, FTopRow, y, [this](int r) { return RowTop(r); });
        if (h.Kind != TGridSizingHit::Axis::None) {
            // The shared probe labels its hits as columns, so a row hit is relabelled here.
            h.Kind = TGridSizingHit::Axis::Row;
            return h;
        }
    }
    return {};
}
