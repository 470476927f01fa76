// Editing in the memo against the native edit control: the same keys,
// characters and messages, sent the same way to both, leave the same text,
// selection, undo state and view. Where the native control under Wine
// departs from the documented behaviour, the memo's expected state is
// written out instead.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

using TAction = std::function<void(HWND)>;

TAction Key(WORD vk, unsigned mods = Mod::None) {
    return [=](HWND h) { PressKey(h, vk, mods); };
}
TAction Type(std::u16string text) {
    return [=](HWND h) { TypeText(h, text); };
}
TAction Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return [=](HWND h) { SendMessageW(h, msg, wp, lp); };
}
TAction Replace(const wchar_t* text) { return Send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text)); }

TAction Paste(std::wstring text) {
    return [=](HWND h) {
        ASSERT_TRUE(SetClipboardText(h, text));
        PressKey(h, 'V', Mod::Ctrl);
    };
}

// A text on one line, its line breaks as '|'.
std::wstring Flat(std::wstring text) {
    for (size_t i = 0; (i = text.find(L"\r\n", i)) != std::wstring::npos;) text.replace(i, 2, L"|");
    return text;
}

// What a case compares: text, selection, whether undo is possible, the
// first row shown, where the first character stands and the clipboard.
std::wstring StateOf(HWND h) {
    const int n = static_cast<int>(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(h, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    DWORD s = 0, e = 0;
    SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    const LRESULT first = SendMessageW(h, EM_POSFROMCHAR, 0, 0);
    return L"[" + Flat(text) + L"] sel " + std::to_wstring(s) + L"-" + std::to_wstring(e) + L" undo " +
           std::to_wstring(SendMessageW(h, EM_CANUNDO, 0, 0)) + L" top " +
           std::to_wstring(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0)) + L" y0 " +
           std::to_wstring(n > 0 ? msg::YPos(first) : 0) + L" clip [" + Flat(ClipboardText(h)) + L"]";
}

// The caret to the start of display row `row`.
TAction ToRow(int row) {
    return [=](HWND h) {
        const LRESULT start = SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(row), 0);
        SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(start), start);
    };
}

// A wrapping memo and a native multi-line edit control of the same size,
// styles and font, side by side.
class MemoEdit : public testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(20, 20, 360, 240);
        memo = new TMemo(form);
        memo->SetParent(form);
        memo->SetAlign(TAlign::alClient);
        memo->SetScrollBars(TScrollStyle::ssVertical);
        form->Show();
        PumpUntilIdle();
        RECT r;
        GetWindowRect(memo->Handle(), &r);
        parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 420, 20, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        native = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                 WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL,
                                 0, 0, r.right - r.left, r.bottom - r.top, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        SendMessageW(native, WM_SETFONT, reinterpret_cast<WPARAM>(memo->Font().Handle()), TRUE);
        PumpUntilIdle();
    }
    void TearDown() override {
        DestroyWindow(parent);
        delete form;
        PumpUntilIdle();
    }
    HWND M() { return memo->Handle(); }
    // Text, selection, an empty undo record and the view at the top.
    void Reset(HWND h, const std::wstring& text, int selStart, int selEnd) {
        SendMessageW(h, EM_SETREADONLY, FALSE, 0);
        SendMessageW(h, EM_LIMITTEXT, 0, 0);
        SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(selStart), selEnd);
        SendMessageW(h, EM_SCROLLCARET, 0, 0);
        SendMessageW(h, EM_EMPTYUNDOBUFFER, 0, 0);
        ASSERT_TRUE(SetClipboardText(h, L"clip"));
        SetForegroundWindow(GetAncestor(h, GA_ROOT));
        SetFocus(h);
        PumpUntilIdle();
    }
    std::wstring Run(HWND h, const std::wstring& text, int selStart, int selEnd, const std::vector<TAction>& actions) {
        Reset(h, text, selStart, selEnd);
        for (const TAction& a : actions) a(h);
        PumpUntilIdle();
        return StateOf(h);
    }
    TForm* form = nullptr;
    TMemo* memo = nullptr;
    HWND parent = nullptr;
    HWND native = nullptr;
};

std::wstring Numbered(int lines) {
    std::wstring text;
    for (int i = 1; i <= lines; ++i) text += L"line " + std::to_wstring(i) + (i < lines ? L"\r\n" : L"");
    return text;
}

struct TEditCase {
    const char* what;
    std::wstring text;
    int selStart, selEnd;
    std::vector<TAction> actions;
    // The memo's state where the native control under Wine departs from
    // its own rule; empty: the native control's state.
    std::wstring wineDeparts = {};
};

// Each case runs on the native control and on the memo; their states after
// it must agree.
TEST_F(MemoEdit, KeysAndUndoLeaveWhatTheEditControlLeaves) {
    const std::wstring thirty = Numbered(30);
    const std::wstring longWord = std::wstring(150, L'a') + L" b";
    const TEditCase cases[] = {
        // Typed and inserted lines stay in view: the top row does not move
        // for text that goes in at its start.
        {"typing two lines into the empty memo", L"", 0, 0, {Type(u"a"), Key(VK_RETURN), Type(u"b")}},
        {"typing three lines", L"", 0, 0, {Type(u"a"), Key(VK_RETURN), Type(u"b"), Key(VK_RETURN), Type(u"c")}},
        {"EM_REPLACESEL of three lines", L"", 0, 0, {Replace(L"a\r\nb\r\nc")}},
        {"typing at the start of the top row", thirty, 0, 0,
         {Send(EM_LINESCROLL, 0, 5), Send(EM_SETSEL, 40, 40), Type(u"xy")}},
        // The undo record holds what was changed, not what was asked for.
        {"undo after the limit cut what it puts back", L"", 0, 0,
         {Type(u"abc"), Send(EM_SETSEL, 1, 1), Key(VK_BACK), Send(EM_LIMITTEXT, 1), Send(EM_UNDO)}},
        {"undo when the limit lets nothing back in", L"", 0, 0,
         {Type(u"abc"), Send(EM_SETSEL, 3, 3), Key(VK_BACK), Send(EM_LIMITTEXT, 2), Type(u"z"), Send(EM_SETSEL, 0, 1),
          Send(EM_UNDO)}},
        {"a second undo after that", L"", 0, 0,
         {Type(u"abc"), Send(EM_SETSEL, 1, 1), Key(VK_BACK), Send(EM_LIMITTEXT, 1), Send(EM_UNDO), Send(EM_UNDO)}},
        // An edit, even of nothing, ends a run of Up and Down (the memo's
        // column for them, kept over shorter rows, is forgotten).
        {"Down after replacing nothing", L"a long line here\r\nab\r\na long line there", 10, 10,
         {Key(VK_DOWN), Replace(L""), Key(VK_DOWN)}},
        // Backspace at the start and Delete at the end take nothing, but
        // show the caret.
        {"Backspace at the start, scrolled away", thirty, 0, 0, {Send(EM_LINESCROLL, 0, 5), Key(VK_BACK)}},
        {"Delete at the end, scrolled away", thirty, 255, 255, {Send(EM_LINESCROLL, 0, -5), Key(VK_DELETE)}},
        // At the length limit nothing goes in, but the caret is shown.
        {"typing at the limit, scrolled away", thirty, 0, 0,
         {Send(EM_LIMITTEXT, thirty.size()), Send(EM_LINESCROLL, 0, 5), Type(u"x")}},
        {"EM_REPLACESEL at the limit, scrolled away", thirty, 0, 0,
         {Send(EM_LIMITTEXT, thirty.size()), Send(EM_LINESCROLL, 0, 5), Replace(L"abc")}},
        // Adjacent insertions, however made, are one step; undo selects what
        // it puts back.
        {"typing, pasting and replacing at one place undo together", L"base ", 5, 5,
         {Type(u"ab"), Paste(L"cd"), Replace(L"ef"), Type(u"g"), Key('Z', Mod::Ctrl)}},
        {"undo of a replaced selection selects the old text", L"one two three", 4, 7,
         {Type(u"xyz"), Key('Z', Mod::Ctrl)}},
        {"undo of a Backspace run", L"one two three", 7, 7,
         {Key(VK_BACK), Key(VK_BACK), Key(VK_BACK), Key('Z', Mod::Ctrl)}},
        {"undo of a Delete run", L"one two three", 4, 4, {Key(VK_DELETE), Key(VK_DELETE), Key('Z', Mod::Ctrl)}},
        {"typing elsewhere starts a new step", L"one two", 3, 3,
         {Key(VK_BACK), Type(u"X"), Key(VK_LEFT), Key(VK_LEFT), Type(u"Y"), Key('Z', Mod::Ctrl)}},
        {"undo, then redo", L"one two", 3, 3, {Type(u"!!"), Key('Z', Mod::Ctrl), Key('Z', Mod::Ctrl)}},
        // Delete with modifiers.
        {"Ctrl+Delete deletes to the end of the line", L"one two three\r\nnext", 4, 4, {Key(VK_DELETE, Mod::Ctrl)}},
        {"Ctrl+Delete at a line's end", L"one\r\ntwo", 3, 3, {Key(VK_DELETE, Mod::Ctrl)}},
        // Delete selects what it takes, showing its end, before it deletes.
        {"Delete at the end of the last row shown", thirty, 0, 0, {Key(VK_NEXT), Key(VK_END), Key(VK_DELETE)}},
        {"Ctrl+Delete on a wrapped row shown last", thirty + L"\r\n" + longWord, 0, 0,
         {Send(EM_SETSEL, thirty.size() + 2, thirty.size() + 2), Send(EM_SCROLLCARET), Key(VK_DELETE, Mod::Ctrl)}},
        {"Shift+Delete deletes the character before the caret", L"abc", 2, 2, {Key(VK_DELETE, Mod::Shift)}},
        {"Shift+Delete cuts a selection", L"abcdef", 1, 3, {Key(VK_DELETE, Mod::Shift)}},
        {"Ctrl+Shift+Delete does nothing", L"abcdef", 2, 2, {Key(VK_DELETE, Mod::Ctrl | Mod::Shift)}},
        // Paging moves the caret a full page and scrolls only as needed.
        {"Page Down from the top", thirty, 0, 0, {Key(VK_NEXT)}},
        {"Page Down from a column", thirty, 2, 2, {Key(VK_NEXT)}},
        {"Page Down twice", thirty, 0, 0, {Key(VK_NEXT), Key(VK_NEXT)}},
        // A page past the last line lands on the last line, in the caret's
        // column as every other page does; Wine's control goes to the
        // line's start when that line was not laid out yet (out of view).
        {"Page Down past the end, from a column", thirty, 2, 2, {Key(VK_NEXT), Key(VK_NEXT)},
         L"[" + Flat(thirty) + L"] sel 254-254 undo 0 top 15 y0 -194 clip [clip]"},
        {"Page Down past the end, scrolled", thirty, 138, 138, {Key(VK_NEXT)},
         L"[" + Flat(thirty) + L"] sel 255-255 undo 0 top 15 y0 -194 clip [clip]"},
        {"Page Down, then Page Up", thirty, 0, 0, {Key(VK_NEXT), Key(VK_NEXT), Key(VK_PRIOR)}},
        // Past a wrapped row's end, Up and Page Up leave the caret at that
        // row's end (Up from there stays on the first row). Wine's control
        // then scrolls to show the row after, where the position starts,
        // leaving the caret out of view; the memo shows the caret.
        {"Up past a wrapped row's end, then Up", L"aaaa " + longWord, 0, 0,
         {ToRow(2), Key(VK_LEFT), Key(VK_UP), Key(VK_UP)}},
        {"Page Up past a wrapped row's end, then Up", L"aaaa " + longWord + L"\r\n" + thirty, 0, 0,
         {Key(VK_NEXT), Key(VK_END), Key(VK_PRIOR), Key(VK_UP)},
         L"[aaaa " + longWord + L"|" + Flat(thirty) + L"] sel 5-5 undo 0 top 0 y0 1 clip [clip]"},
        {"Page Up from a wrapped row's end", thirty + L"\r\n" + longWord, 0, 0,
         {Send(EM_SETSEL, thirty.size() + 2, thirty.size() + 2), Key(VK_END), Key(VK_PRIOR)}},
        {"Ctrl+Delete at a wrapped row's end takes the next row", L"aaaa " + longWord, 0, 0,
         {ToRow(2), Key(VK_LEFT), Key(VK_UP), Key(VK_DELETE, Mod::Ctrl), Key(VK_UP)}},
        {"Shift+Page Down selects", thirty, 0, 0, {Key(VK_NEXT, Mod::Shift)}},
        {"Page Down near the end", thirty, 0, 0, {Key(VK_END, Mod::Ctrl), Key(VK_UP), Key(VK_NEXT)}},
        {"the scroll bar's page down", thirty, 0, 0, {Send(WM_VSCROLL, SB_PAGEDOWN)}},
        {"the scroll bar's page down and up", thirty, 0, 0,
         {Send(WM_VSCROLL, SB_PAGEDOWN), Send(WM_VSCROLL, SB_PAGEDOWN), Send(WM_VSCROLL, SB_PAGEUP)}},
        {"EM_SCROLL by pages", thirty, 0, 0, {Send(EM_SCROLL, SB_PAGEDOWN)}},
        // Ctrl+Left and Ctrl+Right: words are runs of non-blanks, and a word
        // too long for a row has a stop where it is broken.
        {"Ctrl+Right over punctuation inside a word", L"one,two three", 0, 0, {Key(VK_RIGHT, Mod::Ctrl)}},
        {"Ctrl+Left over punctuation inside a word", L"one two.three", 13, 13, {Key(VK_LEFT, Mod::Ctrl)}},
        {"Ctrl+Right stops where a long word is broken", longWord, 0, 0,
         {Key(VK_RIGHT, Mod::Ctrl), Key(VK_RIGHT, Mod::Ctrl)}},
        {"Ctrl+Left goes to a long word's start", longWord, 0, 0,
         {Key(VK_END, Mod::Ctrl), Key(VK_LEFT, Mod::Ctrl), Key(VK_LEFT, Mod::Ctrl)}},
        // Wine's control has words end where its line-breaking rules allow a
        // break (after a hyphen, not before a comma); the documented default
        // procedure at blanks.
        {"Ctrl+Right over a hyphen", L"well-known words", 0, 0, {Key(VK_RIGHT, Mod::Ctrl)},
         L"[well-known words] sel 11-11 undo 0 top 0 y0 1 clip [clip]"},
        {"Ctrl+Right over a comma between blanks", L"one , two", 0, 0,
         {Key(VK_RIGHT, Mod::Ctrl), Key(VK_RIGHT, Mod::Ctrl)}, L"[one , two] sel 6-6 undo 0 top 0 y0 1 clip [clip]"},
        // Wine's control looks for the word start within the caret's row:
        // from the start of a wrapped row it does not move.
        {"Ctrl+Left from the start of a wrapped row", longWord, 0, 0, {ToRow(2), Key(VK_LEFT, Mod::Ctrl)},
         L"[" + longWord + L"] sel 0-0 undo 0 top 0 y0 1 clip [clip]"},
        {"Ctrl+Backspace deletes nothing", L"one two", 7, 7, {Key(VK_BACK, Mod::Ctrl)}},
        // Read-only: WM_CUT copies and deletes nothing, the keys do nothing.
        {"Ctrl+X in a read-only memo", L"abcdef", 1, 3, {Send(EM_SETREADONLY, TRUE), Key('X', Mod::Ctrl)}},
        {"Shift+Delete in a read-only memo", L"abcdef", 1, 3, {Send(EM_SETREADONLY, TRUE), Key(VK_DELETE, Mod::Shift)}},
        {"WM_CUT in a read-only memo", L"abcdef", 1, 3, {Send(EM_SETREADONLY, TRUE), Send(WM_CUT)}},
        // An edit that leaves fewer rows below the top than the view shows
        // scrolls back until the last row is at the bottom.
        {"deleting the last lines", thirty, 0, 0,
         {Key(VK_END, Mod::Ctrl), Send(EM_SETSEL, 150, 255), Key(VK_DELETE)}},
        {"deleting the last lines with Backspace", thirty, 0, 0,
         {Key(VK_END, Mod::Ctrl), Send(EM_SETSEL, 200, 255), Key(VK_BACK)}},
        // Read-only: Return moves to the next line's start.
        {"Return in a read-only memo", L"one\r\ntwo\r\nthree", 5, 5, {Send(EM_SETREADONLY, TRUE), Key(VK_RETURN)}},
        {"Return on the last line of a read-only memo", L"one\r\ntwo", 6, 6,
         {Send(EM_SETREADONLY, TRUE), Key(VK_RETURN)}},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring nativeState = Run(native, c.text, c.selStart, c.selEnd, c.actions);
        const std::wstring expected = c.wineDeparts.empty() ? nativeState : c.wineDeparts;
        EXPECT_NE(c.wineDeparts, nativeState) << "Wine's control now does as the memo";
        EXPECT_EQ(expected, Run(M(), c.text, c.selStart, c.selEnd, c.actions));
    }
}

// Ctrl with Alt held is AltGr, with which keyboards type characters: no
// Ctrl shortcut runs, whether from the key or from a control character.
TEST_F(MemoEdit, AltGrNeverRunsACtrlShortcut) {
    auto altGrChar = [](Char c) {
        return [c](HWND h) {
            BYTE state[256];
            GetKeyboardState(state);
            BYTE saved[256];
            memcpy(saved, state, sizeof state);
            for (int vk : {VK_CONTROL, VK_LCONTROL, VK_MENU, VK_RMENU}) state[vk] |= 0x80;
            SetKeyboardState(state);
            PostMessageW(h, WM_CHAR, c, 1);
            PumpUntilIdle();
            SetKeyboardState(saved);
        };
    };
    struct Case {
        const char* what;
        std::vector<TAction> actions;
        std::wstring state;
    } cases[] = {
        {"Ctrl+Alt+A", {Key('A', Mod::Ctrl | Mod::Alt)}, L"[abc def] sel 3-3 undo 0 top 0 y0 1 clip [clip]"},
        {"Ctrl+Alt+V", {Key('V', Mod::Ctrl | Mod::Alt)}, L"[abc def] sel 3-3 undo 0 top 0 y0 1 clip [clip]"},
        {"Ctrl+Alt+Delete", {Key(VK_DELETE, Mod::Ctrl | Mod::Alt)}, L"[abcdef] sel 3-3 undo 1 top 0 y0 1 clip [clip]"},
        {"Ctrl+Alt+Insert", {Key(VK_INSERT, Mod::Ctrl | Mod::Alt)}, L"[abc def] sel 3-3 undo 0 top 0 y0 1 clip [clip]"},
        {"AltGr's control characters", {altGrChar(0x01), altGrChar(0x16), altGrChar(0x18), altGrChar(0x1A)},
         L"[abc def] sel 3-3 undo 0 top 0 y0 1 clip [clip]"},
        {"typing after them", {Type(u"x"), altGrChar(0x1A)}, L"[abcx def] sel 4-4 undo 1 top 0 y0 1 clip [clip]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Run(M(), L"abc def", 3, 3, c.actions), c.state);
    }
}

// EM_SCROLL answers the rows it scrolled (as many as there were to show)
// and TRUE, or FALSE for a code it does not take. Wine's control answers
// FALSE where nothing was left to scroll; the documentation, and the memo,
// TRUE.
TEST_F(MemoEdit, EmScrollAnswersTheRowsScrolled) {
    const WPARAM codes[] = {SB_PAGEDOWN, SB_LINEDOWN, SB_PAGEDOWN, SB_PAGEUP, SB_LINEUP, SB_PAGEUP, SB_TOP};
    std::vector<int> rows[2];
    int i = 0;
    for (HWND h : {native, M()}) {
        Reset(h, Numbered(30), 0, 0);
        for (WPARAM code : codes) {
            const LRESULT r = SendMessageW(h, EM_SCROLL, code, 0);
            rows[i].push_back(static_cast<int16_t>(LOWORD(r)));
            if (h == M()) {
                EXPECT_EQ(HIWORD(r), code == SB_TOP ? FALSE : TRUE) << code;
            }
        }
        ++i;
    }
    EXPECT_EQ(rows[0], rows[1]);
}

// The text's rectangle: where rows start, how many show whole.
TEST_F(MemoEdit, TheTextRectangleIsTheEditControls) {
    std::wstring answers[2];
    int i = 0;
    for (HWND h : {native, M()}) {
        RECT r{}, c{};
        SendMessageW(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        GetClientRect(h, &c);
        answers[i++] = std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) +
                       L"," + std::to_wstring(r.bottom) + L" of " + std::to_wstring(c.right) + L"x" +
                       std::to_wstring(c.bottom);
    }
    EXPECT_EQ(answers[0], answers[1]);
}

// Tabs stand where the native control puts them: by default every 32
// dialog template units of the font, else at the stops EM_SETTABSTOPS set.
TEST_F(MemoEdit, TabStopsStandWhereTheEditControlPutsThem) {
    const std::wstring text = L"a\tbb\tccc\td\te";
    struct Case {
        const char* what;
        std::vector<UINT> stops;
    } cases[] = {
        {"the default", {}},
        {"every 20 units", {20}},
        {"every 7 units", {7}},
        {"three stops, then the default", {10, 30, 45}},
    };
    auto xs = [&](HWND h) {
        std::wstring out;
        for (int i = 0; i < static_cast<int>(text.size()); ++i)
            if (i == 0 || text[static_cast<size_t>(i) - 1] == L'\t')
                out += std::to_wstring(msg::XPos(SendMessageW(h, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0))) + L" ";
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring answers[2];
        int i = 0;
        for (HWND h : {native, M()}) {
            Reset(h, text, 0, 0);
            const LRESULT set = SendMessageW(h, EM_SETTABSTOPS, c.stops.size(),
                                             reinterpret_cast<LPARAM>(c.stops.empty() ? nullptr : c.stops.data()));
            EXPECT_TRUE(set);
            InvalidateRect(h, nullptr, TRUE);
            answers[i++] = xs(h);
        }
        EXPECT_EQ(answers[0], answers[1]);
    }
    // The default is eight dialog base units of the letters, not of the
    // font's own average width.
    Reset(M(), L"\tx", 0, 0);
    SendMessageW(M(), EM_SETTABSTOPS, 0, 0);
    HDC dc = GetDC(M());
    HGDIOBJ old = SelectObject(dc, memo->Font().Handle());
    SIZE letters{};
    GetTextExtentPoint32W(dc, L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 52, &letters);
    SelectObject(dc, old);
    ReleaseDC(M(), dc);
    const int origin = msg::XPos(SendMessageW(M(), EM_POSFROMCHAR, 0, 0));
    EXPECT_EQ(msg::XPos(SendMessageW(M(), EM_POSFROMCHAR, 1, 0)) - origin, 8 * ((letters.cx / 26 + 1) / 2));
}

} // namespace
