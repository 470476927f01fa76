#include "vcl/core/GridModel.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// ------------------------------------------------------------------ axis

// The axis against a plain walk over every cell, with overrides at the ends,
// in a run and beyond the count.
TEST(GridAxis, OffsetsAndIndexAtAgreeWithAWalk) {
    TGridAxis axis;
    axis.SetCount(40);
    axis.SetDefaultSize(10);
    axis.SetLineWidth(2);
    const std::map<int, int> sizes{{0, 3}, {5, 0}, {6, 25}, {7, 1}, {20, 40}, {39, 7}};
    for (auto [i, s] : sizes) axis.SetSize(i, s);
    axis.SetSize(40, 99);  // out of range: ignored
    axis.SetSize(-1, 99);
    EXPECT_EQ(axis.OverrideCount(), 6);

    int64_t walk = 0;
    for (int i = 0; i <= axis.Count(); ++i) {
        ASSERT_EQ(axis.Offset(i), walk) << "cell " << i;
        if (i < axis.Count()) {
            const int size = sizes.count(i) ? sizes.at(i) : 10;
            ASSERT_EQ(axis.Size(i), size);
            // Every pixel of the cell and its line maps back to the cell.
            for (int p = 0; p < size + 2; ++p) ASSERT_EQ(axis.IndexAt(walk + p), i) << "pixel " << walk + p;
            walk += size + 2;
        }
    }
    EXPECT_EQ(axis.IndexAt(walk), axis.Count());
    EXPECT_EQ(axis.IndexAt(-1), -1);
}

TEST(GridAxis, OverridesFollowCountAndDefault) {
    TGridAxis axis;
    axis.SetCount(10);
    axis.SetDefaultSize(10);
    axis.SetSize(2, 30);
    axis.SetSize(8, 20);
    axis.SetSize(3, 10);  // the default: stored as nothing
    EXPECT_EQ(axis.OverrideCount(), 2);

    axis.SetCount(5);  // row 8 goes
    EXPECT_EQ(axis.OverrideCount(), 1);
    axis.SetCount(10);
    EXPECT_EQ(axis.Size(8), 10);

    axis.SetDefaultSize(30);  // row 2 no longer differs
    EXPECT_EQ(axis.OverrideCount(), 0);
    EXPECT_EQ(axis.Offset(10), 10 * 31);
}

// A change of resolution scales the default and every size of its own,
// keeps the line width, and going back gives the sizes they had.
TEST(GridAxis, ScalingScalesDefaultAndOwnSizesAndComesBack) {
    TGridAxis axis;
    axis.SetCount(6);
    axis.SetDefaultSize(16);
    axis.SetSize(1, 25);
    axis.SetSize(4, 7);
    axis.SetSize(5, 0);
    const struct {
        int M, D;
        int def, one, four;
    } steps[] = {
        {144, 96, 24, 38, 11}, // 37.5 and 10.5 round up, as MulDiv does
        {96, 144, 16, 25, 7},
        {120, 96, 20, 31, 9},
        {96, 120, 16, 25, 7},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.M) + "/" + std::to_string(step.D));
        axis.Scale(step.M, step.D);
        EXPECT_EQ(step.def, axis.DefaultSize());
        EXPECT_EQ(step.one, axis.Size(1));
        EXPECT_EQ(step.four, axis.Size(4));
        EXPECT_EQ(0, axis.Size(5)) << "a hidden cell stays hidden";
        EXPECT_EQ(step.def, axis.Size(0));
        EXPECT_EQ(1, axis.LineWidth());
        EXPECT_EQ(int64_t{step.def} * 3 + step.one + step.four + 6, axis.Offset(6));
    }
    // A size of its own that scales onto the default is no longer its own.
    axis.SetSize(2, 15);
    EXPECT_EQ(4, axis.OverrideCount());
    axis.Scale(96, 192); // 16 and 15 both give 8
    EXPECT_EQ(8, axis.DefaultSize());
    EXPECT_EQ(8, axis.Size(2));
    EXPECT_EQ(3, axis.OverrideCount());
}

TEST(GridAxis, HundredThousandRowsStoreNothing) {
    TGridAxis axis;
    axis.SetCount(100000);
    axis.SetDefaultSize(24);
    EXPECT_EQ(axis.OverrideCount(), 0);
    EXPECT_EQ(axis.Offset(100000), 100000LL * 25);
    EXPECT_EQ(axis.IndexAt(99999LL * 25 + 3), 99999);
    axis.SetSize(50000, 124);
    EXPECT_EQ(axis.Offset(50000), 50000LL * 25);
    EXPECT_EQ(axis.Offset(50001), 50001LL * 25 + 100);
    EXPECT_EQ(axis.IndexAt(50000LL * 25 + 110), 50000);
}

// ------------------------------------------------------------------ model

TEST(GridModel, DefaultsAndFixedCountChecks) {
    TGridModel m;
    EXPECT_EQ(m.ColCount(), 5);
    EXPECT_EQ(m.RowCount(), 5);
    EXPECT_EQ(m.FixedCols(), 1);
    EXPECT_EQ(m.FixedRows(), 1);
    EXPECT_EQ(m.DefaultColWidth(), 64);
    EXPECT_EQ(m.DefaultRowHeight(), 24);
    EXPECT_EQ(m.GridLineWidth(), 1);
    EXPECT_EQ(m.Options(), goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    EXPECT_EQ(m.Current(), (TGridCoord{1, 1}));

    EXPECT_THROW(m.SetFixedCols(5), EInvalidGridOperation);
    EXPECT_THROW(m.SetFixedRows(-1), EInvalidGridOperation);
    m.SetColCount(1);  // the fixed column would fill the grid: it goes
    EXPECT_EQ(m.FixedCols(), 0);
    EXPECT_EQ(m.Current().X, 0);

    m.SetColCount(9);
    m.SetRowCount(9);
    m.SetClientSize(100, 60);
    m.SetCurrent(5, 6);
    m.ScrollInView(5, 6);
    m.SetFixedRows(2);  // the view and the current cell start again
    EXPECT_EQ(m.Current(), (TGridCoord{0, 2}));
    EXPECT_EQ(m.Selection(), (TGridRect{0, 2, 0, 2}));
    EXPECT_EQ(m.LeftCol(), 0);
    EXPECT_EQ(m.TopRow(), 2);
}

// A 5x5 grid in a 200x100 client: columns at 0, 65, 130, 195; rows at 0,
// 25, 50, 75.
class SmallGrid : public testing::Test {
protected:
    void SetUp() override { m.SetClientSize(200, 100); }
    TGridModel m;
};

TEST_F(SmallGrid, CellRectsAndVisibleCounts) {
    EXPECT_EQ(m.CellRect(0, 0), (TCellBounds{0, 0, 64, 24}));
    EXPECT_EQ(m.CellRect(1, 1), (TCellBounds{65, 25, 129, 49}));
    EXPECT_EQ(m.CellRect(3, 3), (TCellBounds{195, 75, 259, 99}));  // partly shown: whole rect
    EXPECT_TRUE(m.CellRect(4, 1).IsEmpty());                        // starts beyond the client
    EXPECT_TRUE(m.CellRect(5, 1).IsEmpty());
    EXPECT_EQ(m.VisibleColCount(), 2);  // columns 1 and 2 end at 193, column 3 is cut
    EXPECT_EQ(m.VisibleRowCount(), 3);  // rows 1..3 end at 99
    EXPECT_EQ(m.LastVisibleCol(), 3);
    EXPECT_EQ(m.LastVisibleRow(), 3);

    m.SetTopLeft(9, 9);  // clamped to the last view that is still full
    EXPECT_EQ(m.LeftCol(), 3);
    EXPECT_EQ(m.TopRow(), 2);
    EXPECT_TRUE(m.CellRect(2, 1).IsEmpty());  // scrolled out
    EXPECT_EQ(m.CellRect(0, 2), (TCellBounds{0, 25, 64, 49}));
    EXPECT_EQ(m.CellRect(3, 2), (TCellBounds{65, 25, 129, 49}));
}

TEST_F(SmallGrid, MouseCoordMapsPixelsToCells) {
    struct Case {
        int x, y;
        TGridCoord cell;
    };
    const Case cases[] = {
        {0, 0, {0, 0}},     {63, 23, {0, 0}},  {64, 24, {0, 0}},  // the line belongs to the cell before it
        {65, 25, {1, 1}},   {199, 99, {3, 3}}, {200, 10, {-1, -1}}, {-1, 10, {-1, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(m.MouseCoord(c.x, c.y), c.cell) << c.x << "," << c.y;
    m.SetTopLeft(3, 2);
    EXPECT_EQ(m.MouseCoord(70, 30), (TGridCoord{3, 2}));
    EXPECT_EQ(m.MouseCoord(10, 30), (TGridCoord{0, 2}));
    EXPECT_EQ(m.MouseCoord(70, 10), (TGridCoord{3, 0}));
}

TEST_F(SmallGrid, SelectionFollowsCurrentAndSelEnd) {
    m.SetCurrent(2, 3);
    m.SetSelEnd(1, 1);
    EXPECT_EQ(m.Selection(), (TGridRect{1, 1, 2, 3}));
    m.SetCurrent(4, 4, /*keepSelEnd*/ true);
    EXPECT_EQ(m.Selection(), (TGridRect{1, 1, 4, 4}));
    m.SetCurrent(0, 0);  // clamped into the scrollable cells, selection collapses
    EXPECT_EQ(m.Current(), (TGridCoord{1, 1}));
    EXPECT_EQ(m.Selection(), (TGridRect{1, 1, 1, 1}));

    m.SetOptions(m.Options() | goRowSelect);
    m.SetCurrent(3, 2);
    EXPECT_EQ(m.Current(), (TGridCoord{1, 2}));
    EXPECT_EQ(m.Selection(), (TGridRect{1, 2, 4, 2}));
}

TEST_F(SmallGrid, RangeRectCoversShownPartsOnly) {
    EXPECT_EQ(m.RangeRect({1, 1, 2, 2}), (TCellBounds{65, 25, 195, 75}));
    EXPECT_EQ(m.RangeRect({0, 0, 4, 4}), (TCellBounds{0, 0, 200, 100}));
    m.SetTopLeft(3, 2);
    EXPECT_TRUE(m.RangeRect({1, 1, 2, 1}).IsEmpty());                    // scrolled out
    EXPECT_EQ(m.RangeRect({0, 1, 3, 3}), (TCellBounds{0, 25, 130, 75}));  // fixed col + col 3, rows 2..3
}

TEST_F(SmallGrid, ScrollInViewMovesTheLeastNeeded) {
    EXPECT_FALSE(m.ScrollInView(1, 3));
    EXPECT_TRUE(m.ScrollInView(4, 4));
    EXPECT_EQ(m.LeftCol(), 3);  // columns 3 and 4 fit
    EXPECT_EQ(m.TopRow(), 2);  // rows 2..4 fit below the fixed row
    EXPECT_TRUE(m.ScrollInView(2, 1));
    EXPECT_EQ(m.LeftCol(), 2);
    EXPECT_EQ(m.TopRow(), 1);
    EXPECT_EQ(m.MaxTopRow(), 2);
    EXPECT_EQ(m.MaxLeftCol(), 3);
}

TEST(GridModel, HundredThousandRowsScrollToTheEnd) {
    TGridModel m;
    m.SetRowCount(100000);
    m.SetColCount(20);
    m.SetClientSize(400, 301);  // fixed row 25 px, then 11 rows of 25 px (the last line may be cut)
    EXPECT_EQ(m.VisibleRowCount(), 11);
    EXPECT_EQ(m.MaxTopRow(), 100000 - 11);
    m.SetCurrent(19, 99999);
    EXPECT_TRUE(m.ScrollInView(19, 99999));
    EXPECT_EQ(m.TopRow(), 99989);
    const TCellBounds last = m.CellRect(19, 99999);
    EXPECT_FALSE(last.IsEmpty());
    EXPECT_LE(last.Bottom, m.ClientHeight());
    EXPECT_LE(last.Right, m.ClientWidth());

    const TGridScrollInfo v = m.VertScrollInfo();
    EXPECT_EQ(v.Pos, 99989 - 1);
    EXPECT_EQ(v.Max - v.Page + 1, v.Pos);  // the thumb is at the end of its range
    EXPECT_EQ(m.Cols().OverrideCount() + m.Rows().OverrideCount(), 0);
}

TEST(GridModel, NavigationKeys) {
    TGridModel m;
    m.SetColCount(6);
    m.SetRowCount(30);
    m.SetClientSize(300, 126);  // 4 scrollable rows wholly shown
    ASSERT_EQ(m.VisibleRowCount(), 4);
    struct Case {
        const char* what;
        TGridNavKey key;
        bool ctrl;
        TGridCoord from, to;
        int top;
    };
    using K = TGridNavKey;
    const Case cases[] = {
        {"up stops at first row", K::Up, false, {2, 1}, {2, 1}, -1},
        {"down", K::Down, false, {2, 1}, {2, 2}, -1},
        {"left stops at first col", K::Left, false, {1, 3}, {1, 3}, -1},
        {"right stops at last col", K::Right, false, {5, 3}, {5, 3}, -1},
        {"home: first col", K::Home, false, {4, 7}, {1, 7}, -1},
        {"end: last col", K::End, false, {2, 7}, {5, 7}, -1},
        {"ctrl+home: first cell", K::Home, true, {4, 7}, {1, 1}, -1},
        {"ctrl+end: last cell", K::End, true, {2, 7}, {5, 29}, -1},
        {"page down moves a page", K::PageDown, false, {2, 2}, {2, 6}, 5},
        {"page down stops at last row", K::PageDown, false, {2, 28}, {2, 29}, 5},
        {"page up stops at first row", K::PageUp, false, {2, 2}, {2, 1}, 1},
        {"tab: next col", K::Tab, false, {2, 2}, {3, 2}, -1},
        {"tab wraps to next row", K::Tab, false, {5, 2}, {1, 3}, -1},
        {"tab at last cell stays", K::Tab, false, {5, 29}, {5, 29}, -1},
        {"shift+tab wraps back", K::BackTab, false, {1, 3}, {5, 2}, -1},
        {"shift+tab at first cell stays", K::BackTab, false, {1, 1}, {1, 1}, -1},
    };
    for (const Case& c : cases) {
        const TGridMove mv = m.Navigate(c.key, c.ctrl, c.from);
        EXPECT_EQ(mv.Cell, c.to) << c.what;
        EXPECT_EQ(mv.TopRow, c.top) << c.what;
    }
}

TEST(GridModel, ScrollBarsAppearWhenCellsDoNotFit) {
    TGridModel m;  // 5x5: 325 x 125 pixels with all lines, 324 x 124 without the last
    struct Case {
        int w, h;
        bool needH, needV;
    };
    const Case cases[] = {
        {324, 124, false, false},
        {323, 124, true, true},   // the horizontal bar takes height: rows overflow too
        {323, 200, true, false},
        {324, 100, true, true},   // the vertical bar takes width
        {500, 100, false, true},
    };
    for (const Case& c : cases) {
        bool h = false, v = false;
        m.ScrollBarsNeeded(c.w, c.h, 17, 17, true, true, h, v);
        EXPECT_EQ(h, c.needH) << c.w << "x" << c.h;
        EXPECT_EQ(v, c.needV) << c.w << "x" << c.h;
    }
    bool h = true, v = true;
    m.ScrollBarsNeeded(10, 10, 17, 17, false, false, h, v);
    EXPECT_FALSE(h || v);
}

TEST(GridModel, SizingLinesOnlyInTheFixedArea) {
    TGridModel m;
    m.SetClientSize(400, 200);
    m.SetOptions(m.Options() | goColSizing | goRowSizing);
    using A = TGridSizingHit::Axis;
    struct Case {
        int x, y;
        A kind;
        int index, start;
    };
    const Case cases[] = {
        {64, 5, A::Col, 0, 0},     // on the line after column 0
        {129, 5, A::Col, 1, 65},   // on column 1's line
        {131, 5, A::Col, 1, 65},   // just inside column 2: still within reach of column 1's line
        {100, 5, A::None, -1, 0},  // inside a header cell
        {130, 40, A::None, -1, 0}, // below the fixed row
        {5, 49, A::Row, 1, 25},
        {40, 12, A::None, -1, 0},
    };
    for (const Case& c : cases) {
        const TGridSizingHit hit = m.SizingLineAt(c.x, c.y, 2);
        EXPECT_EQ(hit.Kind, c.kind) << c.x << "," << c.y;
        if (c.kind != A::None) {
            EXPECT_EQ(hit.Index, c.index) << c.x << "," << c.y;
            EXPECT_EQ(hit.CellStart, c.start) << c.x << "," << c.y;
        }
    }
    m.SetOptions(kDefaultGridOptions);
    EXPECT_EQ(m.SizingLineAt(64, 5, 2).Kind, A::None);
}

} // namespace
