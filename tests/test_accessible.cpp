// Accessibility inside the process: what the grid and the memo answer where
// the other process cannot look (cells scrolled out, the grid's own focus
// event), objects that outlive their controls, the debounced value event,
// the recent-files menu's item data, and Pemblin's toolbar from the keyboard.
// What an assistive tool sees from another process: tests/e2e/a11y.sh.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/PemblinDriver.h"
#include "tests/support/FormTest.h"
#include "vcl/Accessible.h"
#include "vcl/GridAccessible.h"
#include "vcl/Grids.h"
#include "vcl/Memo.h"

namespace {

using namespace pemblintest;

VARIANT Child(LONG id) {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// The client object of a window, as a tool asks for it.
IAccessible* FromWindow(HWND h) {
    IAccessible* a = nullptr;
    EXPECT_EQ(
        AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&a)),
        S_OK);
    return a;
}

IAccessible* ChildObject(IAccessible* parent, LONG id) {
    IDispatch* d = nullptr;
    IAccessible* a = nullptr;
    if (parent->get_accChild(Child(id), &d) == S_OK && d) {
        d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&a));
        d->Release();
    }
    return a;
}

String NameOf(IAccessible* a, LONG id = CHILDID_SELF) {
    BSTR b = nullptr;
    String s;
    if (a->get_accName(Child(id), &b) == S_OK && b) s = FromW(b, SysStringLen(b));
    SysFreeString(b);
    return s;
}

LONG StateOf(IAccessible* a, LONG id = CHILDID_SELF) {
    VARIANT v{};
    return a->get_accState(Child(id), &v) == S_OK && v.vt == VT_I4 ? v.lVal : -1;
}

// The window events this process raises, heard as an out-of-context tool
// hears them: delivered while the thread pumps.
class TEventLog {
public:
    struct TEntry {
        DWORD Event;
        HWND Window;
        LONG Object, Child;
    };
    TEventLog(DWORD first, DWORD last) {
        s_entries.clear();
        FHook = SetWinEventHook(first, last, nullptr, &Record, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        EXPECT_NE(FHook, nullptr);
    }
    ~TEventLog() { UnhookWinEvent(FHook); }
    TEventLog(const TEventLog&) = delete;
    TEventLog& operator=(const TEventLog&) = delete;

    std::vector<TEntry> Of(DWORD event, HWND window) const {
        std::vector<TEntry> found;
        for (const TEntry& e : s_entries)
            if (e.Event == event && e.Window == window && e.Object == OBJID_CLIENT) found.push_back(e);
        return found;
    }
    // The child ids of the events `event` on `window`'s client, sorted.
    std::vector<LONG> Children(DWORD event, HWND window) const {
        std::vector<LONG> ids;
        for (const TEntry& e : Of(event, window)) ids.push_back(e.Child);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void Clear() { s_entries.clear(); }

private:
    static inline std::vector<TEntry> s_entries;
    HWINEVENTHOOK FHook;
    static void CALLBACK Record(HWINEVENTHOOK, DWORD event, HWND h, LONG object, LONG child, DWORD, DWORD) {
        s_entries.push_back(TEntry{event, h, object, child});
    }
};

// Runs the loop for `ms` milliseconds: long enough for a debounced event.
void PumpFor(DWORD ms) {
    const DWORD end = GetTickCount() + ms;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        PumpUntilIdle();
        Sleep(10);
    }
    PumpUntilIdle();
}

// A string grid of 4 columns and 40 rows, one fixed of each, row 1's
// title "first" and every data cell named after its place.
class AccessibleGrid : public FormTest {
protected:
    TStringGrid* grid = nullptr;

    void SetUp() override {
        MakeForm(100, 100, 320, 200, u"AccessibleGrid");
        grid = new TStringGrid(form);
        grid->SetParent(form);
        grid->SetBounds(0, 0, 300, 150);
        grid->SetColCount(4);
        grid->SetRowCount(40);
        for (int c = 1; c < 4; ++c) grid->SetCells(c, 0, u"col" + IntToStr(c));
        grid->SetCells(0, 1, u"first");
        for (int r = 1; r < 40; ++r)
            for (int c = 1; c < 4; ++c) grid->SetCells(c, r, IntToStr(c) + u"," + IntToStr(r));
        ShowFocused(grid);
    }
};

TEST_F(AccessibleGrid, CellsTellTheirPlaceStateAndVisibility) {
    IAccessible* table = FromWindow(grid->Handle());
    ASSERT_NE(table, nullptr);
    struct Case {
        int Col, Row;
        LONG Role;
        const char16_t* Name;
        LONG Set, Clear;
    };
    const Case cases[] = {
        {1, 0, ROLE_SYSTEM_COLUMNHEADER, u"col1", STATE_SYSTEM_READONLY, STATE_SYSTEM_FOCUSABLE},
        {0, 1, ROLE_SYSTEM_ROWHEADER, u"first", STATE_SYSTEM_READONLY, STATE_SYSTEM_FOCUSABLE},
        // The current cell, with the grid focused.
        {1, 1, ROLE_SYSTEM_CELL, u"1,1", STATE_SYSTEM_FOCUSED | STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_INVISIBLE},
        {2, 3, ROLE_SYSTEM_CELL, u"2,3", STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_FOCUSED | STATE_SYSTEM_INVISIBLE},
        // Below the view.
        {2, 39, ROLE_SYSTEM_CELL, u"2,39", STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN, STATE_SYSTEM_FOCUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Col) + "," + std::to_string(c.Row));
        IAccessible* row = ChildObject(table, c.Row + 1);
        ASSERT_NE(row, nullptr);
        IAccessible* cell = ChildObject(row, c.Col + 1);
        ASSERT_NE(cell, nullptr);
        VARIANT role{};
        cell->get_accRole(Child(CHILDID_SELF), &role);
        EXPECT_EQ(role.lVal, c.Role);
        EXPECT_EQ(NameOf(cell), c.Name);
        const LONG state = StateOf(cell);
        EXPECT_EQ(state & c.Set, c.Set) << state;
        EXPECT_EQ(state & c.Clear, 0) << state;
        // The grid answers the cell's own id, which its events carry, alike.
        EXPECT_EQ(NameOf(table, GridCellChildId(*grid, c.Col, c.Row)), c.Name);
        cell->Release();
        row->Release();
    }
    // With the last row current, it shows and the first data row not.
    grid->SetRow(39);
    PumpUntilIdle();
    IAccessible* last = ChildObject(table, GridCellChildId(*grid, 2, 39));
    IAccessible* first = ChildObject(table, GridCellChildId(*grid, 2, 1));
    EXPECT_EQ(StateOf(last) & STATE_SYSTEM_INVISIBLE, 0);
    EXPECT_NE(StateOf(first) & STATE_SYSTEM_INVISIBLE, 0);
    last->Release();
    first->Release();
    table->Release();
}

// The focus event names the grid window and the new cell's id; the tool
// reads the cell from it.
TEST_F(AccessibleGrid, MovingTheCurrentCellSendsTheFocusToTheNewCell) {
    TEventLog log(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS);
    PressKey(grid->Handle(), VK_DOWN);
    PressKey(grid->Handle(), VK_RIGHT);
    PumpUntilIdle();
    const auto events = log.Of(EVENT_OBJECT_FOCUS, grid->Handle());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Child, GridCellChildId(*grid, 1, 2));
    EXPECT_EQ(events[1].Child, GridCellChildId(*grid, 2, 2));
    IAccessible* a = nullptr;
    VARIANT child{};
    ASSERT_EQ(AccessibleObjectFromEvent(grid->Handle(), static_cast<DWORD>(OBJID_CLIENT),
                                        static_cast<DWORD>(events[1].Child), &a, &child),
              S_OK);
    EXPECT_EQ(NameOf(a, child.vt == VT_I4 ? child.lVal : CHILDID_SELF), u"2,2");
    EXPECT_NE(StateOf(a, child.vt == VT_I4 ? child.lVal : CHILDID_SELF) & STATE_SYSTEM_FOCUSED, 0);
    a->Release();
}

// The cells' ids, sorted, as the events carry them.
std::vector<LONG> Ids(const TCustomGrid& g, std::initializer_list<std::pair<int, int>> cells) {
    std::vector<LONG> ids;
    for (auto [c, r] : cells) ids.push_back(GridCellChildId(g, c, r));
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Growing and shrinking the selection around the current cell, with Shift
// and the arrows and with the mouse, tells the cells added and removed;
// more than a tool would read one by one is told as one change within the
// table. Moving the current cell is told as a new selection (and focus).
TEST_F(AccessibleGrid, ExtendingTheSelectionTellsTheCellsAddedAndRemoved) {
    TEventLog log(EVENT_OBJECT_SELECTION, EVENT_OBJECT_SELECTIONWITHIN);
    HWND h = grid->Handle();
    auto middle = [&](int c, int r) {
        const RECT rc = grid->CellRect(c, r);
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    };
    struct Step {
        const char* What;
        std::function<void()> Do;
        std::vector<LONG> Added, Removed;
        size_t Within;
    };
    const Step steps[] = {
        {"Shift+Right", [&] { PressKey(h, VK_RIGHT, Mod::Shift); }, Ids(*grid, {{2, 1}}), {}, 0},
        {"Shift+Down", [&] { PressKey(h, VK_DOWN, Mod::Shift); }, Ids(*grid, {{1, 2}, {2, 2}}), {}, 0},
        {"Shift+Left", [&] { PressKey(h, VK_LEFT, Mod::Shift); }, {}, Ids(*grid, {{2, 1}, {2, 2}}), 0},
        // A press on the current cell collapses the selection onto it.
        {"press on (1, 1)",
         [&] {
             const POINT p = middle(1, 1);
             MouseDownAt(h, p.x, p.y);
         },
         {},
         Ids(*grid, {{1, 2}}),
         0},
        {"drag to (2, 3)",
         [&] {
             const POINT p = middle(2, 3);
             MouseMoveTo(h, p.x, p.y);
         },
         Ids(*grid, {{2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}),
         {},
         0},
        {"drag to (3, 2)",
         [&] {
             const POINT p = middle(3, 2);
             MouseMoveTo(h, p.x, p.y);
             MouseUpAt(h, p.x, p.y);
         },
         Ids(*grid, {{3, 1}, {3, 2}}), Ids(*grid, {{1, 3}, {2, 3}}), 0},
        {"Shift+Ctrl+End", [&] { PressKey(h, VK_END, Mod::Shift | Mod::Ctrl); }, {}, {}, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.What);
        log.Clear();
        step.Do();
        PumpUntilIdle();
        EXPECT_EQ(log.Children(EVENT_OBJECT_SELECTIONADD, h), step.Added);
        EXPECT_EQ(log.Children(EVENT_OBJECT_SELECTIONREMOVE, h), step.Removed);
        EXPECT_EQ(log.Of(EVENT_OBJECT_SELECTIONWITHIN, h).size(), step.Within);
        EXPECT_TRUE(log.Of(EVENT_OBJECT_SELECTION, h).empty()) << "the current cell stays";
    }
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);

    // The selection a tool reads: every selected cell's id.
    IAccessible* table = FromWindow(h);
    ASSERT_NE(table, nullptr);
    grid->SetSelection(TGridRect{1, 2, 2, 3});
    VARIANT sel{};
    ASSERT_EQ(table->get_accSelection(&sel), S_OK);
    ASSERT_EQ(sel.vt, VT_UNKNOWN);
    IEnumVARIANT* cells = nullptr;
    ASSERT_EQ(sel.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&cells)), S_OK);
    VARIANT got[5]{};
    ULONG fetched = 0;
    EXPECT_EQ(cells->Next(5, got, &fetched), S_FALSE);
    std::vector<LONG> ids;
    for (ULONG i = 0; i < fetched; ++i) ids.push_back(got[i].vt == VT_I4 ? got[i].lVal : -1);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, Ids(*grid, {{1, 2}, {2, 2}, {1, 3}, {2, 3}}));
    EXPECT_NE(StateOf(table, GridCellChildId(*grid, 2, 3)) & STATE_SYSTEM_SELECTED, 0);
    cells->Release();
    VariantClear(&sel);

    // A plain move: a new selection of one cell, no additions or removals.
    PumpUntilIdle();
    log.Clear();
    PressKey(h, VK_DOWN);
    PumpUntilIdle();
    EXPECT_EQ(log.Children(EVENT_OBJECT_SELECTION, h), Ids(*grid, {{1, 3}}));
    EXPECT_TRUE(log.Of(EVENT_OBJECT_SELECTIONADD, h).empty());
    EXPECT_TRUE(log.Of(EVENT_OBJECT_SELECTIONREMOVE, h).empty());
    table->Release();
}

// When the cells move on the screen (the view scrolls, a size changes) the
// current cell's new place is told, which a magnifier follows; a move inside
// the view tells none.
TEST_F(AccessibleGrid, MovingCellsTellTheCurrentCellsNewLocation) {
    TEventLog log(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_LOCATIONCHANGE);
    HWND h = grid->Handle();
    struct Case {
        const char* What;
        std::function<void()> Do;
        bool Moves;
    };
    const Case cases[] = {
        {"Right, inside the view", [&] { PressKey(h, VK_RIGHT); }, false},
        {"the program scrolls", [&] { grid->SetTopRow(10); }, true},
        {"Page Down", [&] { PressKey(h, VK_NEXT); }, true},
        {"a column widens", [&] { grid->SetColWidths(1, 90); }, true},
        {"the scroll bar's line down", [&] { SendMessageW(h, WM_VSCROLL, SB_LINEDOWN, 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        log.Clear();
        c.Do();
        PumpUntilIdle();
        const auto events = log.Of(EVENT_OBJECT_LOCATIONCHANGE, h);
        if (!c.Moves) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // Page Down scrolls before it moves the current cell: the last
        // event is the one of the cell that ends up current.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().Child, GridCellChildId(*grid, grid->Col(), grid->Row()));
    }
}

// Rows or columns added, removed or made fixed: the table's children are
// told to be reordered (their ids change with the grid's size). A cell's
// text set by the program: its value and name are told changed, once, and
// not when the text stays.
TEST_F(AccessibleGrid, StructureAndProgramSetTextsAreTold) {
    TEventLog log(EVENT_OBJECT_REORDER, EVENT_OBJECT_VALUECHANGE);
    HWND h = grid->Handle();
    struct Case {
        const char* What;
        std::function<void()> Do;
        size_t Reorders;
    };
    const Case cases[] = {
        {"more rows", [&] { grid->SetRowCount(50); }, 1},
        {"fewer columns", [&] { grid->SetColCount(3); }, 1},
        {"a second fixed row", [&] { grid->SetFixedRows(2); }, 1},
        {"a cell's text", [&] { grid->SetCells(2, 3, u"changed"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        log.Clear();
        c.Do();
        PumpUntilIdle();
        const auto reorders = log.Of(EVENT_OBJECT_REORDER, h);
        EXPECT_EQ(reorders.size(), c.Reorders);
        for (const auto& e : reorders) EXPECT_EQ(e.Child, CHILDID_SELF);
    }
    const std::vector<LONG> cell = Ids(*grid, {{2, 3}});
    EXPECT_EQ(log.Children(EVENT_OBJECT_VALUECHANGE, h), cell);
    EXPECT_EQ(log.Children(EVENT_OBJECT_NAMECHANGE, h), cell);
    IAccessible* a = nullptr;
    VARIANT child{};
    ASSERT_EQ(AccessibleObjectFromEvent(h, static_cast<DWORD>(OBJID_CLIENT), static_cast<DWORD>(cell[0]), &a, &child),
              S_OK);
    BSTR value = nullptr;
    ASSERT_EQ(a->get_accValue(child, &value), S_OK);
    EXPECT_EQ(FromW(value, SysStringLen(value)), u"changed");
    SysFreeString(value);
    a->Release();

    log.Clear();
    grid->SetCells(2, 3, u"changed");
    PumpUntilIdle();
    EXPECT_TRUE(log.Of(EVENT_OBJECT_VALUECHANGE, h).empty());
}

// accSelect on a cell, by its id on the table: as a click (the grid takes the
// focus) or without the focus, through the grid's own path, so OnSelectCell
// may refuse; a Shift-click's extension; what the grid's one rectangle of
// selection cannot do is refused as an invalid argument.
TEST_F(AccessibleGrid, SelectingACellMovesTheCurrentCellAsAClickWould) {
    grid->SetOnSelectCell([](TObject*, int col, int row, bool& can) { can = !(col == 3 && row == 4); });
    TWinControl* other = new TStringGrid(form);
    other->SetParent(form);
    other->SetBounds(0, 155, 100, 40);
    other->SetFocus();
    PumpUntilIdle();
    IAccessible* table = FromWindow(grid->Handle());
    ASSERT_NE(table, nullptr);

    TEventLog log(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS);
    constexpr LONG kClick = SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION;
    struct Case {
        LONG Flags;
        int Col, Row;
        HRESULT Result;
        TGridRect Selection; // then; current is its top left
    };
    const Case cases[] = {
        {SELFLAG_TAKESELECTION, 2, 2, S_OK, {2, 2, 2, 2}},
        {kClick, 2, 3, S_OK, {2, 3, 2, 3}},
        {kClick, 3, 4, S_FALSE, {2, 3, 2, 3}}, // OnSelectCell refuses
        {SELFLAG_TAKEFOCUS | SELFLAG_EXTENDSELECTION, 3, 5, S_OK, {2, 3, 3, 5}},
        {SELFLAG_ADDSELECTION, 1, 1, E_INVALIDARG, {2, 3, 3, 5}},
        {SELFLAG_TAKESELECTION | SELFLAG_EXTENDSELECTION, 1, 1, E_INVALIDARG, {2, 3, 3, 5}},
        {SELFLAG_TAKESELECTION, 0, 2, E_INVALIDARG, {2, 3, 3, 5}}, // a row header
        {SELFLAG_TAKEFOCUS, 1, 5, S_OK, {1, 5, 1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Flags) + " on " + std::to_string(c.Col) + "," + std::to_string(c.Row));
        EXPECT_EQ(table->accSelect(c.Flags, Child(GridCellChildId(*grid, c.Col, c.Row))), c.Result);
        PumpUntilIdle();
        EXPECT_EQ(grid->Col(), c.Selection.Left);
        EXPECT_EQ(grid->Row(), c.Selection.Top);
        const TGridRect sel = grid->Selection();
        EXPECT_TRUE(sel == c.Selection) << sel.Left << "," << sel.Top << " - " << sel.Right << "," << sel.Bottom;
        if (c.Flags == SELFLAG_TAKESELECTION && c.Result == S_OK) {
            EXPECT_EQ(GetFocus(), other->Handle()) << "taking the selection leaves the focus";
        }
    }
    EXPECT_EQ(GetFocus(), grid->Handle());
    // The focus went to the grid's cells as a click's would.
    const auto focus = log.Of(EVENT_OBJECT_FOCUS, grid->Handle());
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().Child, GridCellChildId(*grid, 1, 5));
    table->Release();
}

// The table's name: the grid's AccessibleName, else its caption, else its
// Name.
TEST_F(AccessibleGrid, TheTableIsNamedForTheGrid) {
    IAccessible* table = FromWindow(grid->Handle());
    ASSERT_NE(table, nullptr);
    grid->SetName(u"PriceGrid");
    EXPECT_EQ(NameOf(table), u"PriceGrid");
    grid->SetCaption(u"Prices");
    EXPECT_EQ(NameOf(table), u"Prices");
    grid->SetAccessibleName(u"Monthly prices");
    EXPECT_EQ(NameOf(table), u"Monthly prices");
    table->Release();
}

// A client keeps the table, a row and a cell; the grid goes. Every call then
// says the object is gone, and none reaches freed memory (the objects hold
// no pointer into the grid but through the disconnected root).
TEST_F(AccessibleGrid, ObjectsOutlivingTheGridAnswerNotConnected) {
    IAccessible* table = FromWindow(grid->Handle());
    ASSERT_NE(table, nullptr);
    IAccessible* row = ChildObject(table, 2);
    IAccessible* cell = ChildObject(row, 2);
    ASSERT_TRUE(row && cell);
    delete grid;
    grid = nullptr;
    PumpUntilIdle();
    for (IAccessible* a : {table, row, cell}) {
        BSTR name = nullptr;
        EXPECT_EQ(a->get_accName(Child(CHILDID_SELF), &name), CO_E_OBJNOTCONNECTED);
        long count = -1;
        EXPECT_EQ(a->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
        long x, y, w, h;
        EXPECT_EQ(a->accLocation(&x, &y, &w, &h, Child(CHILDID_SELF)), CO_E_OBJNOTCONNECTED);
        VARIANT out{};
        EXPECT_EQ(a->accNavigate(NAVDIR_NEXT, Child(CHILDID_SELF), &out), CO_E_OBJNOTCONNECTED);
        EXPECT_EQ(a->accHitTest(110, 110, &out), CO_E_OBJNOTCONNECTED);
    }
    cell->Release();
    row->Release();
    table->Release();
}

class AccessibleMemo : public FormTest {
protected:
    TMemo* memo = nullptr;
    void SetUp() override {
        MakeForm(100, 100, 320, 200, u"AccessibleMemo");
        memo = new TMemo(form);
        memo->SetParent(form);
        memo->SetBounds(0, 0, 300, 150);
        ShowFocused(memo);
    }
};

// A typing run, and then a text set as a whole, each make one event once
// changes pause; the value is the whole text.
TEST_F(AccessibleMemo, ValueChangesAreToldOncePerRun) {
    TEventLog log(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE);
    TypeText(memo->Handle(), u"typed");
    PumpFor(400);
    EXPECT_EQ(log.Of(EVENT_OBJECT_VALUECHANGE, memo->Handle()).size(), 1u);
    memo->SetText(u"one\r\ntwo \U0001F600");
    PumpFor(400);
    EXPECT_EQ(log.Of(EVENT_OBJECT_VALUECHANGE, memo->Handle()).size(), 2u);

    IAccessible* a = FromWindow(memo->Handle());
    ASSERT_NE(a, nullptr);
    VARIANT role{};
    a->get_accRole(Child(CHILDID_SELF), &role);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
    BSTR value = nullptr;
    ASSERT_EQ(a->get_accValue(Child(CHILDID_SELF), &value), S_OK);
    EXPECT_EQ(FromW(value, SysStringLen(value)), u"one\r\ntwo \U0001F600");
    SysFreeString(value);
    EXPECT_EQ(StateOf(a) & STATE_SYSTEM_READONLY, 0);
    memo->SetReadOnly(true);
    EXPECT_NE(StateOf(a) & STATE_SYSTEM_READONLY, 0);
    EXPECT_NE(StateOf(a) & STATE_SYSTEM_FOCUSED, 0);
    delete memo;
    memo = nullptr;
    EXPECT_EQ(a->get_accValue(Child(CHILDID_SELF), &value), CO_E_OBJNOTCONNECTED);
    a->Release();
}

// ---- Pemblin: the menu's item data and the toolbar from the keyboard

class AccessiblePemblin : public PemblinWindow {};

TEST_F(AccessiblePemblin, MenuItemsCarryTheirCaptionsForTheMenuProxy) {
    const String first = MakeFile("first.txt", "1"), second = MakeFile("second.txt", "2");
    Open(first);
    Open(second);
    std::vector<String> texts, captions;
    bool signed_ = true;
    Responder responder({[&] {
        HMENU h = F->MRUPopupMenu1->Handle();
        if (!h) return false;
        for (int i = 0, n = GetMenuItemCount(h); i < n; ++i) {
            MENUITEMINFOW mii{};
            mii.cbSize = sizeof mii;
            mii.fMask = MIIM_DATA | MIIM_FTYPE;
            GetMenuItemInfoW(h, static_cast<UINT>(i), TRUE, &mii);
            const auto* data = reinterpret_cast<const MSAAMENUINFO*>(mii.dwItemData);
            if (!data || data->dwMSAASignature != MSAA_MENU_SIG) {
                signed_ = false;
                continue;
            }
            texts.push_back(FromW(data->pszWText, data->cchWText));
            TMenuItem* item = ShownMenuItem(mii.dwItemData);
            captions.push_back(item && !item->IsLine() ? item->Caption() : String());
        }
        PostKey(MenuWindow(), VK_ESCAPE);
        return true;
    }});
    PressKey(F->ToolBar1->Handle(), VK_F4);
    PumpUntilIdle();
    EXPECT_TRUE(responder.AllDone());
    EXPECT_TRUE(signed_);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts, captions);
    EXPECT_EQ(texts[0], first);
}

TEST_F(AccessiblePemblin, ToolbarButtonCarriesTheActionsCaption) {
    wchar_t text[64] = {};
    const LRESULT n = SendMessageW(F->ToolBar1->Handle(), TB_GETBUTTONTEXTW, F->ToolButton1->CommandId(),
                                   reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(n, 12);
    EXPECT_EQ(FromW(text), u"Open File...");
}

// Tab from the memo reaches the button; Enter and Space run the open action;
// F4 and Alt+Down show the recent-files menu.
TEST_F(AccessiblePemblin, TheToolbarButtonWorksFromTheKeyboard) {
    PressKey(F->meText->Handle(), VK_TAB);
    EXPECT_EQ(GetFocus(), F->ToolBar1->Handle());

    for (WORD key : {WORD(VK_RETURN), WORD(VK_SPACE)}) {
        SCOPED_TRACE(key);
        const String path = MakeFile(key == VK_RETURN ? "enter.txt" : "space.txt", key == VK_RETURN ? "E" : "S");
        Responder responder({TypeIntoOpenDialog(path)});
        PressKey(F->ToolBar1->Handle(), key);
        PumpUntilIdle();
        EXPECT_TRUE(responder.AllDone());
        EXPECT_EQ(F->meText->Text(), key == VK_RETURN ? u"E" : u"S");
        F->ToolBar1->SetFocus();
        PumpUntilIdle();
    }
    struct Case {
        WORD Key;
        unsigned Mods;
    };
    for (const Case& c : {Case{VK_F4, Mod::None}, Case{VK_DOWN, Mod::Alt}}) {
        SCOPED_TRACE(c.Key);
        bool shown = false;
        Responder responder({[&] {
            if (!F->MRUPopupMenu1->Handle()) return false;
            shown = true;
            PostKey(MenuWindow(), VK_ESCAPE);
            return true;
        }});
        PressKey(F->ToolBar1->Handle(), c.Key, c.Mods);
        PumpUntilIdle();
        EXPECT_TRUE(shown);
    }
    // A plain Down is no command of the button's.
    PressKey(F->ToolBar1->Handle(), VK_DOWN);
    EXPECT_EQ(F->MRUPopupMenu1->Handle(), nullptr);
}

} // namespace
