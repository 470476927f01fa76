// The pick list of the grid's editor on real windows, driven by key
// messages with their key data and by the mouse: opening and closing,
// accepting and discarding, the incremental search, size and place.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VeltraGrid/VeltraGrid.h"
#include "tests/VeltraGridFixture.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace veltratest;

namespace {

// Calendar order matters: the search takes the first item that begins with the typed text, so "m"
// finds March before May and "ju" finds June before July. Item indexes count from 0, so 5 is June
// and 7 is August.
const std::vector<String> kMonths = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                     u"July",    u"August",   u"September", u"October", u"November", u"December"};

// The search pause's clock, moved by the tests.
uint32_t g_now = 100000;
// Clock is shared by the class, not held per list, so one Install covers a list made later as
// well. The lambda reads g_now at the moment of the call, so a test passes time by adding to g_now
// before the next key.
struct FakeClock : TVeltraGridPopupListbox {
    static void Install() { Clock = [] { return g_now; }; }
};

// One key message, as the system queues it: the key's state held (or not)
// and Alt shown by the context bit, then pumped (TranslateMessage makes the
// character of a key-down).
void PostKey(HWND target, UINT message, WORD vk, bool alt) {
    // The whole table is read first, so keys other than this one and Alt keep the state an earlier
    // message left them in.
    BYTE state[256];
    GetKeyboardState(state);
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    state[vk] = down ? 0x80 : 0;
    // Written after the key's own state, so for VK_MENU itself the alt argument decides. Both the
    // general and the left Alt entry are set, because code may ask for either.
    state[VK_MENU] = state[VK_LMENU] = alt ? 0x80 : 0;
    SetKeyboardState(state);
    // The low word is the repeat count, 1, and the scan code sits in bits 16 to 23.
    LPARAM data = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) & 0xFF) << 16);
    // Bit 24 marks an extended key. Without it the arrows would read as those of the numeric
    // keypad.
    if (vk == VK_UP || vk == VK_DOWN) data |= LPARAM(1) << 24;
    if (alt) data |= LPARAM(1) << 29;
    // A release reports the key as previously down (bit 30) and now going up (bit 31); a first
    // press has both clear.
    if (!down) data |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    PostMessageW(target, message, vk, data);
    PumpUntilIdle();
}

// Column 2 is a pick list of the twelve months and the other columns keep the base fixture's
// setup. Tests that change Items[2] must do so before the cell is loaded, or leave the cell and
// come back.
class VeltraGridPickList : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        FakeClock::Install();
        Style[2] = esPickList;
        Items[2] = kMonths;
    }
    // PostKey leaves its last key state in the thread's table, and tests share the thread. An
    // all-zero table keeps a held Alt from leaking into the next test.
    void TearDown() override {
        BYTE state[256] = {};
        SetKeyboardState(state);
        GridFixture::TearDown();
    }
    TVeltraGridPopupListbox* List() const { return Editor()->PickList(); }
    HWND ListWnd() const { return List()->Handle(); }
    // PickListVisible is asked first, so the list's handle is not touched while the list is
    // closed.
    bool Dropped() const { return Editor()->PickListVisible() && IsWindowVisible(ListWnd()); }
    // Drops the list with a click on the arrow button.
    void Drop() {
        // The press toggles the list, so call this with the list closed; on an open one it would
        // close it and fail. The assertion ends this helper alone, and the test goes on after it.
        const POINT p = ButtonCentre();
        ClickAt(EditWnd(), p.x, p.y);
        ASSERT_TRUE(Dropped());
    }
    // Screen coordinates with the border included, as in EditorRect, so the edges of the two
    // windows can be compared directly.
    RECT ListRect() const {
        RECT r;
        GetWindowRect(ListWnd(), &r);
        return r;
    }
    RECT EditorRect() const {
        RECT r;
        GetWindowRect(EditWnd(), &r);
        return r;
    }
    int ItemHeight() const { return static_cast<int>(SendMessageW(ListWnd(), LB_GETITEMHEIGHT, 0, 0)); }
    // The centre of item `index` in the list's client coordinates.
    POINT ItemPoint(int index) const {
        // Items scrolled off the top are subtracted. With top index 3 and items 16 high, item 5
        // lies at (5 - 3) * 16 + 8 = 40. The item must be in view, or the point falls outside the
        // list.
        const int top = static_cast<int>(SendMessageW(ListWnd(), LB_GETTOPINDEX, 0, 0));
        return POINT{10, (index - top) * ItemHeight() + ItemHeight() / 2};
    }
    // The same point in the editor's client coordinates.
    POINT ItemPointInEditor(int index) const {
        // A press that began on the button is tracked by the editor, so its moves have to be given
        // in the editor's coordinates even when they aim at the list.
        POINT p = ItemPoint(index);
        MapWindowPoints(ListWnd(), EditWnd(), &p, 1);
        return p;
    }
    // No selection yields a text that is no month, so a comparison fails readably instead of
    // indexing with -1.
    String Selected() const {
        const int i = List()->ItemIndex();
        return i < 0 ? String(u"(none)") : List()->Items()[i];
    }
};

TEST_F(VeltraGridPickList, EnterOpensAndItsCharacterAcceptsWithinOneKeystroke) {
    // Opening selects the item equal to the cell's text, ignoring case, so "may" is rewritten in
    // the item's spelling. "Smarch" matches nothing, and accepting with no selection empties the
    // cell.
    struct Case {
        const char16_t* cell;
        const char16_t* written;
    } cases[] = {{u"may", u"May"}, {u"June", u"June"}, {u"Smarch", u""}};
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(StringToUtf8(c.cell));
        grid->SetCells(2, 1, c.cell);
        Go(2, 1);
        Log.clear();
        // One press gives two messages: the key-down opens the list and the character it produces
        // accepts, so the list is already closed when this returns. The row check below shows that
        // Enter does not also move the grid.
        PressKey(EditWnd(), VK_RETURN);
        EXPECT_FALSE(Dropped());
        EXPECT_EQ(c.written, grid->Cells(2, 1));
        EXPECT_EQ(c.written, EditText()) << "the editor is reloaded";
        EXPECT_EQ(1, Count("closeup"));
        EXPECT_EQ(1, grid->Row());
    }
}

TEST_F(VeltraGridPickList, TheAcceptedItemBringsItsObjectAndNoSelectionBringsNone) {
    // The two lists serve as distinct addresses to compare; their contents play no part.
    TStringList first, second;
    grid->SetOnGetDropDownList([&](TObject*, int, int, TStrings* value) {
        value->AddObject(u"first", &first);
        value->AddObject(u"second", &second);
    });
    // The cell starts with an object of its own, so the first pick has to replace it and not
    // merely fill an empty place.
    TStringList old;
    grid->SetObjects(2, 1, &old);
    grid->SetCells(2, 1, u"second");
    Show();
    Go(2, 1);
    PressKey(EditWnd(), VK_RETURN);
    EXPECT_EQ(u"second", grid->Cells(2, 1));
    EXPECT_EQ(&second, grid->Objects(2, 1));
    // The text is no item, so the list opens with nothing selected and the same keystroke accepts
    // that.
    grid->SetCells(2, 1, u"neither");
    PressKey(EditWnd(), VK_RETURN);
    EXPECT_EQ(u"", grid->Cells(2, 1));
    EXPECT_EQ(nullptr, grid->Objects(2, 1)) << "accepted with nothing selected: no object";
}

TEST_F(VeltraGridPickList, EnterAcceptsAndEscapeDiscardsWhileDropped) {
    grid->SetCells(2, 1, u"March");
    Show();
    Go(2, 1);
    struct Case {
        WORD key;
        const char16_t* typed;
        const char16_t* cell;
        // "de" selects December, so a cell still holding March proves that Escape discards. Escape
        // runs first and leaves March for the Enter case, where "ju" stops at June, the first
        // match.
        int closeups;
    } cases[] = {{VK_ESCAPE, u"de", u"March", 0}, {VK_RETURN, u"ju", u"June", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Log.clear();
        Drop();
        g_now += 3000; // a search of its own
        TypeText(EditWnd(), c.typed);
        EXPECT_EQ(u"March", EditText()) << "typing searches the list";
        // Key-down and release are posted apart, so the check between them shows which of the two
        // closes the list. Neither may then act again on the release.
        PostKey(EditWnd(), WM_KEYDOWN, c.key, false);
        EXPECT_FALSE(Dropped()) << "closed by the character message";
        PostKey(EditWnd(), WM_KEYUP, c.key, false);
        EXPECT_EQ(c.cell, grid->Cells(2, 1));
        EXPECT_EQ(c.closeups, Count("closeup"));
        EXPECT_EQ(1, grid->Row());
    }
}

TEST_F(VeltraGridPickList, AltWithAnArrowActsOnTheKeysRelease) {
    grid->SetCells(2, 4, u"April");
    grid->SetCells(2, 1, u"July");
    Show();
    Go(2, 4); // the last row: the key-down of Down moves nowhere
    PostKey(EditWnd(), WM_SYSKEYDOWN, VK_DOWN, true);
    EXPECT_FALSE(Dropped());
    PostKey(EditWnd(), WM_SYSKEYUP, VK_DOWN, true);
    ASSERT_TRUE(Dropped());
    EXPECT_EQ(u"April", Selected());
    // Up's key-down goes to the grid, which moves: the list closes without
    // accepting, and the release drops the list of the new cell.
    PostKey(EditWnd(), WM_SYSKEYDOWN, VK_UP, true);
    EXPECT_EQ(3, grid->Row());
    EXPECT_FALSE(Dropped());
    PostKey(EditWnd(), WM_SYSKEYUP, VK_UP, true);
    EXPECT_TRUE(Dropped());
    EXPECT_EQ(u"April", grid->Cells(2, 4));
    // Escape and the close caused by moving log no "closeup", so the count further down starts
    // from zero.
    PressKey(EditWnd(), VK_ESCAPE);

    // The first row: Up moves nowhere, and its release closes accepting.
    Go(2, 1);
    Drop();
    // Longer than the search pause, so "o" starts a new search and selects October. The cell holds
    // July, so the accept is visible in its text.
    g_now += 3000;
    TypeText(EditWnd(), u"o");
    PostKey(EditWnd(), WM_SYSKEYDOWN, VK_UP, true);
    EXPECT_TRUE(Dropped()) << "the key-down is not routed";
    PostKey(EditWnd(), WM_SYSKEYUP, VK_UP, true);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(u"October", grid->Cells(2, 1));
    EXPECT_EQ(1, Count("closeup"));

    // The characters that share the arrows' codes toggle it too, with the
    // Alt context bit; without it they are searched for.
    Go(2, 1);
    // 40 is both the code of "(" and VK_DOWN, and 38 both "&" and VK_UP. The context bit in the
    // message data alone tells the two meanings apart.
    PostMessageW(EditWnd(), WM_CHAR, 40, msg::kAltContextBit | 1);
    PumpUntilIdle();
    ASSERT_TRUE(Dropped());
    g_now += 3000;
    PostMessageW(EditWnd(), WM_CHAR, 40, 1);
    PumpUntilIdle();
    EXPECT_TRUE(Dropped());
    EXPECT_EQ(u"(", List()->SearchText());
    PostMessageW(EditWnd(), WM_CHAR, 38, msg::kAltContextBit | 1);
    PumpUntilIdle();
    EXPECT_FALSE(Dropped());
    // The log is not cleared in this test: one accept by the release of Up, one by the character
    // 38.
    EXPECT_EQ(2, Count("closeup"));

    // Elsewhere the key-down of Down moves first: the new cell's list drops,
    // or none in a plain cell.
    PressKey(EditWnd(), VK_DOWN, Mod::Alt);
    EXPECT_EQ(2, grid->Row());
    EXPECT_TRUE(Dropped());
    PressKey(EditWnd(), VK_ESCAPE);
    Go(0, 2);
    PressKey(EditWnd(), VK_DOWN, Mod::Alt);
    EXPECT_EQ(3, grid->Row());
    EXPECT_FALSE(Editor()->PickListVisible());
}

TEST_F(VeltraGridPickList, AltEnterClosesOnlyWhenAltIsReleasedFirst) {
    grid->SetCells(2, 1, u"May");
    Show();
    Go(2, 1);
    // Enter released while Alt is down: the list stays.
    PostKey(EditWnd(), WM_SYSKEYDOWN, VK_RETURN, true);
    EXPECT_TRUE(Dropped()) << "Alt+Enter opens on its key-down";
    PostKey(EditWnd(), WM_SYSKEYUP, VK_RETURN, true);
    EXPECT_TRUE(Dropped());
    PostKey(EditWnd(), WM_KEYUP, VK_MENU, false);
    EXPECT_TRUE(Dropped());
    PressKey(EditWnd(), VK_ESCAPE);
    ASSERT_FALSE(Dropped());
    // Alt released first: Enter's key-up comes without Alt and accepts.
    Log.clear();
    PostKey(EditWnd(), WM_SYSKEYDOWN, VK_RETURN, true);
    // Typing moves the selection from May to August while Enter is still held, so the text written
    // at the end shows that the release accepts the current selection.
    TypeText(EditWnd(), u"au");
    PostKey(EditWnd(), WM_KEYUP, VK_MENU, false);
    EXPECT_TRUE(Dropped());
    PostKey(EditWnd(), WM_KEYUP, VK_RETURN, false);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(u"August", grid->Cells(2, 1));
    EXPECT_EQ(1, Count("closeup"));
}

TEST_F(VeltraGridPickList, TypingSearchesTheItemsIncrementally) {
    Show();
    Go(2, 1);
    Drop();
    // The steps build on one another. "ju" moves from January to June; "jux" matches nothing, so
    // the selection stays while the text still grows; Backspace clears the whole text but keeps
    // the selection. A gap of 2001 starts afresh, turning "may" into "j", while 1999 extends "n"
    // to "no".
    struct Step {
        const char16_t* typed; // u"\b" Backspace
        int pause;             // milliseconds before the key
        const char16_t* selected;
        const char16_t* search;
    } steps[] = {
        {u"m", 0, u"March", u"m"},     {u"a", 10, u"March", u"ma"},    {u"y", 10, u"May", u"may"},
        {u"j", 2001, u"January", u"j"}, {u"u", 10, u"June", u"ju"},     {u"x", 10, u"June", u"jux"},
        {u"\b", 10, u"June", u""},     {u"n", 2000, u"November", u"n"}, {u"o", 1999, u"November", u"no"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(StringToUtf8(s.typed));
        // The clock moves before the key, since the list measures the gap when the character
        // arrives.
        g_now += s.pause;
        if (s.typed[0] == u'\b')
            PressKey(EditWnd(), VK_BACK);
        else
            TypeText(EditWnd(), s.typed);
        EXPECT_EQ(s.selected, Selected());
        EXPECT_EQ(s.search, List()->SearchText());
        EXPECT_TRUE(Dropped());
    }
    EXPECT_EQ(u"", grid->Cells(2, 1)) << "the cell is not touched by the search";
    PressKey(EditWnd(), VK_ESCAPE);
    EXPECT_EQ(u"no", List()->SearchText()) << "closing keeps the search text";
    Drop();
    // Exactly 2000 still counts as within the pause, so a new search needs a longer gap, such as
    // the 2001 above.
    g_now += 2000;
    TypeText(EditWnd(), u"v");
    EXPECT_EQ(u"nov", List()->SearchText()) << "within the pause the next opening goes on with it";
    PressKey(EditWnd(), VK_ESCAPE);

    // 32 characters at most; more are consumed and change nothing.
    Drop();
    // Past the pause, so "nov" is dropped first; otherwise the 32 characters would be "nov" and 29
    // z's.
    g_now += 5000;
    TypeText(EditWnd(), String(40, u'z'));
    EXPECT_EQ(String(32, u'z'), List()->SearchText());
    EXPECT_EQ(u"", EditText());
}

// The search takes letters of every script: each month of a locale whose
// names lie outside Latin-1 is found by typing the start of its name in
// lower case, as far as it differs from the months before it.
TEST_F(VeltraGridPickList, TypingFindsTheMonthsOfEveryLocale) {
    constexpr int kMonthCount = 12;
    // The text is taken by value because CharLowerBuffW changes it in place. The cast holds
    // because wchar_t has 16 bits on Windows.
    const auto lower = [](String s) {
        CharLowerBuffW(reinterpret_cast<wchar_t*>(s.data()), static_cast<DWORD>(s.size()));
        return s;
    };
    Show();
    for (const wchar_t* locale : {L"ru-RU", L"cs-CZ"}) {
        SCOPED_TRACE(StringToUtf8(String(reinterpret_cast<const char16_t*>(locale))));
        std::vector<String> months;
        for (int i = 0; i < kMonthCount; ++i) {
            wchar_t name[80] = {};
            // The constants of the first twelve month names are consecutive, so adding i walks
            // through them. The call returns 0 on failure.
            ASSERT_GT(GetLocaleInfoEx(locale, LOCALE_SMONTHNAME1 + i, name, 80), 0);
            months.emplace_back(reinterpret_cast<const char16_t*>(name));
        }
        Items[2] = months;
        // Leaving the cell and returning reloads the editor, which then asks for the items of this
        // locale.
        Go(0, 1);
        Go(2, 1);
        // Going backwards, the cell holds the following month when the list opens, so from the
        // second round on the selection has to move for the check to pass.
        for (int i = kMonthCount - 1; i >= 0; --i) {
            const String name = lower(months[i]);
            size_t length = 1;
            // Finds the shortest start that no earlier month shares. In English, May would grow
            // from "m" to "ma" to "may", as March begins with the first two. A length that rules
            // out one month still does when longer, so it carries over to the next. The name's own
            // length is the limit.
            for (int earlier = 0; earlier < i; ++earlier)
                while (length < name.size() && lower(months[earlier]).starts_with(name.substr(0, length))) ++length;
            SCOPED_TRACE(StringToUtf8(months[i]));
            Drop();
            g_now += 5000;
            TypeText(EditWnd(), name.substr(0, length));
            EXPECT_EQ(months[i], Selected());
            PressKey(EditWnd(), VK_RETURN);
            EXPECT_EQ(months[i], grid->Cells(2, 1));
        }
    }
}

// The list follows the grid's mode: right to left it reads from the right
// with its scroll bar on the left, whether the grid had the mode before the
// list was made or was given it later.
TEST_F(VeltraGridPickList, TheListOfARightToLeftGridHasTheRightToLeftStyles) {
    constexpr DWORD kRightToLeftStyles = WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR;
    const auto listStyles = [this] {
        // The other extended styles are masked out, so the comparison is exact for these two bits.
        return static_cast<DWORD>(GetWindowLongPtrW(ListWnd(), GWL_EXSTYLE)) & kRightToLeftStyles;
    };
    // Set before the list is first opened; the loop below changes the mode of a grid whose list
    // has already been used.
    grid->SetBiDiMode(TBiDiMode::bdRightToLeft);
    Show();
    Go(2, 1);
    Drop();
    EXPECT_EQ(kRightToLeftStyles, listStyles());
    PressKey(EditWnd(), VK_ESCAPE);

    // The first case starts from both styles and so checks that they are taken away again. The
    // reading-only mode changes the text's direction and leaves the scroll bar on the right.
    struct Case {
        TBiDiMode mode;
        DWORD styles;
    } cases[] = {
        {TBiDiMode::bdLeftToRight, 0},
        {TBiDiMode::bdRightToLeftReadingOnly, WS_EX_RTLREADING},
        {TBiDiMode::bdRightToLeft, kRightToLeftStyles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        grid->SetBiDiMode(c.mode);
        Drop();
        EXPECT_EQ(c.styles, listStyles());
        EXPECT_EQ(kMonths.size(), static_cast<size_t>(List()->Items().Count())) << "the items stay";
        PressKey(EditWnd(), VK_ESCAPE);
        EXPECT_FALSE(Dropped());
    }
}

TEST_F(VeltraGridPickList, TheListShowsDropDownCountRowsAtMost) {
    struct Case {
        // The rows shown are the smaller of the item count and the drop-down count: 12 and 10 give
        // 10, 3 and 10 give 3, 12 and 4 give 4.
        int items, dropDownCount, rows;
    } cases[] = {{12, 10, 10}, {3, 10, 3}, {12, 4, 4}};
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.items) + " items, count " + std::to_string(c.dropDownCount));
        Items[2].assign(kMonths.begin(), kMonths.begin() + c.items);
        grid->SetDropDownCount(c.dropDownCount);
        // Row 1 is entered anew, so the editor loads the shortened item list before it drops.
        Go(2, 2);
        Go(2, 1);
        Drop();
        RECT client;
        GetClientRect(ListWnd(), &client);
        // The client area excludes the border and must hold whole rows, with no part of a further
        // item showing.
        EXPECT_EQ(c.rows * ItemHeight(), client.bottom);
        EXPECT_EQ(c.items > c.rows, (GetWindowLongW(ListWnd(), GWL_STYLE) & WS_VSCROLL) != 0) << "scrolls";
        PressKey(EditWnd(), VK_ESCAPE);
    }
}

TEST_F(VeltraGridPickList, TheListOpensBelowTheCellOrAboveItNearTheScreensBottom) {
    Show();
    Go(2, 1);
    Drop();
    RECT list = ListRect(), editor = EditorRect();
    EXPECT_EQ(editor.left, list.left);
    EXPECT_EQ(editor.bottom, list.top);
    EXPECT_GE(list.right - list.left, editor.right - editor.left) << "never narrower than the editor";
    PressKey(EditWnd(), VK_ESCAPE);

    // Fewer than 120 pixels remain below the form's top edge, too few for the list under the
    // second row. The form moves while the list is closed, since the place is checked at the next
    // opening.
    form->SetTop(Screen->Height() - 120);
    PumpUntilIdle();
    Go(2, 2);
    Drop();
    // Both rectangles are read again because the form has moved and the list has changed sides.
    list = ListRect();
    editor = EditorRect();
    EXPECT_EQ(editor.top, list.bottom) << "above: its bottom on the cell's top";
    EXPECT_EQ(editor.left, list.left);
    EXPECT_EQ(EditWnd(), GetFocus()) << "the focus stays in the editor";
    SaveClientImage(form->Handle(), L"veltragrid-picklist-above");
}

TEST_F(VeltraGridPickList, AWideItemWidensTheListToItsText) {
    const String wide = u"An item much wider than the cell it is offered for";
    Items[2].push_back(wide);
    Show();
    Go(2, 1);
    Drop();
    // Measured with the list's own font, since a fresh device context starts with the system font
    // and would give another width. The old font goes back in before the context is released.
    HDC dc = GetDC(ListWnd());
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(ListWnd(), WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, WStr(wide), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(ListWnd(), dc);
    RECT client;
    GetClientRect(ListWnd(), &client);
    // Guards the premise: were the text narrower than the editor, the list would take the editor's
    // width and the next check would mean nothing.
    EXPECT_GT(size.cx, Editor()->Width());
    EXPECT_EQ(size.cx, client.right);
    EXPECT_EQ(EditorRect().left, ListRect().left);
}

TEST_F(VeltraGridPickList, APressOnTheButtonDraggedOntoAnItemAcceptsItOnRelease) {
    grid->SetCells(2, 1, u"March");
    Show();
    Go(2, 1);
    const POINT b = ButtonCentre();
    MouseDownAt(EditWnd(), b.x, b.y);
    ASSERT_TRUE(Dropped()) << "the press drops the list";
    EXPECT_TRUE(Editor()->ButtonPressed());
    // Item 5 is June. The point is taken once the list is open, because its place and top item are
    // known only then.
    const POINT item = ItemPointInEditor(5);
    MouseMoveTo(EditWnd(), item.x, item.y);
    EXPECT_FALSE(Editor()->ButtonPressed()) << "handed over: the button is up";
    EXPECT_EQ(ListWnd(), GetCapture()) << "the list tracks the press";
    EXPECT_EQ(u"June", Selected());
    MouseUpAt(EditWnd(), item.x, item.y);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(u"June", grid->Cells(2, 1));
    EXPECT_EQ(EditWnd(), GetFocus());

    // Released below the list: discarded.
    MouseDownAt(EditWnd(), b.x, b.y);
    const POINT other = ItemPointInEditor(2);
    // The pointer enters the list first so that the list takes over the press. Its selection is
    // then March, so accepting on release would overwrite June.
    MouseMoveTo(EditWnd(), other.x, other.y);
    const RECT list = ListRect();
    POINT outside{list.left + 5, list.bottom + 20};
    ScreenToClient(EditWnd(), &outside);
    MouseMoveTo(EditWnd(), outside.x, outside.y);
    MouseUpAt(EditWnd(), outside.x, outside.y);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(u"June", grid->Cells(2, 1));

    // Released on the button: the list stays; pressed again, it closes.
    Drop();
    MouseDownAt(EditWnd(), b.x, b.y);
    EXPECT_FALSE(Dropped());
    MouseUpAt(EditWnd(), b.x, b.y);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(u"June", grid->Cells(2, 1));
}

TEST_F(VeltraGridPickList, PressesInTheListKeepItOpenAndTheRightButtonsReleaseAccepts) {
    grid->SetCells(2, 1, u"April");
    Show();
    Go(2, 1);
    Drop();
    const POINT item = ItemPoint(7);
    MouseDownAt(ListWnd(), item.x, item.y, MouseButton::Right);
    EXPECT_TRUE(Dropped());
    MouseUpAt(ListWnd(), item.x, item.y, MouseButton::Right);
    EXPECT_FALSE(Dropped());
    // The right button does not select the item under the pointer: it was pressed over August, but
    // the selection was still April. The left press below does select it.
    EXPECT_EQ(u"April", grid->Cells(2, 1)) << "the item selected at that moment";
    EXPECT_EQ(1, Count("closeup"));

    Drop();
    MouseDownAt(ListWnd(), item.x, item.y);
    EXPECT_TRUE(Dropped()) << "a press inside the list names the list";
    EXPECT_EQ(EditWnd(), GetFocus()) << "the list never takes the focus";
    MouseUpAt(ListWnd(), item.x, item.y);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(u"August", grid->Cells(2, 1));
    EXPECT_EQ(EditWnd(), GetFocus());
}

TEST_F(VeltraGridPickList, APressElsewhereClosesWithoutAccepting) {
    auto* other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 205, 100, 21);
    grid->SetCells(2, 1, u"May");
    Show();
    Go(2, 1);
    Drop();
    // The selection moves to June, so a cell that still reads May shows that the press elsewhere
    // accepted nothing.
    TypeText(EditWnd(), u"ju");
    ClickAt(other->Handle(), 5, 5);
    EXPECT_FALSE(Editor()->PickListVisible());
    EXPECT_EQ(u"May", grid->Cells(2, 1));

    // The click gave the focus to the other edit control; the second half needs it back in the
    // grid.
    grid->SetFocus();
    PumpUntilIdle();
    Drop();
    // Row 0 is a header, so the click does not move the current cell. The list opened on May
    // itself this time, so the cell's text cannot tell an accept from a discard; the "closeup"
    // count does.
    const RECT header = grid->CellRect(4, 0);
    ClickAt(grid->Handle(), header.left + 3, header.top + 3); // the editor keeps the focus
    EXPECT_EQ(EditWnd(), GetFocus());
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(u"May", grid->Cells(2, 1));
    EXPECT_EQ(0, Count("closeup"));
}

// A press on the button soon after the press on the grid that selected the
// cell completes a double-click, which the button drops.
TEST_F(VeltraGridPickList, AQuickPressAfterSelectingTheCellNeitherTracksNorDrops) {
    Show();
    const RECT cell = grid->CellRect(2, 2);
    // Taken before the first click, so the measured span is never shorter than the one between the
    // two presses. If it is under the limit, the double-click condition surely held.
    const DWORD start = GetTickCount();
    ClickAt(grid->Handle(), cell.left + 5, cell.top + 5);
    ASSERT_EQ(2, grid->Row());
    const POINT b = ButtonCentre();
    // Time decides here and not distance: the first press was near the cell's left edge, this one
    // is on the button.
    MouseDownAt(EditWnd(), b.x, b.y);
    if (GetTickCount() - start >= GetDoubleClickTime()) GTEST_SKIP() << "the machine was too slow for a double-click";
    EXPECT_FALSE(Editor()->ButtonPressed());
    EXPECT_FALSE(Editor()->PickListVisible());
    MouseUpAt(EditWnd(), b.x, b.y);
    Drop(); // the next press is an ordinary one
}

TEST_F(VeltraGridPickList, TheListHoldsEachItemOnceHoweverOftenTheCellIsEntered) {
    Show();
    // Six loads of pick list cells; if each added to the items instead of replacing them, the
    // count would be a multiple of 12.
    for (int i = 0; i < 3; ++i) {
        Go(2, 1);
        Go(2, 2);
    }
    Drop();
    TypeText(EditWnd(), u"s");
    PressKey(EditWnd(), VK_RETURN); // the accepted pick reloads the editor
    EXPECT_EQ(u"September", grid->Cells(2, 2));
    EXPECT_EQ(12, List()->Items().Count());
    // Alt+Down first moves to row 3 and then drops that cell's list. The control itself is asked
    // this time, as its rows could differ from what Items reports.
    PressKey(EditWnd(), VK_DOWN, Mod::Alt);
    EXPECT_EQ(12, static_cast<int>(SendMessageW(ListWnd(), LB_GETCOUNT, 0, 0)));
}

TEST_F(VeltraGridPickList, AReadOnlyPickListCellTakesThePick) {
    ReadOnly[2] = true;
    Show();
    Go(2, 3);
    // No list is open, so the character goes to the edit control, which refuses it. Once the list
    // is dropped, "f" goes to the search instead, and the pick is written despite the flag.
    TypeText(EditWnd(), u"q");
    EXPECT_EQ(u"", EditText()) << "the text is read-only";
    Drop();
    TypeText(EditWnd(), u"f");
    PressKey(EditWnd(), VK_RETURN);
    EXPECT_EQ(u"February", grid->Cells(2, 3));
}

TEST_F(VeltraGridPickList, AnEmptyListDoesNotDrop) {
    Items[2].clear();
    Show();
    Go(2, 1);
    const POINT b = ButtonCentre();
    MouseDownAt(EditWnd(), b.x, b.y);
    EXPECT_TRUE(Editor()->ButtonPressed()) << "the button still tracks";
    MouseUpAt(EditWnd(), b.x, b.y);
    EXPECT_FALSE(Editor()->PickListVisible());
    PressKey(EditWnd(), VK_RETURN);
    // The third way to open it, after the button and Enter. The key also moves down a row, where
    // the column's list is just as empty.
    PressKey(EditWnd(), VK_DOWN, Mod::Alt);
    EXPECT_FALSE(Editor()->PickListVisible());
    EXPECT_EQ(0, Count("closeup"));
}

} // namespace
