// What the grid's MSAA objects (vcl/GridAccessible.cpp) and its UI
// Automation elements (vcl/GridUia.cpp) share.
//
// The child ids a grid's accessible object answers:
// rows are 1 .. RowCount, and each cell has an id of its own after them,
// which the grid's focus and selection events carry.
#pragma once

#include <windows.h>

#include "vcl/core/System.h"

class TCustomGrid;
struct TGridRect;

// 0 when the grid has more cells than ids.
LONG GridCellChildId(const TCustomGrid& grid, int col, int row);
bool GridCellOfChildId(const TCustomGrid& grid, LONG child, int& col, int& row);
// A column's title (its fixed row's text), or "Column N" counting the
// columns after the fixed ones from 1; a row's likewise ("Row N"), empty
// for a fixed row.
String GridColumnTitle(TCustomGrid& grid, int col);
String GridRowTitle(TCustomGrid& grid, int row);
// The cells the grid shows of a row, left to right (the fixed columns, then
// from LeftCol as far as the client area reaches), in client coordinates;
// empty when the row is not shown.
RECT GridRowRect(TCustomGrid& grid, int row);
// How many cells a rectangle of cells holds (0 for an empty one).
long long GridCellCount(const TGridRect& r);
