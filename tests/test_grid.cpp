// The grid as a control on real windows: painting, keyboard and mouse
// navigation, selection, scrolling and sizing, and a grid of 100,000 rows.
#include "tests/test_grid_fixture.h"

namespace {

using namespace gridtest;

COLORREF Sys(int index) { return GetSysColor(index); }

// Whether some pixel of the rectangle has the colour of the text.
bool HasTextPixel(HWND wnd, RECT r, COLORREF text) {
    // GetPixel reads what the window shows now, so a pending paint has to be carried out before
    // the scan. A pixel counts only if it equals the colour exactly; the loops stop at the first
    // hit, and a miss reads the whole rectangle.
    UpdateWindow(wnd);
    HDC dc = GetDC(wnd);
    bool found = false;
    for (int y = r.top; y < r.bottom && !found; ++y)
        for (int x = r.left; x < r.right && !found; ++x) found = GetPixel(dc, x, y) == text;
    ReleaseDC(wnd, dc);
    return found;
}

using GridView = GridForm;

TEST_F(GridView, StartsWithItsDefaults) {
    EXPECT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->DefaultColWidth(), 64);
    EXPECT_EQ(grid->DefaultRowHeight(), 24);
    EXPECT_EQ(grid->GridLineWidth(), 1);
    EXPECT_EQ(grid->Options(), goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);
    // Columns count from 0 and at least one has to stay unfixed: of 5 columns, 5 fixed ones would
    // leave none, and column 5 is one past the last, so both calls throw.
    EXPECT_THROW(grid->SetFixedCols(5), EInvalidGridOperation);
    EXPECT_THROW(grid->Cells(5, 0), EInvalidGridOperation);
}

TEST_F(GridView, ReadsItsSettingsFromAFormResource) {
    form->InitializeFormFromText(uR"(object Form: TForm
  object Stored: TStringGrid
    Left = 0
    Top = 0
    Width = 460
    Height = 105
    ColCount = 7
    FixedCols = 0
    DefaultRowHeight = 16
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goEditing, goAlwaysShowEditor]
    TabOrder = 0
  end
end)");
    auto* stored = dynamic_cast<TStringGrid*>(form->FindComponent(u"Stored"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->ColCount(), 7);
    // RowCount, FixedRows and DefaultColWidth are not in the text above, so they keep their
    // defaults of 5, 1 and 64.
    EXPECT_EQ(stored->RowCount(), 5);
    EXPECT_EQ(stored->FixedCols(), 0);
    EXPECT_EQ(stored->FixedRows(), 1);
    EXPECT_EQ(stored->DefaultRowHeight(), 16);
    EXPECT_EQ(stored->DefaultColWidth(), 64);
    EXPECT_EQ(stored->Options(), kDefaultGridOptions | goEditing | goAlwaysShowEditor);
    // Without a fixed column the current cell starts in column 0, while the one fixed row still
    // puts it in row 1.
    EXPECT_EQ(stored->Col(), 0);
    EXPECT_EQ(stored->Row(), 1);
}

TEST_F(GridView, PaintsFixedCellsLinesSelectionAndText) {
    grid->SetCells(1, 2, u"XXXX");
    Show();
    HWND w = GridWnd();
    struct Case {
        const char* what;
        int x, y;
        COLORREF color;
    };
    // The points follow from the default sizes: column n starts at n * 65 (64 wide plus a 1-pixel
    // line) and row n at n * 25. So x 129 is the line after column 1 (65 + 64), y 49 the line
    // after row 1 (25 + 24), and (160, 62) lies in cell (2, 2). The 5 columns end at 325, short of
    // x 360.
    const Case before[] = {
        {"fixed cell", 20, 12, Sys(COLOR_BTNFACE)},
        {"line after a fixed column", 64, 37, RGB(0, 0, 0)},
        {"line between cells", 129, 37, RGB(192, 192, 192)},
        {"line between rows", 160, 49, RGB(192, 192, 192)},
        {"a cell", 160, 62, Sys(COLOR_WINDOW)},
        {"the focused current cell: no highlight", 100, 37, Sys(COLOR_WINDOW)},
        {"beyond the last column", 360, 100, Sys(COLOR_WINDOW)},
    };
    for (const Case& c : before) EXPECT_EQ(ReadPixel(w, c.x, c.y), c.color) << c.what;
    // Cell (1, 2) starts at (65, 50), which puts its text at (67, 52).
    EXPECT_TRUE(HasTextPixel(w, RECT{67, 52, 110, 66}, Sys(COLOR_WINDOWTEXT))) << "Cells text at Left+2, Top+2";

    // The rectangle is left, top, right, bottom in cells: columns 1 to 2, rows 1 to 3. Point (160,
    // 87) is in cell (2, 3), the corner opposite the current cell (1, 1).
    grid->SetSelection(TGridRect{1, 1, 2, 3});
    EXPECT_EQ(ReadPixel(w, 160, 87), Sys(COLOR_HIGHLIGHT)) << "a selected cell";
    EXPECT_EQ(ReadPixel(w, 100, 37), Sys(COLOR_WINDOW)) << "the current cell keeps its focus rectangle";
    grid->SetOptions(grid->Options() | goDrawFocusSelected);
    EXPECT_EQ(ReadPixel(w, 100, 37), Sys(COLOR_HIGHLIGHT)) << "goDrawFocusSelected highlights it too";
    grid->SetOptions(grid->Options() & ~(goVertLine | goFixedVertLine));
    // Turning the lines off keeps their pixel in the layout: x 129 still falls between columns 1
    // and 2 and shows the window colour, although the selection covers both sides of it.
    EXPECT_EQ(ReadPixel(w, 129, 62), Sys(COLOR_WINDOW)) << "no vertical lines";
    EXPECT_EQ(ReadPixel(w, 64, 62), Sys(COLOR_BTNFACE)) << "no fixed vertical lines";
    SaveClientImage(w, L"grid_paint");
}

TEST_F(GridView, KeysMoveTheCurrentCellAndKeepItInView) {
    grid->SetColCount(8);
    grid->SetRowCount(30);
    grid->SetOptions(grid->Options() | goTabs);
    Show();
    // How many rows fit depends on the window, so the count is read after Show and the expected
    // rows are derived from it.
    const int page = grid->VisibleRowCount();
    struct Case {
        WORD key;
        unsigned mods;
        int col, row;
    };
    // Each key starts from the cell where the one before it ended, so the order of the table
    // matters. Ctrl+End goes to the last cell (7, 29) of the 8 by 30 grid. Home and the final Left
    // stop at column 1, because column 0 is fixed. Page Up from row 1 + 2 * page gives 1 + page,
    // and Up then gives page.
    const Case cases[] = {
        {VK_RIGHT, Mod::None, 2, 1},  {VK_DOWN, Mod::None, 2, 2},       {VK_END, Mod::None, 7, 2},
        {VK_HOME, Mod::None, 1, 2},   {VK_END, Mod::Ctrl, 7, 29},       {VK_HOME, Mod::Ctrl, 1, 1},
        {VK_NEXT, Mod::None, 1, 1 + page}, {VK_NEXT, Mod::None, 1, 1 + 2 * page}, {VK_PRIOR, Mod::None, 1, 1 + page},
        {VK_UP, Mod::None, 1, page},  {VK_TAB, Mod::None, 2, page},     {VK_TAB, Mod::Shift, 1, page},
        {VK_LEFT, Mod::None, 1, page},
    };
    for (const Case& c : cases) {
        PressKey(GridWnd(), c.key, c.mods);
        EXPECT_EQ(grid->Col(), c.col) << "key " << c.key;
        EXPECT_EQ(grid->Row(), c.row) << "key " << c.key;
        // The rows in view run from TopRow up to, but not including, TopRow + VisibleRowCount; the
        // columns work the same way.
        EXPECT_GE(grid->Row(), grid->TopRow()) << "key " << c.key;
        EXPECT_LT(grid->Row(), grid->TopRow() + grid->VisibleRowCount()) << "key " << c.key;
        EXPECT_GE(grid->Col(), grid->LeftCol()) << "key " << c.key;
        EXPECT_LT(grid->Col(), grid->LeftCol() + grid->VisibleColCount()) << "key " << c.key;
        EXPECT_EQ(GetFocus(), GridWnd()) << "key " << c.key;
    }
    grid->SetCol(2);
    grid->SetRow(2);
    PressKey(GridWnd(), VK_DOWN, Mod::Shift);
    PressKey(GridWnd(), VK_RIGHT, Mod::Shift);
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 3, 3})) << "Shift extends the selection";
    // The current cell is the anchor of the range and stays put; only the opposite corner went to
    // (3, 3).
    EXPECT_EQ(grid->Col(), 2);

    // The handler answers through its bool reference. Right from column 2 asks for column 3, so
    // the move is dropped.
    grid->SetOnSelectCell([](TObject*, int col, int, bool& can) { can = col != 3; });
    PressKey(GridWnd(), VK_RIGHT);
    EXPECT_EQ(grid->Col(), 2) << "SelectCell refused column 3";
}

TEST_F(GridView, TheMouseSelectsCellsAndRanges) {
    Show();
    Click(2, 2);
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 2);
    Click(0, 3);
    EXPECT_EQ(grid->Row(), 2) << "a fixed cell selects nothing";
    Click(3, 4, Mod::Shift);
    EXPECT_EQ(grid->Selection(), (TGridRect{2, 2, 3, 4}));
    EXPECT_EQ(grid->Col(), 2);

    POINT from = Center(1, 1), to = Center(3, 3);
    MouseDownAt(GridWnd(), from.x, from.y);
    MouseMoveTo(GridWnd(), to.x, to.y);
    MouseUpAt(GridWnd(), to.x, to.y);
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 1, 3, 3})) << "a drag selects a range";
    EXPECT_EQ(grid->Col(), 1);

    grid->SetOptions(grid->Options() | goRowSelect);
    Click(3, 2);
    EXPECT_EQ(grid->Selection(), (TGridRect{1, 2, 4, 2})) << "goRowSelect: the whole row";

    // The wheel step travels as a signed 16-bit value in the high word; a negative one moves down,
    // here from row 2 to row 3. The message is posted, so the queue has to be pumped before the
    // check.
    PostMessageW(GridWnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    PumpUntilIdle();
    EXPECT_EQ(grid->Row(), 3) << "the wheel moves the current row";
}

TEST_F(GridView, ScrollBarMessagesMoveTheViewNotTheCell) {
    grid->SetRowCount(30);
    grid->SetColCount(12);
    int topLeftChanges = 0;
    grid->SetOnTopLeftChanged([&](TObject*) { ++topLeftChanges; });
    Show();
    const LONG_PTR style = GetWindowLongPtrW(GridWnd(), GWL_STYLE);
    ASSERT_TRUE(style & WS_VSCROLL);
    ASSERT_TRUE(style & WS_HSCROLL);
    const int page = grid->VisibleRowCount();
    // The greatest top row is the one that puts the last row, 29, at the bottom of a full page.
    const int maxTop = 30 - page;
    struct Case {
        UINT msg;
        WORD code;
        int left, top;
    };
    // The steps build on each other. The second SB_LINEDOWN comes when the view is already at its
    // end and must change nothing. SB_LINEDOWN and SB_LINEUP share their values with SB_LINERIGHT
    // and SB_LINELEFT, so they serve the horizontal bar too.
    const Case cases[] = {
        {WM_VSCROLL, SB_LINEDOWN, 1, 2}, {WM_VSCROLL, SB_PAGEDOWN, 1, 2 + page}, {WM_VSCROLL, SB_BOTTOM, 1, maxTop},
        {WM_VSCROLL, SB_LINEDOWN, 1, maxTop}, {WM_VSCROLL, SB_PAGEUP, 1, maxTop - page}, {WM_VSCROLL, SB_TOP, 1, 1},
        {WM_HSCROLL, SB_LINEDOWN, 2, 1}, {WM_HSCROLL, SB_LINEUP, 1, 1},
    };
    for (const Case& c : cases) {
        SendMessageW(GridWnd(), c.msg, MAKEWPARAM(c.code, 0), 0);
        EXPECT_EQ(grid->LeftCol(), c.left) << c.msg << "/" << c.code;
        EXPECT_EQ(grid->TopRow(), c.top) << c.msg << "/" << c.code;
        SCROLLINFO si{sizeof si, SIF_ALL};
        GetScrollInfo(GridWnd(), SB_VERT, &si);
        // The fixed row does not scroll, so position 0 stands for top row 1.
        EXPECT_EQ(si.nPos, grid->TopRow() - 1) << c.msg << "/" << c.code;
    }
    // Eight messages, of which the one at the bottom moves nothing and raises no event.
    EXPECT_EQ(topLeftChanges, 7);
    EXPECT_EQ(grid->Row(), 1);
}

TEST_F(GridView, DraggingALineInTheFixedAreaSizesAColumnOrARow) {
    Show();
    auto drag = [this](int x0, int y0, int x1, int y1) {
        MouseDownAt(GridWnd(), x0, y0);
        MouseMoveTo(GridWnd(), x1, y1);
        MouseUpAt(GridWnd(), x1, y1);
    };
    drag(64, 10, 90, 10);
    EXPECT_EQ(grid->ColWidths(0), 64) << "without goColSizing nothing sizes";
    grid->SetOptions(grid->Options() | goColSizing | goRowSizing);
    // Column 1 starts at 65, so dragging its line from 129 to 160 makes it 160 - 65 = 95 wide. The
    // row drag works alike: 70 - 25 = 45. Both presses lie in the fixed cells, at y 10 and x 10.
    drag(129, 10, 160, 10);
    EXPECT_EQ(grid->ColWidths(1), 95);
    drag(10, 49, 10, 70);
    EXPECT_EQ(grid->RowHeights(1), 45);
    EXPECT_EQ(grid->RowHeights(2), 24);
    RECT r = grid->CellRect(2, 2);
    EXPECT_EQ(r.left, 65 + 95 + 1);
    EXPECT_EQ(r.top, 25 + 45 + 1);
}

TEST_F(GridView, AHundredThousandRowsScrollToTheEndAndPaintOnlyWhatShows) {
    grid->SetColCount(20);
    grid->SetRowCount(100000);
    grid->SetCells(19, 99999, u"last");
    int drawn = 0;
    grid->SetOnDrawCell([&](TObject*, int, int, const RECT&, TGridDrawState) { ++drawn; });
    Show();
    PressKey(GridWnd(), VK_END, Mod::Ctrl);
    EXPECT_EQ(grid->Row(), 99999);
    EXPECT_EQ(grid->Col(), 19);
    EXPECT_EQ(grid->TopRow(), 100000 - grid->VisibleRowCount());
    EXPECT_EQ(grid->LeftCol(), 20 - grid->VisibleColCount());

    SCROLLINFO si{sizeof si, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(GridWnd(), SB_VERT, &si));
    EXPECT_EQ(si.nPos, grid->TopRow() - 1);
    // A scroll bar's greatest position is nMax - nPage + 1, so this holds only if the range and
    // page size agree with the rows that fit.
    EXPECT_EQ(si.nPos, si.nMax - static_cast<int>(si.nPage) + 1) << "the thumb at the end";

    RECT last = grid->CellRect(19, 99999);
    RECT client;
    GetClientRect(GridWnd(), &client);
    EXPECT_LE(last.bottom, client.bottom);
    EXPECT_LE(last.right, client.right);
    EXPECT_TRUE(HasTextPixel(GridWnd(), RECT{last.left + 2, last.top + 2, last.right, last.bottom},
                             Sys(COLOR_WINDOWTEXT)))
        << "the last row is painted with its text";

    drawn = 0;
    InvalidateRect(GridWnd(), nullptr, FALSE);
    UpdateWindow(GridWnd());
    EXPECT_GT(drawn, 0);
    // The allowance of 2 each way leaves room for the fixed column and row and for a partly
    // visible one at the edge.
    EXPECT_LE(drawn, (grid->VisibleColCount() + 2) * (grid->VisibleRowCount() + 2)) << "only the cells shown";
    // Only the one text that was set takes up storage, not the 2,000,000 cells of the grid.
    EXPECT_EQ(grid->StoredCellCount(), 1);
    SaveClientImage(GridWnd(), L"grid_100000_end");
}

} // namespace
