// The grid's own cell editor on real windows: its button's layout, drawing,
// mouse tracking and clicks, the cursor over it, the change report, the
// read-only flag, and a failing edit-style handler.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeltraGrid/VeltraGrid.h"
#include "tests/VeltraGridFixture.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"

using namespace veltratest;

namespace {

class VeltraGridEditor : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        // Rows as high as the editor of the button's drawing example.
        grid->SetDefaultRowHeight(24);
        grid->OnDblClick = [this](TObject*) { Log.push_back("grid dblclick"); };
        Style[1] = esEllipsis;
        Style[2] = esPickList;
    }
    // The edit control's formatting rectangle, without the margins the
    // control adds inside the rectangle it was given.
    RECT TextRect() const {
        RECT r{};
        SendMessageW(EditWnd(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        const LRESULT margins = SendMessageW(EditWnd(), EM_GETMARGINS, 0, 0);
        r.left -= LOWORD(margins);
        r.right += HIWORD(margins);
        return r;
    }
    // Sends WM_SETCURSOR as the system does with the pointer at (x, y).
    HCURSOR CursorAt(int x, int y) {
        POINT p{x, y};
        ClientToScreen(EditWnd(), &p);
        SetCursorPos(p.x, p.y);
        SetCursor(nullptr);
        SendMessageW(EditWnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(EditWnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    }
};

TEST_F(VeltraGridEditor, TheTextRectangleLeavesRoomForTheButtonOnItsSide) {
    struct Case {
        const char* what;
        int col;
        bool rightToLeft;
        int left, right; // with W the editor's width and B the button's: -1 W-2, -2 W-2-B, -3 B
    } cases[] = {
        {"esSimple", 0, false, 2, -1},
        {"esEllipsis", 1, false, 2, -2},
        {"esPickList", 2, false, 2, -2},
        {"esSimple right to left", 0, true, 2, -1},
        {"esEllipsis right to left", 1, true, -3, -1},
        {"esPickList right to left", 2, true, -3, -1},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid->SetBiDiMode(c.rightToLeft ? TBiDiMode::bdRightToLeft : TBiDiMode::bdLeftToRight);
        Go(c.col, 2);
        Go(c.col, 1);
        const int w = Editor()->Width(), b = Editor()->ButtonWidth();
        auto x = [&](int v) { return v == -1 ? w - 2 : v == -2 ? w - 2 - b : v == -3 ? b : v; };
        const RECT r = TextRect();
        EXPECT_EQ(x(c.left), r.left);
        EXPECT_EQ(2, r.top);
        EXPECT_EQ(x(c.right), r.right);
    }
}

TEST_F(VeltraGridEditor, AClickFiresOnReleaseOverTheButtonOnly) {
    Show();
    Go(1, 1);
    const RECT b = ButtonRect();
    const int x = (b.left + b.right) / 2, y = (b.top + b.bottom) / 2, out = b.left - 20;
    struct Step {
        char action; // d down, m move, u up
        int x;
        bool pressed; // drawn pressed afterwards
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int clicks;
    } cases[] = {
        {"press and release on it", {{'d', x, true}, {'m', x + 1, true}, {'u', x, false}}, 1},
        {"dragged out", {{'d', x, true}, {'m', out, false}, {'u', out, false}}, 0},
        {"dragged out and back", {{'d', x, true}, {'m', out, false}, {'m', x, true}, {'u', x, false}}, 1},
        {"pressed beside it, released on it", {{'d', out, false}, {'m', x, false}, {'u', x, false}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log.clear();
        for (const Step& s : c.steps) {
            if (s.action == 'd') MouseDownAt(EditWnd(), s.x, y);
            if (s.action == 'm') MouseMoveTo(EditWnd(), s.x, y);
            if (s.action == 'u') MouseUpAt(EditWnd(), s.x, y);
            EXPECT_EQ(s.pressed, Editor()->ButtonPressed()) << s.action << " at " << s.x;
        }
        EXPECT_EQ(c.clicks, Count("click"));
        EXPECT_FALSE(Editor()->MouseCapture());
    }
    // A button on the left in a right-to-left grid.
    grid->SetBiDiMode(TBiDiMode::bdRightToLeft);
    Go(1, 2);
    Log.clear();
    ClickAt(EditWnd(), Editor()->Width() - 3, y);
    EXPECT_EQ(0, Count("click")) << "the right edge holds text";
    ClickAt(EditWnd(), 3, y);
    EXPECT_EQ(1, Count("click"));
}

TEST_F(VeltraGridEditor, RightAndMiddlePressesNeitherTrackNorFire) {
    Show();
    Go(1, 1);
    const POINT p = ButtonCentre();
    for (MouseButton button : {MouseButton::Right, MouseButton::Middle}) {
        MouseDownAt(EditWnd(), p.x, p.y, button);
        EXPECT_FALSE(Editor()->ButtonPressed());
        MouseUpAt(EditWnd(), p.x, p.y, button);
    }
    Go(0, 1);
    ClickAt(EditWnd(), Editor()->Width() - 2, p.y); // esSimple: no button at all
    EXPECT_FALSE(Editor()->ButtonPressed());
    EXPECT_EQ(0, Count("click"));
}

TEST_F(VeltraGridEditor, DoubleClicksFireOnceOnTheButtonAndOnTheText) {
    grid->SetCells(1, 1, u"some text");
    Show();
    Go(1, 1);
    const POINT p = ButtonCentre();
    Log.clear();
    DoubleClickAt(EditWnd(), p.x, p.y);
    EXPECT_EQ((std::vector<std::string>{"click"}), Log) << "the first release fires, the second click is dropped";

    Log.clear();
    DoubleClickAt(EditWnd(), 10, p.y);
    EXPECT_EQ((std::vector<std::string>{"click", "grid dblclick"}), Log) << "on the text: then the grid's";

    Go(0, 1);
    Log.clear();
    DoubleClickAt(EditWnd(), 10, p.y);
    EXPECT_EQ((std::vector<std::string>{"grid dblclick"}), Log) << "a plain cell";
}

// The three dots, read from the window: S = B div 8 squares, centred one
// pixel up and left of the button's middle, 2S apart; one pixel right and
// down while pressed. With B = 16 or 17 (Wine) in a 24-pixel editor the
// dots lie 11 pixels down, at 3, 7 and 11 from the button's left edge.
TEST_F(VeltraGridEditor, TheEllipsisDotsAreDrawnWhereTheButtonsSizeSays) {
    Show();
    Go(1, 1);
    ASSERT_EQ(24, Editor()->Height());
    const RECT b = ButtonRect();
    const int bw = Editor()->ButtonWidth();
    const int s = bw / 8 > 0 ? bw / 8 : 1;
    const int cx = bw / 2 - 1, cy = Editor()->Height() / 2 - 1;
    if (bw == 16 || bw == 17) {
        ASSERT_EQ(2, s);
        ASSERT_EQ(7, cx);
        ASSERT_EQ(11, cy);
    }
    auto black = [&](int x, int y) { return ReadPixel(EditWnd(), b.left + x, y) == RGB(0, 0, 0); };
    for (int d : {0, 1}) {
        SCOPED_TRACE(d ? "pressed" : "up");
        if (d) MouseDownAt(EditWnd(), b.left + 2, 3);
        ASSERT_EQ(d == 1, Editor()->ButtonPressed());
        for (int dot : {cx - 2 * s, cx, cx + 2 * s}) {
            for (int i = 0; i < s; ++i)
                for (int j = 0; j < s; ++j)
                    EXPECT_TRUE(black(dot + d + i, cy + d + j)) << "dot at " << dot << " +" << i << "," << j;
            EXPECT_FALSE(black(dot + d - 1, cy + d)) << "left of the dot at " << dot;
            EXPECT_FALSE(black(dot + d, cy + d - 1)) << "above the dot at " << dot;
        }
        if (d) MouseUpAt(EditWnd(), b.left + 2, 3);
    }
    SaveClientImage(EditWnd(), L"veltragrid-ellipsis-editor");
}

// Dragging across the button repaints only the button, without erasing,
// and only when its pressed state changes.
TEST_F(VeltraGridEditor, DraggingAcrossTheButtonInvalidatesOnlyItsChangesOfState) {
    Show();
    Go(1, 1); // an empty cell: the edit control has no selection to repaint
    const RECT b = ButtonRect();
    const int y = (b.top + b.bottom) / 2;
    MouseDownAt(EditWnd(), b.left + 1, y);
    Editor()->PaintRects.clear();
    Editor()->Erases = 0;
    const struct {
        int x;
        int paints; // so far
    } path[] = {{b.left + 3, 0}, {b.right - 1, 0}, {b.right + 5, 1}, {b.right + 30, 1}, {b.left - 8, 1},
                {b.left - 1, 1}, {b.left, 2},      {b.left + 4, 2},  {b.right - 2, 2}};
    for (const auto& step : path) {
        MouseMoveTo(EditWnd(), step.x, y);
        EXPECT_EQ(step.paints, static_cast<int>(Editor()->PaintRects.size())) << "at x " << step.x;
    }
    MouseUpAt(EditWnd(), b.right - 2, y);
    ASSERT_EQ(3u, Editor()->PaintRects.size()) << "the release draws it up";
    for (const RECT& r : Editor()->PaintRects) EXPECT_EQ(RectText(b), RectText(r));
    EXPECT_EQ(0, Editor()->Erases);
}

TEST_F(VeltraGridEditor, TheArrowCursorShowsOverTheButtonTheEditCursorOverTheText) {
    Show();
    const HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW), beam = LoadCursorW(nullptr, IDC_IBEAM);
    for (int col : {1, 2}) {
        SCOPED_TRACE(col);
        Go(col, 1);
        const POINT p = ButtonCentre();
        EXPECT_EQ(arrow, CursorAt(p.x, p.y));
        EXPECT_EQ(beam, CursorAt(5, p.y));
    }
    Go(0, 1);
    EXPECT_EQ(beam, CursorAt(Editor()->Width() - 3, 5));
}

TEST_F(VeltraGridEditor, ChangesAreReportedForLoadsWithTextNotForTyping) {
    grid->SetCells(3, 1, u"loaded");
    Show();
    Go(0, 2);
    Go(0, 3);
    EXPECT_EQ(0, Count("change")) << "between empty plain cells";
    Go(3, 1);
    EXPECT_GT(Count("change"), 0) << "a cell with a text";
    ASSERT_FALSE(Senders.empty());
    EXPECT_EQ(static_cast<TObject*>(Editor()), Senders.back());
    Log.clear();
    TypeText(EditWnd(), u"abc");
    EXPECT_EQ(u"abc", grid->Cells(3, 1)) << "typing commits";
    EXPECT_EQ(0, Count("change"));
}

TEST_F(VeltraGridEditor, AReadOnlyCellRefusesTypingWhileItsButtonWorks) {
    ReadOnly[1] = true;
    grid->SetCells(1, 1, u"fixed");
    Show();
    Go(1, 1);
    EXPECT_TRUE(Editor()->ReadOnly());
    Editor()->SetSel(5, 5);
    TypeText(EditWnd(), u"xy");
    PressKey(EditWnd(), VK_BACK);
    PressKey(EditWnd(), VK_DELETE);
    EXPECT_EQ(u"fixed", EditText());
    EXPECT_EQ(u"fixed", grid->Cells(1, 1));
    const POINT p = ButtonCentre();
    ClickAt(EditWnd(), p.x, p.y);
    EXPECT_EQ(1, Count("click"));
    Go(0, 1);
    EXPECT_FALSE(Editor()->ReadOnly()) << "asked again at the next load";
}

TEST_F(VeltraGridEditor, AFailingStyleHandlerLeavesTheEditorLoadedAndReachesTheCaller) {
    grid->SetCells(4, 1, u"kept");
    Kind[4] = fkInteger;
    Show();
    grid->SetOnGetEditStyle([](TObject*, int col, int, TEditStyle& value, bool& readOnly) {
        if (col != 4) return;
        value = esEllipsis;
        readOnly = true;
        throw Exception(u"style failed");
    });
    EXPECT_THROW(Go(4, 1), Exception);
    EXPECT_EQ(esEllipsis, Editor()->EditStyle());
    EXPECT_TRUE(Editor()->ReadOnly());
    EXPECT_EQ(u"kept", EditText());
    EXPECT_EQ(fkInteger, grid->FormatKind()) << "the mask query ran too";

    // From a window message the error goes to the application's handling.
    grid->SetCells(4, 2, u"other");
    const RECT cell = grid->CellRect(4, 2);
    ClickAt(grid->Handle(), cell.left + 5, cell.top + 5);
    ASSERT_EQ(1u, Errors.size());
    EXPECT_EQ("style failed", Errors[0]);
    EXPECT_EQ(u"other", EditText());
}

// A handler that raises while the editor loads a cell leaves the editor
// without that cell: nothing it holds (another cell's text, or a half-made
// one) is committed when the user moves on, by code or by the mouse and
// keys, and the error still reaches the caller or the error box.
TEST_F(VeltraGridEditor, AHandlerRaisingDuringALoadChangesNoCell) {
    constexpr int kFailCol = 3;
    struct Case {
        const char* handler;
    } cases[] = {{"kind"}, {"mask"}, {"style"}, {"list"}};
    // Each wrong commit would change the failing cell: an empty editor
    // empties it, the currency kind makes "5" "5.00", the previous cell's
    // text replaces it.
    Style[kFailCol] = esPickList;
    Kind[kFailCol] = fkCurrency;
    Items[kFailCol] = {u"5", u"6"};
    const auto failing = [](const std::string& which, const std::string& handler, int col) {
        if (which == handler && col == kFailCol) throw Exception(Utf8ToString(handler + " failed"));
    };
    std::string which;
    const auto style = grid->OnGetEditStyle();
    const auto list = grid->OnGetDropDownList();
    const auto kind = grid->OnGetFormatKind();
    grid->SetOnGetEditStyle([&](TObject* s, int col, int row, TEditStyle& value, bool& readOnly) {
        style(s, col, row, value, readOnly);
        failing(which, "style", col);
    });
    grid->SetOnGetDropDownList([&](TObject* s, int col, int row, TStrings* value) {
        failing(which, "list", col);
        list(s, col, row, value);
    });
    grid->SetOnGetFormatKind([&](TObject* s, int col, int row, TFormatKind& value) {
        failing(which, "kind", col);
        kind(s, col, row, value);
    });
    grid->SetOnGetEditMask([&](TObject*, int col, int, String&) { failing(which, "mask", col); });
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        for (int row = 1; row < grid->RowCount(); ++row)
            for (int col = 0; col < kCols; ++col) grid->SetCells(col, row, col == kFailCol ? u"5" : u"alpha");
        which = c.handler;
        Errors.clear();
        Go(0, 1);
        EXPECT_THROW(Go(kFailCol, 1), Exception);
        EXPECT_FALSE(Editor()->Visible()) << "no editor over a cell it does not hold";
        Go(5, 1);
        // Through window messages: a click in, a key out.
        const RECT cell = grid->CellRect(kFailCol, 2);
        ClickAt(grid->Handle(), cell.left + 5, cell.top + 5);
        EXPECT_EQ(std::vector<std::string>{c.handler + std::string(" failed")}, Errors);
        PressKey(GetFocus(), VK_DOWN);
        PumpUntilIdle();
        EXPECT_EQ(3, grid->Row());
        grid->HideEditor();
        for (int row = 1; row < grid->RowCount(); ++row)
            EXPECT_EQ(u"5", grid->Cells(kFailCol, row)) << "row " << row;
        EXPECT_EQ(u"alpha", grid->Cells(0, 1));
        // The next load that succeeds commits again.
        which.clear();
        grid->ShowEditor();
        Go(kFailCol, 1);
        TypeText(EditWnd(), u"7");
        Go(0, 1);
        EXPECT_EQ(u"7.00", grid->Cells(kFailCol, 1));
    }
}

} // namespace
