// The grid's UI Automation elements (vcl/GridUia.cpp), as the grid's event
// code (vcl/GridNotify.cpp) reaches them.
//
// The tree follows the platform's list view: the grid is a DataGrid whose
// first child, when there are fixed rows, is a Header holding their cells
// (HeaderItem); after it come the other rows' cells, row by row: those of
// the fixed columns HeaderItems (the row headers), the others DataItems. The
// Grid and Table patterns count the cells outside the fixed rows and columns
// only, so a DataItem's GridItem row and column start at 0 after the fixed
// ones. Cells are made on request and name their grid position, not an
// object: one held after its row or column went answers
// UIA_E_ELEMENTNOTAVAILABLE.
#pragma once

#include "vcl/UiaCore.h"
#include "vcl/core/System.h"

class TCustomGrid;
class TUiaElement;

namespace gridUia {

// The root element of `grid` (a new reference).
TUiaElement* NewRoot(TCustomGrid* grid);
// Raise on the element of cell (col, row) of `root`'s grid.
void RaiseCellEvent(TUiaElement& root, int col, int row, EVENTID id);
void RaiseCellPropertyChanged(TUiaElement& root, int col, int row, PROPERTYID id, const VARIANT& oldValue,
                              const VARIANT& newValue);
// The cells changed as a whole (rows or columns came or went).
void RaiseChildrenInvalidated(TUiaElement& root);

} // namespace gridUia
