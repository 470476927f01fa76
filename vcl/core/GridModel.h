// The geometry and state of a grid, without windows: column widths and row
// heights, the fixed area, scrolling, the current cell and the selection,
// and where the navigation keys lead.
//
// TCustomGrid keeps one TGridModel. Input handling changes it; painting only
// reads it. Nothing here costs in proportion to the number of rows or
// columns: sizes are stored only where they differ from the default, and
// positions are computed from those overrides (O(log overrides)), so a grid
// of 100,000 rows costs what a grid of five does until sizes are set.
//
// Coordinates: cells are (column, row) counted from 0, fixed cells included.
// Pixel positions are client coordinates of the grid window. Every cell is
// followed by a grid line of GridLineWidth pixels (to its right for
// columns, below it for rows); a cell's extent is its size plus that line.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "vcl/core/SysUtils.h"

struct TGridCoord {
    int X = 0; // column
    int Y = 0; // row
    bool operator==(const TGridCoord&) const = default;
};

// An inclusive range of cells: columns Left..Right, rows Top..Bottom.
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TGridRect&) const = default;
    bool Contains(int col, int row) const { return col >= Left && col <= Right && row >= Top && row <= Bottom; }
};

// A pixel rectangle, right and bottom exclusive (as a Win32 RECT).
struct TCellBounds {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TCellBounds&) const = default;
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

enum TGridOption : uint32_t {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
};
using TGridOptions = uint32_t;
constexpr TGridOptions kDefaultGridOptions =
    goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;

// Raised for settings a grid cannot take (a fixed count not below the count).
class EInvalidGridOperation : public Exception {
    using Exception::Exception;
};

// The sizes along one axis: Count cells, each DefaultSize unless overridden.
class TGridAxis {
public:
    int Count() const { return FCount; }
    // Drops the overrides of cells that no longer exist.
    void SetCount(int count);
    int DefaultSize() const { return FDefault; }
    // Overrides equal to the new default are dropped (they no longer differ).
    void SetDefaultSize(int size);
    int LineWidth() const { return FLine; }
    void SetLineWidth(int width) { FLine = width < 0 ? 0 : width; }

    int Size(int index) const;
    // A size below 0 is taken as 0. Setting the default size removes the override.
    void SetSize(int index, int size);
    int Extent(int index) const { return Size(index) + FLine; }
    // Every size times M / D (a change of resolution); the line width stays.
    void Scale(int M, int D);
    int OverrideCount() const { return static_cast<int>(FSizes.size()); }

    // Sum of the extents of cells [0, index); index may be Count.
    int64_t Offset(int index) const;
    int64_t Span(int from, int to) const { return Offset(to) - Offset(from); }
    // The last cell whose offset is <= offset (Count when offset lies past
    // the end, -1 before the start).
    int IndexAt(int64_t offset) const;

private:
    int FCount = 0;
    int FDefault = 0;
    int FLine = 1;
    std::map<int, int> FSizes;
    // Prefix sums of (override - default), rebuilt lazily after a change:
    // FDeltaBefore[j] is the sum over the first j overrides.
    mutable std::vector<int> FKeys;
    mutable std::vector<int64_t> FDeltaBefore;
    mutable bool FDirty = false;
    void Rebuild() const;
};

enum class TGridNavKey { Up, Down, Left, Right, Home, End, PageUp, PageDown, Tab, BackTab };

// Where a navigation key leads: the cell, and the first scrollable row the
// view should show first (-1: only scroll as needed to show the cell).
struct TGridMove {
    TGridCoord Cell;
    int TopRow = -1;
    int LeftCol = -1;
};

struct TGridScrollInfo {
    int Max = 0;  // scroll positions 0..Max - Page + 1, i.e. 0..last top
    int Page = 1;
    int Pos = 0;
};

// A line in the fixed area that a drag can move to size a column or row.
struct TGridSizingHit {
    enum class Axis { None, Col, Row } Kind = Axis::None;
    int Index = -1;     // the column or row whose size the drag sets
    int CellStart = 0;  // its left or top edge in client coordinates
};

class TGridModel {
public:
    TGridModel();

    // ---- structure
    int ColCount() const { return FCols.Count(); }
    int RowCount() const { return FRows.Count(); }
    // Counts below 1 are taken as 1; fixed counts shrink to stay below them.
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedCols() const { return FFixedCols; }
    int FixedRows() const { return FFixedRows; }
    // EInvalidGridOperation unless 0 <= n < count. The view and the current
    // cell start again at the first scrollable cell.
    void SetFixedCols(int n);
    void SetFixedRows(int n);
    int DefaultColWidth() const { return FCols.DefaultSize(); }
    int DefaultRowHeight() const { return FRows.DefaultSize(); }
    void SetDefaultColWidth(int v) { FCols.SetDefaultSize(v); Clamp(); }
    void SetDefaultRowHeight(int v) { FRows.SetDefaultSize(v); Clamp(); }
    // Column widths and row heights, default and own, times M / D.
    void ScaleSizes(int M, int D) { FCols.Scale(M, D); FRows.Scale(M, D); Clamp(); }
    int GridLineWidth() const { return FCols.LineWidth(); }
    void SetGridLineWidth(int v);
    int ColWidth(int col) const { return FCols.Size(col); }
    int RowHeight(int row) const { return FRows.Size(row); }
    void SetColWidth(int col, int w);
    void SetRowHeight(int row, int h);
    TGridOptions Options() const { return FOptions; }
    bool Has(TGridOption o) const { return (FOptions & o) != 0; }
    void SetOptions(TGridOptions o);
    const TGridAxis& Cols() const { return FCols; }
    const TGridAxis& Rows() const { return FRows; }

    // ---- view
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientSize(int w, int h);
    int LeftCol() const { return FLeftCol; }
    int TopRow() const { return FTopRow; }
    // Clamped to FixedX..MaxX; true when the view moved.
    bool SetTopLeft(int leftCol, int topRow);
    int MaxLeftCol() const;
    int MaxTopRow() const;
    int FixedWidth() const { return static_cast<int>(FCols.Offset(FFixedCols)); }
    int FixedHeight() const { return static_cast<int>(FRows.Offset(FFixedRows)); }
    // Scrollable cells wholly shown from LeftCol / TopRow (0 when none fits).
    int VisibleColCount() const;
    int VisibleRowCount() const;
    // The last column / row at least partly shown (LeftCol - 1 when none).
    int LastVisibleCol() const;
    int LastVisibleRow() const;
    // Left edge of a column in client coordinates (scrolled columns left of
    // LeftCol give positions left of the fixed area); likewise rows.
    int64_t ColLeft(int col) const;
    int64_t RowTop(int row) const;
    // The cell's rectangle without its grid lines; empty when the cell is
    // scrolled out of view (a cell only partly shown gives its whole rect).
    TCellBounds CellRect(int col, int row) const;
    // The rectangle a range of cells covers on screen, clipped to what is
    // shown; empty when none of it is.
    TCellBounds RangeRect(const TGridRect& r) const;
    // The cell under a client point, (-1, -1) when there is none.
    TGridCoord MouseCoord(int x, int y) const;

    // ---- current cell and selection
    TGridCoord Current() const { return FCurrent; }
    // The end of the selection opposite the current cell.
    TGridCoord SelEnd() const { return FSelEnd; }
    // The cells between Current and SelEnd; with goRowSelect whole rows of
    // scrollable columns.
    TGridRect Selection() const;
    // Moves the current cell (clamped to the scrollable cells); the
    // selection collapses onto it unless keepSelEnd (range selection).
    void SetCurrent(int col, int row, bool keepSelEnd = false);
    // Moves the selection's far end, clamped; Current stays.
    void SetSelEnd(int col, int row);
    void SetSelection(const TGridRect& r);
    // Scrolls the least amount that shows the cell wholly (or, for a cell
    // larger than the view, its top-left corner). True when the view moved.
    bool ScrollInView(int col, int row);

    // ---- navigation
    // Where key leads from `from`; ctrl: Home/End go to the first/last row too.
    TGridMove Navigate(TGridNavKey key, bool ctrl, TGridCoord from) const;

    // ---- scroll bars
    // Which scroll bars the cells need in an area of fullW x fullH (client
    // size without any scroll bar), given the bars' thickness and which bars
    // are allowed.
    void ScrollBarsNeeded(int fullW, int fullH, int barW, int barH, bool allowH, bool allowV, bool& needH,
                          bool& needV) const;
    // Positions count scrollable rows (columns) from the first one.
    TGridScrollInfo VertScrollInfo() const;
    TGridScrollInfo HorzScrollInfo() const;

    // ---- sizing
    // The sizing line within `slop` pixels of (x, y) in the fixed area, as
    // goColSizing / goRowSizing allow.
    TGridSizingHit SizingLineAt(int x, int y, int slop) const;

private:
    TGridAxis FCols, FRows;
    int FFixedCols = 1, FFixedRows = 1;
    TGridOptions FOptions = kDefaultGridOptions;
    int FClientWidth = 0, FClientHeight = 0;
    int FLeftCol = 1, FTopRow = 1;
    TGridCoord FCurrent{1, 1}, FSelEnd{1, 1};

    // Keeps fixed counts, view and cells in range after a structural change.
    void Clamp();
    void Restart();
    TGridCoord ClampCell(int col, int row) const;
    // Last first-shown index such that the cells from it to the end fit
    // into `avail` pixels after the fixed area.
    static int MaxFirst(const TGridAxis& axis, int fixed, int avail);
    // First-shown index that shows cell `index` wholly, moving as little as
    // possible from `first`.
    static int FirstToShow(const TGridAxis& axis, int fixed, int avail, int first, int index);
    static int FullyShown(const TGridAxis& axis, int first, int avail);
    static int LastShown(const TGridAxis& axis, int first, int avail);
};
