// The memo's view against the native edit control it replaces: the same
// messages give the same answers and notices; typing, selecting, the
// clipboard, undo and the context menu work as there; long lines wrap and
// scroll. Input goes through the thread's message queue.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/MenuDriver.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// Asks for the length first and gives WM_GETTEXT a buffer one longer, because the size passed with
// that message counts the terminating null. The result is cut to the count WM_GETTEXT returns, so
// the terminator and unused space stay out of it.
String TextOf(HWND h) {
    const int n = static_cast<int>(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    const int got = static_cast<int>(SendMessageW(h, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    return FromW(text.c_str(), static_cast<size_t>(got));
}

// A memo that records the notices its parent reflects back to it.
class TRecordingMemo : public TMemo {
public:
    using TMemo::TMemo;
    // Notify codes in the order of arrival. Tests clear the list after their own preparation, so
    // that it holds what the messages under test caused.
    std::vector<WORD> Notices;
    // Notes the code and then hands the message on unchanged, so the memo still handles its own
    // notices as it would without the recording.
    void WndProc(TMessage& m) override {
        if (m.Msg == CN_COMMAND) Notices.push_back(static_cast<WORD>(msg::NotifyCode(m.WParam)));
        TMemo::WndProc(m);
    }
};

// A plain parent for the native control that records its notices.
std::vector<WORD>* g_nativeNotices = nullptr;
// The native edit reports to its parent with WM_COMMAND, so its notices can be caught here. A
// window procedure has no fixture object to write to, hence the global pointer; while that is
// null, notices are dropped. The parameter msg does not get in the way of msg::NotifyCode, since a
// name before :: is looked up among namespaces and types.
LRESULT CALLBACK RecordingParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && g_nativeNotices) g_nativeNotices->push_back(static_cast<WORD>(msg::NotifyCode(wp)));
    return DefWindowProcW(h, msg, wp, lp);
}

// Gives each test a shown form with a focused memo filling it, and the helpers for asking that
// memo by message. The memo has the form as its owner and goes with it, so a test must not delete
// it.
class MemoView : public testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(20, 20, 360, 240);
        memo = new TRecordingMemo(form);
        memo->SetParent(form);
        memo->SetAlign(TAlign::alClient);
        form->Show();
        // Keys sent through the input queue go to the focused window of the foreground thread, so
        // the form comes to the front before the memo takes the focus. The pump then lets showing,
        // painting and focus messages finish before the test body starts.
        SetForegroundWindow(form->Handle());
        memo->SetFocus();
        PumpUntilIdle();
    }
    void TearDown() override {
        // Deleting the form also frees the controls it owns, among them the second memo that
        // RowMessagesFollowEdits makes. Pumping afterwards drains what the destruction posted, so
        // that the next test starts with an empty queue.
        delete form;
        PumpUntilIdle();
    }
    // The handle is asked for at each use, so nothing in the fixture is left holding a stale one
    // if a changed property gives the memo a new window.
    HWND M() { return memo->Handle(); }
    // The client point of the boundary before pos, a little inside its row.
    POINT At(int pos) {
        const LRESULT r = SendMessageW(M(), EM_POSFROMCHAR, static_cast<WPARAM>(pos), 0);
        return POINT{msg::XPos(r), msg::YPos(r) + 3};
    }
    // Reads the positions through the two pointers and not from the result, which packs each into
    // 16 bits. ALongSingleLineScrollsToItsEnd needs this: its caret stands beyond 1,000,000. The
    // start is the smaller number even when the caret is at the front of the selection.
    void Sel(int& start, int& end) {
        DWORD s = 0, e = 0;
        SendMessageW(M(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        start = static_cast<int>(s);
        end = static_cast<int>(e);
    }
    std::pair<int, int> Sel() {
        int s, e;
        Sel(s, e);
        return {s, e};
    }
    TForm* form = nullptr;
    TRecordingMemo* memo = nullptr;
};

// ---------------------------------------------------------------- the native control's answers

// The native control and the view side by side, unwrapped, with the same
// styles, size, font and text. Each case sends the same messages to both;
// its answers (results, texts, selections, notices) must agree.
class MemoAgainstNative : public MemoView {
protected:
    // The base must run first, since the native control copies the memo's size and font. Wrapping
    // is turned off because the native control has ES_AUTOHSCROLL and does not wrap; otherwise
    // line numbers and counts could not be compared.
    void SetUp() override {
        MemoView::SetUp();
        memo->SetWordWrap(false);
        memo->SetScrollBars(TScrollStyle::ssBoth);
        PumpUntilIdle();
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingParentProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"MemoTestNativeParent";
        // Runs once for each test of this fixture. From the second time on the class already
        // exists and the call fails; the result is ignored because the class registered first
        // serves just as well.
        RegisterClassW(&wc);
        // Measured after the scroll bars are set and the queue is empty, so the size is the memo's
        // final one. The parent is a bare popup without a frame, which leaves the native child the
        // whole of that size.
        RECT r;
        GetWindowRect(M(), &r);
        parent = CreateWindowExW(0, L"MemoTestNativeParent", L"native", WS_POPUP | WS_VISIBLE, 420, 20,
                                 r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
        native = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                 WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                                     ES_WANTRETURN | WS_VSCROLL | WS_HSCROLL,
                                 0, 0, r.right - r.left, r.bottom - r.top, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        // The same font gives both controls the same row height, which the EM_POSFROMCHAR case
        // compares. The edit control uses the font without owning it, so the memo has to outlive
        // the native window; TearDown keeps to that order.
        SendMessageW(native, WM_SETFONT, reinterpret_cast<WPARAM>(memo->Font().Handle()), TRUE);
        // A limit of 0 stands for the largest the control allows, so its default limit plays no
        // part in the comparison.
        SendMessageW(native, EM_LIMITTEXT, 0, 0);
        // Set last, so that notices sent while the control is created and prepared are not
        // recorded.
        g_nativeNotices = &nativeNotices;
    }
    void TearDown() override {
        // Cleared before the window goes, so that notices sent during destruction are not written
        // to the list. Destroying the parent takes the native child with it, and the memo whose
        // font it uses is freed after that.
        g_nativeNotices = nullptr;
        DestroyWindow(parent);
        MemoView::TearDown();
    }
    HWND parent = nullptr;
    HWND native = nullptr;
    std::vector<WORD> nativeNotices;
};

TEST_F(MemoAgainstNative, EveryMessageAnswersAsTheEditControl) {
    const std::wstring text = L"first line\r\n\r\nthird \x00e9t\x00e9 line\r\na\tb\r\nlast";
    using Probe = std::function<std::wstring(HWND)>;
    // Answers are compared as text, so one expectation covers numbers, texts and selections alike,
    // and a failure prints what each control said.
    auto num = [](LRESULT r) { return std::to_wstring(static_cast<long long>(r)); };
    auto sel = [](HWND h) {
        DWORD s = 0, e = 0;
        LRESULT r = SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        return L"sel " + std::to_wstring(s) + L"-" + std::to_wstring(e) + L" (" + std::to_wstring(r) + L")";
    };
    // String holds 16-bit units, as wchar_t does on Windows, which is why the cast can read it.
    // The temporary String lives until the whole expression is done, long enough for the copy.
    auto text_ = [](HWND h) { return L"text [" + std::wstring(reinterpret_cast<const wchar_t*>(TextOf(h).c_str())) + L"]"; };
    // Captures by value, so a probe can be stored in the table and run after this call has
    // returned. Pointers passed as lp are not copied, which is fine for the string literals used
    // here.
    auto send = [num](UINT m, WPARAM wp, LPARAM lp) { return [=](HWND h) { return num(SendMessageW(h, m, wp, lp)); }; };
    // Runs the probes in order against one window and joins their answers. Later probes see what
    // earlier ones did, so a case can change something and then ask about it.
    auto all = [](std::vector<Probe> probes) {
        return [probes](HWND h) {
            std::wstring out;
            for (const Probe& p : probes) out += p(h) + L"; ";
            return out;
        };
    };
    const int length = static_cast<int>(text.size());
    std::vector<Probe> perChar, perLine;
    // Goes one past the end: positions 0 to 40 for a text of 39 characters, so the end itself and
    // an index out of range are compared too.
    for (int i = 0; i <= length + 1; ++i) {
        perChar.push_back(send(EM_LINEFROMCHAR, static_cast<WPARAM>(i), 0));
        perChar.push_back(send(EM_LINELENGTH, static_cast<WPARAM>(i), 0));
    }
    for (int line = 0; line <= 6; ++line) {
        perLine.push_back(send(EM_LINEINDEX, static_cast<WPARAM>(line), 0));
        perLine.push_back([line](HWND h) {
            // EM_GETLINE takes the buffer's size in characters from its first WORD. The control
            // does not add a terminating null, so the text is taken by the returned count; max
            // keeps a negative result from becoming a huge length.
            wchar_t buf[64] = {};
            *reinterpret_cast<WORD*>(buf) = 60;
            const LRESULT n = SendMessageW(h, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buf));
            return std::to_wstring(n) + L":" + std::wstring(buf, static_cast<size_t>(std::max<LRESULT>(0, n)));
        });
    }
    struct Case {
        const char* what;
        Probe act;
        // Wine's control sends EN_CHANGE twice for an undo, and once for an
        // undo with nothing to undo: its notices are not the model there.
        bool sameNotices = true;
    } cases[] = {
        {"WM_GETTEXTLENGTH", send(WM_GETTEXTLENGTH, 0, 0)},
        {"WM_GETTEXT", text_},
        {"WM_GETTEXT into a short buffer",
         [](HWND h) {
             // Filled with marks to show how far the control writes. A size of 5 includes the
             // null, so four characters and the null are expected, and comparing all five places
             // takes in the terminator as well.
             wchar_t buf[6] = {L'#', L'#', L'#', L'#', L'#', L'#'};
             LRESULT n = SendMessageW(h, WM_GETTEXT, 5, reinterpret_cast<LPARAM>(buf));
             return std::to_wstring(n) + L":" + std::wstring(buf, 5);
         }},
        {"WM_SETTEXT", all({[](HWND h) { return std::to_wstring(SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"new\r\ntext"))); }, text_, sel, send(EM_GETMODIFY, 0, 0), send(EM_GETLINECOUNT, 0, 0), send(EM_CANUNDO, 0, 0)})},
        {"EM_SETSEL forwards", all({send(EM_SETSEL, 2, 7), sel})},
        {"EM_SETSEL backwards", all({send(EM_SETSEL, 7, 2), sel, send(EM_LINEFROMCHAR, WPARAM(-1), 0)})},
        {"EM_SETSEL to the end", all({send(EM_SETSEL, 3, LPARAM(-1)), sel})},
        {"EM_SETSEL -1 deselects", all({send(EM_SETSEL, 3, 9), send(EM_SETSEL, WPARAM(-1), 0), sel})},
        {"EM_SETSEL past the end", all({send(EM_SETSEL, 500, 900), sel})},
        {"EM_REPLACESEL", all({send(EM_SETSEL, 6, 10), send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"LINE\r\nnew")), text_, sel, send(EM_GETMODIFY, 0, 0), send(EM_GETLINECOUNT, 0, 0), send(EM_CANUNDO, 0, 0)})},
        {"EM_REPLACESEL that cannot be undone", all({send(EM_SETSEL, 0, 5), send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"1st")), text_, send(EM_CANUNDO, 0, 0)})},
        {"EM_GETLINECOUNT", send(EM_GETLINECOUNT, 0, 0)},
        {"EM_LINEINDEX and EM_GETLINE of every line", all(perLine)},
        {"EM_LINEINDEX -1 is the caret's line", all({send(EM_SETSEL, 14, 14), send(EM_LINEINDEX, WPARAM(-1), 0)})},
        {"EM_LINEFROMCHAR and EM_LINELENGTH of every position", all(perChar)},
        {"EM_LINELENGTH -1 counts what the selection leaves of its lines", all({send(EM_SETSEL, 3, 16), send(EM_LINELENGTH, WPARAM(-1), 0)})},
        {"EM_LINESCROLL and EM_GETFIRSTVISIBLELINE", all({send(EM_LINESCROLL, 0, 2), send(EM_GETFIRSTVISIBLELINE, 0, 0), send(EM_LINESCROLL, 0, -1), send(EM_GETFIRSTVISIBLELINE, 0, 0)})},
        {"EM_SCROLLCARET", all({send(EM_LINESCROLL, 0, 4), send(EM_SETSEL, 0, 0), send(EM_SCROLLCARET, 0, 0), send(EM_GETFIRSTVISIBLELINE, 0, 0)})},
        {"EM_POSFROMCHAR rows",
         [](HWND h) {
             std::wstring out;
             // Only the vertical part is compared, which tells the row a position is on and how
             // high rows are. The horizontal part is left out.
             for (int i : {0, 12, 14, 20, 44}) out += std::to_wstring(msg::YPos(SendMessageW(h, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0))) + L" ";
             return out;
         }},
        {"EM_CHARFROMPOS at a character's own position",
         [](HWND h) {
             std::wstring out;
             for (int i : {0, 3, 14, 20, 33, 40}) {
                 const LRESULT p = SendMessageW(h, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
                 // Moves one pixel right and two down from the character's corner, so the point
                 // lies inside the character and not on its edge. The low word of the answer is
                 // the position and the high word is the line.
                 const LRESULT c = SendMessageW(h, EM_CHARFROMPOS, 0, msg::PackPoint(msg::XPos(p) + 1, msg::YPos(p) + 2));
                 out += std::to_wstring(LOWORD(c)) + L"/" + std::to_wstring(HIWORD(c)) + L" ";
             }
             return out;
         }},
        {"EM_SETMODIFY and EM_GETMODIFY", all({send(EM_SETMODIFY, TRUE, 0), send(EM_GETMODIFY, 0, 0), send(EM_SETMODIFY, FALSE, 0), send(EM_GETMODIFY, 0, 0)})},
        {"EM_SETREADONLY",
         all({send(EM_SETREADONLY, TRUE, 0),
              [](HWND h) { return std::to_wstring((GetWindowLongW(h, GWL_STYLE) & ES_READONLY) != 0); },
              [](HWND h) { SendMessageW(h, WM_CHAR, 'x', 0); return std::wstring(); }, text_, send(EM_SETREADONLY, FALSE, 0),
              [](HWND h) { return std::to_wstring((GetWindowLongW(h, GWL_STYLE) & ES_READONLY) != 0); }})},
        {"EM_LIMITTEXT cuts what goes in", all({send(EM_LIMITTEXT, 50, 0), send(EM_GETLIMITTEXT, 0, 0), send(EM_SETSEL, 0, 0), send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"0123456789abcdef")), text_, sel})},
        {"EM_UNDO, twice, and EM_EMPTYUNDOBUFFER", all({send(EM_SETSEL, 0, 5), send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"1st")), send(EM_UNDO, 0, 0), text_, send(EM_CANUNDO, 0, 0), send(WM_UNDO, 0, 0), text_, send(EM_EMPTYUNDOBUFFER, 0, 0), send(EM_CANUNDO, 0, 0),
              // (Wine answers TRUE to an undo with nothing to undo; the
              // documented answer, and the view's, is FALSE.)
              [](HWND h) { SendMessageW(h, EM_UNDO, 0, 0); return std::wstring(); }, text_}), false},
        {"WM_COPY, WM_CUT, WM_PASTE, WM_CLEAR",
         all({send(EM_SETSEL, 0, 5), send(WM_COPY, 0, 0), [](HWND h) { return L"clip [" + ClipboardText(h) + L"]"; },
              send(EM_SETSEL, 6, 10), send(WM_CUT, 0, 0), text_, send(EM_SETSEL, 0, 0), send(WM_PASTE, 0, 0), text_, sel,
              send(EM_SETSEL, 0, 3), send(WM_CLEAR, 0, 0), text_, send(EM_CANUNDO, 0, 0)})},
    };
    // Both windows go back to the same state before each case: the full text, no limit, caret and
    // view at the start, nothing to undo. Cases therefore do not depend on their order in the
    // table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (HWND h : {M(), native}) {
            SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            SendMessageW(h, EM_LIMITTEXT, 0, 0);
            SendMessageW(h, EM_SETSEL, 0, 0);
            SendMessageW(h, EM_SCROLLCARET, 0, 0);
            SendMessageW(h, EM_EMPTYUNDOBUFFER, 0, 0);
        }
        // The preparation sends notices of its own. Both queues are emptied before the lists are
        // cleared, so none of them is counted as the case's.
        PumpUntilIdle();
        memo->Notices.clear();
        nativeNotices.clear();
        // The native control goes first and its answer is the expected one. The clipboard is
        // shared by the two, but the clipboard case copies or cuts before it pastes, so each
        // control pastes its own text.
        const std::wstring expected = c.act(native);
        const std::wstring actual = c.act(M());
        PumpUntilIdle();
        EXPECT_EQ(expected, actual);
        if (c.sameNotices) EXPECT_EQ(nativeNotices, memo->Notices) << "notices";
    }
}

TEST_F(MemoAgainstNative, FocusNoticesAndTheDialogCodeAgree) {
    // The fixture has given the memo the focus. Taking it away before the lists are cleared keeps
    // that first EN_KILLFOCUS out of the result.
    SetFocus(nullptr);
    PumpUntilIdle();
    memo->Notices.clear();
    nativeNotices.clear();
    for (HWND h : {M(), native}) {
        // The two controls sit in different top-level windows, so each one's own root is brought
        // to the front before the control gets the focus. Dropping the focus to no window in
        // between gives each exactly one gain and one loss.
        SetForegroundWindow(GetAncestor(h, GA_ROOT));
        SetFocus(h);
        PumpUntilIdle();
        SetFocus(nullptr);
        PumpUntilIdle();
    }
    EXPECT_EQ(nativeNotices, (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
    EXPECT_EQ(memo->Notices, (std::vector<WORD>{EN_SETFOCUS, EN_KILLFOCUS}));
    // The memo adjusts the native answer for Tab and Return.
    EXPECT_EQ(SendMessageW(native, WM_GETDLGCODE, 0, 0) & ~LRESULT(DLGC_WANTTAB),
              SendMessageW(M(), WM_GETDLGCODE, 0, 0) & ~LRESULT(DLGC_WANTTAB));
}

// ---------------------------------------------------------------- typing and selecting

TEST_F(MemoView, TypingReplacesTheSelectionAndEditsAsTheEditControl) {
    // The Tab in "x\tz" has to end up in the text, so the memo must ask for that key first.
    memo->SetWantTabs(true);
    TypeText(M(), u"hello world");
    PressKey(M(), VK_RETURN);
    TypeText(M(), u"x\tz");
    EXPECT_EQ(memo->Text(), u"hello world\r\nx\tz");
    EXPECT_TRUE(memo->Modified());

    SendMessageW(M(), EM_SETSEL, 0, 5);
    TypeText(M(), u"J");
    EXPECT_EQ(memo->Text(), u"J world\r\nx\tz");
    // The caret stands at 1, after the J: Backspace takes the J before it and Delete the blank
    // after it, which leaves "world".
    PressKey(M(), VK_BACK);
    PressKey(M(), VK_DELETE);
    EXPECT_EQ(memo->Text(), u"world\r\nx\tz");
    // Backspace over a line break joins the lines; Delete at the end is nothing.
    SendMessageW(M(), EM_SETSEL, 7, 7);
    // With "world" in 0-4 and the break in 5-6, position 7 is just before the x. One Backspace has
    // to take both CR and LF; a lone CR left behind would fail the comparison.
    PressKey(M(), VK_BACK);
    EXPECT_EQ(memo->Text(), u"worldx\tz");
    PressKey(M(), VK_END, Mod::Ctrl);
    PressKey(M(), VK_DELETE);
    EXPECT_EQ(memo->Text(), u"worldx\tz");
    // Nineteen of the key presses above change the text. The bound is well below that, so a memo
    // that reports several quick changes in one notice still passes.
    EXPECT_GE(std::count(memo->Notices.begin(), memo->Notices.end(), WORD(EN_CHANGE)), 8);
}

TEST_F(MemoView, CharactersBeyondTheBasicPlaneAreOneCharacter) {
    // This character takes two 16-bit units. In "a", smile, "b" it fills positions 1 and 2, so the
    // caret may stand at 0, 1, 3 and 4 but not at 2.
    const String smile = u"\U0001F600";
    TypeText(M(), u"a" + smile + u"b");
    EXPECT_EQ(memo->Text(), u"a" + smile + u"b");
    // From 4 the first Left goes to 3 and the second crosses both units to 1.
    PressKey(M(), VK_LEFT);
    PressKey(M(), VK_LEFT);
    EXPECT_EQ(Sel(), std::make_pair(1, 1));
    PressKey(M(), VK_RIGHT, Mod::Shift);
    EXPECT_EQ(memo->SelText(), smile);
    // Without Shift, Right gives up the selection 1-3 and leaves the caret at its end, 3, not one
    // further on. Backspace then removes both units of the character; from 4 it would have taken
    // the b.
    PressKey(M(), VK_RIGHT);
    PressKey(M(), VK_BACK);
    EXPECT_EQ(memo->Text(), u"ab");
    // A position inside the pair is never taken.
    memo->SetText(smile);
    // Asks for the middle of the pair. Which side the caret moves to is left open; it just may not
    // stay at 1.
    SendMessageW(M(), EM_SETSEL, 1, 1);
    EXPECT_NE(Sel(), std::make_pair(1, 1));
}

TEST_F(MemoView, KeyboardSelectionMovesAndExtends) {
    memo->SetText(u"one two three\r\none five\r\nsix");
    PumpUntilIdle();
    struct Case {
        const char* what;
        int start;
        WORD key;
        unsigned mods;
        std::pair<int, int> sel;
    } cases[] = {
        {"Right", 0, VK_RIGHT, Mod::None, {1, 1}},
        {"Shift+Right", 0, VK_RIGHT, Mod::Shift, {0, 1}},
        {"Right over a line break", 13, VK_RIGHT, Mod::None, {15, 15}},
        {"Left over a line break", 15, VK_LEFT, Mod::None, {13, 13}},
        {"Ctrl+Right to the next word", 0, VK_RIGHT, Mod::Ctrl, {4, 4}},
        {"Ctrl+Shift+Right", 4, VK_RIGHT, Mod::Ctrl | Mod::Shift, {4, 8}},
        {"Ctrl+Left to the word's start", 10, VK_LEFT, Mod::Ctrl, {8, 8}},
        {"Home", 10, VK_HOME, Mod::None, {0, 0}},
        {"Shift+End", 16, VK_END, Mod::Shift, {16, 23}},
        {"Down keeps the column", 2, VK_DOWN, Mod::None, {17, 17}},
        {"Shift+Up", 17, VK_UP, Mod::Shift, {2, 17}},
        {"Down onto a shorter line", 12, VK_DOWN, Mod::None, {23, 23}},
        {"Ctrl+End", 3, VK_END, Mod::Ctrl, {28, 28}},
        {"Ctrl+Shift+Home", 20, VK_HOME, Mod::Ctrl | Mod::Shift, {0, 20}},
        {"Page Down to the last row, same column", 0, VK_NEXT, Mod::None, {25, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Start and end are equal, which clears the selection of the case before and sets a new
        // anchor. In the Shift+Up case the caret ends at 2 and the anchor stays at 17; EM_GETSEL
        // still reports the smaller first.
        SendMessageW(M(), EM_SETSEL, static_cast<WPARAM>(c.start), c.start);
        PressKey(M(), c.key, c.mods);
        EXPECT_EQ(Sel(), c.sel);
    }
    PressKey(M(), 'A', Mod::Ctrl);
    EXPECT_EQ(Sel(), std::make_pair(0, 28));
}

TEST_F(MemoView, MouseClicksDragsAndDoubleClicksSelect) {
    memo->SetText(u"alpha beta gamma\r\ndelta epsilon");
    PumpUntilIdle();
    // Position 6 is the start of "beta" and 20 lies inside "delta" on the second line, so the
    // Shift click extends the selection over a line break from where the first click left the
    // anchor.
    POINT p = At(6);
    ClickAt(M(), p.x, p.y);
    EXPECT_EQ(Sel(), std::make_pair(6, 6));
    p = At(20);
    ClickAt(M(), p.x, p.y, MouseButton::Left, Mod::Shift);
    EXPECT_EQ(Sel(), std::make_pair(6, 20));

    // A press without Shift starts a new selection at 2 and drops the anchor left at 6 by the
    // clicks before.
    POINT from = At(2), to = At(24);
    MouseDownAt(M(), from.x, from.y);
    MouseMoveTo(M(), to.x, to.y);
    MouseUpAt(M(), to.x, to.y);
    EXPECT_EQ(Sel(), std::make_pair(2, 24));

    // The point is in the middle of "beta", so the word has to be found in both directions, and
    // the blank after it must not be taken.
    p = At(8);
    DoubleClickAt(M(), p.x, p.y);
    EXPECT_EQ(memo->SelText(), u"beta");
}

// A drag held below the window scrolls it and selects on.
TEST_F(MemoView, DraggingPastTheBottomScrollsAndSelects) {
    String text;
    for (int i = 0; i < 60; ++i) text += u"line " + IntToStr(i) + u"\r\n";
    memo->SetText(text);
    PumpUntilIdle();
    POINT p = At(0);
    MouseDownAt(M(), p.x, p.y);
    RECT r;
    GetClientRect(M(), &r);
    // The mouse moves once and then stays 30 pixels below the client area. From here on the memo
    // has to keep scrolling by itself, without further mouse messages.
    MouseMoveTo(M(), 20, r.bottom + 30);
    // Waits about 1.2 seconds in steps of 60 ms. The pump between the sleeps is needed because
    // timer messages reach the memo only while this thread handles its queue.
    for (int i = 0; i < 20; ++i) {
        Sleep(60);
        PumpUntilIdle();
    }
    MouseUpAt(M(), 20, r.bottom + 30);
    EXPECT_GT(SendMessageW(M(), EM_GETFIRSTVISIBLELINE, 0, 0), 3);
    auto [s, e] = Sel();
    EXPECT_EQ(s, 0);
    EXPECT_GT(e, 100);
}

// ---------------------------------------------------------------- clipboard and undo

TEST_F(MemoView, ClipboardKeysCopyCutAndPasteUnicodeText) {
    // Positions 0-3 hold the accented word, 4 the blank and 5-6 two Cyrillic letters, so both the
    // copy and the later cut of 5-7 would lose letters if the text went through a single-byte code
    // page.
    memo->SetText(u"caf\u00e9 \u0444\u044b");
    PumpUntilIdle();
    SendMessageW(M(), EM_SETSEL, 0, 4);
    PressKey(M(), 'C', Mod::Ctrl);
    EXPECT_EQ(ClipboardText(M()), L"caf\u00e9");
    PressKey(M(), VK_END, Mod::Ctrl);
    PressKey(M(), 'V', Mod::Ctrl);
    EXPECT_EQ(memo->Text(), u"caf\u00e9 \u0444\u044bcaf\u00e9");
    SendMessageW(M(), EM_SETSEL, 5, 7);
    PressKey(M(), 'X', Mod::Ctrl);
    EXPECT_EQ(ClipboardText(M()), L"\u0444\u044b");
    EXPECT_EQ(memo->Text(), u"caf\u00e9 caf\u00e9");
    SendMessageW(M(), EM_SETSEL, 0, 3);
    // Ctrl+Insert, Shift+Delete and Shift+Insert are the older keys for copy, cut and paste. The
    // cut leaves the caret at 0, so the paste below goes in front of the rest.
    PressKey(M(), VK_INSERT, Mod::Ctrl);
    EXPECT_EQ(ClipboardText(M()), L"caf");
    PressKey(M(), VK_DELETE, Mod::Shift);
    EXPECT_EQ(memo->Text(), u"\u00e9 caf\u00e9");
    ASSERT_TRUE(SetClipboardText(M(), L"one\ntwo"));
    PressKey(M(), VK_INSERT, Mod::Shift);
    EXPECT_EQ(memo->Text(), u"one\r\ntwo\u00e9 caf\u00e9") << "line breaks pasted as CR LF";
}

TEST_F(MemoView, OneLevelOfUndoTakesBackATypedRunAndUndoesItself) {
    memo->SetText(u"base ");
    PressKey(M(), VK_END, Mod::Ctrl);
    TypeText(M(), u"typed");
    PressKey(M(), 'Z', Mod::Ctrl);
    EXPECT_EQ(memo->Text(), u"base ");
    // The undo is itself the step that can be undone, so a second Ctrl+Z brings the typed run back
    // instead of going further into the past.
    PressKey(M(), 'Z', Mod::Ctrl);
    EXPECT_EQ(memo->Text(), u"base typed");
    // Two deletions follow the typing. Undo must bring back both characters at once and must stop
    // there, without also taking back the typed run.
    PressKey(M(), VK_BACK);
    PressKey(M(), VK_BACK);
    PressKey(M(), 'Z', Mod::Ctrl);
    EXPECT_EQ(memo->Text(), u"base typed") << "a run of deletions is one step";
}

TEST_F(MemoView, ReadOnlySelectsAndCopiesButNeverChanges) {
    memo->SetText(u"fixed text");
    memo->SetReadOnly(true);
    // Puts other text on the clipboard first, so that finding "fixed text" there later proves
    // Ctrl+C worked in a read-only memo.
    ASSERT_TRUE(SetClipboardText(M(), L"pasted"));
    PressKey(M(), 'A', Mod::Ctrl);
    PressKey(M(), 'C', Mod::Ctrl);
    EXPECT_EQ(ClipboardText(M()), L"fixed text");
    TypeText(M(), u"x");
    PressKey(M(), VK_BACK);
    PressKey(M(), VK_DELETE);
    PressKey(M(), 'X', Mod::Ctrl);
    PressKey(M(), 'V', Mod::Ctrl);
    PressKey(M(), VK_RETURN);
    EXPECT_EQ(memo->Text(), u"fixed text");
    // Ctrl+V would put "fixed text" over the same selected words, and the text alone would not
    // show it. The modified flag does.
    EXPECT_FALSE(memo->Modified());
}

// ---------------------------------------------------------------- context menu

std::vector<std::pair<std::u16string, bool>> ShownContextMenu(HWND memo, std::vector<WORD> keys = {}) {
    // Returns the caption of each item and whether it is enabled, in menu order and without
    // separators. The menu is then closed by the given keys, or by Escape if there are none, so
    // that no command runs.
    std::vector<std::pair<std::u16string, bool>> items;
    menutest::detail::State state;
    state.steps.push_back(menutest::Step{[&](HWND, HMENU menu) {
                                             for (const auto& n : menutest::ReadItems(menu))
                                                 if (!(n.type & MFT_SEPARATOR))
                                                     items.emplace_back(n.text, !(n.state & MFS_GRAYED));
                                         },
                                         keys.empty() ? std::vector<WORD>{VK_ESCAPE} : keys});
    // An open menu runs its own message loop, and the WM_CONTEXTMENU call below does not return
    // until the menu is closed. The state and the timer must therefore be in place beforehand; the
    // timer's ticks arrive inside that loop and carry out the step.
    menutest::detail::Current() = &state;
    UINT_PTR timer = SetTimer(nullptr, 0, 15, menutest::detail::Tick);
    RECT r;
    GetWindowRect(memo, &r);
    // The message carries screen coordinates, so the point is taken from the window rectangle and
    // not from the client area.
    SendMessageW(memo, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(memo), msg::PackPoint(r.left + 20, r.top + 20));
    // The timer stops before the pointer is cleared, and both happen before state goes out of
    // scope, so no tick can reach a state that no longer exists.
    KillTimer(nullptr, timer);
    menutest::detail::Current() = nullptr;
    PumpUntilIdle();
    return items;
}

TEST_F(MemoView, TheContextMenuOffersTheEditCommandsEnabledAsThere) {
    using Items = std::vector<std::pair<std::u16string, bool>>;
    // Newly set text leaves nothing to undo, and an empty selection leaves nothing to cut, copy or
    // delete. Paste depends on the clipboard, which is why that is filled first.
    memo->SetText(u"some text");
    ASSERT_TRUE(SetClipboardText(M(), L"clip"));
    SendMessageW(M(), EM_SETSEL, 0, 0);
    EXPECT_EQ(ShownContextMenu(M()), (Items{{u"&Undo", false}, {u"Cu&t", false}, {u"&Copy", false},
                                            {u"&Paste", true}, {u"&Delete", false}, {u"Select &All", true}}));
    // Clearing "some" gives the menu something to undo. The five characters left are then all
    // selected, so Select All has nothing more to do and is greyed.
    SendMessageW(M(), EM_SETSEL, 0, 4);
    SendMessageW(M(), WM_CLEAR, 0, 0);
    SendMessageW(M(), EM_SETSEL, 0, -1);
    EXPECT_EQ(ShownContextMenu(M()), (Items{{u"&Undo", true}, {u"Cu&t", true}, {u"&Copy", true},
                                            {u"&Paste", true}, {u"&Delete", true}, {u"Select &All", false}}));
    // Choosing an item does what it says: Delete by its access key.
    ShownContextMenu(M(), {'D'});
    EXPECT_EQ(memo->Text(), u"");
    // The clipboard still holds text here, so Paste is greyed because of the read-only state
    // alone. Copy stays enabled, as it changes nothing.
    memo->SetReadOnly(true);
    memo->SetText(u"read only");
    SendMessageW(M(), EM_SETSEL, 0, 4);
    EXPECT_EQ(ShownContextMenu(M()), (Items{{u"&Undo", false}, {u"Cu&t", false}, {u"&Copy", true},
                                            {u"&Paste", false}, {u"&Delete", false}, {u"Select &All", true}}));
}

// ---------------------------------------------------------------- wrapping and scrolling

// At several widths, as the edit control wraps: every row fits the width,
// its blanks counted (but a row of one character); a row but a line's last
// ends after a blank where the next word and its blanks would not fit, or,
// when no word's start fits, inside a word a character before the first
// that does not fit.
TEST_F(MemoView, WrapsAtWordsAtEveryWidthAndAgainWhenResized) {
    String text = u"The quick brown fox jumps over the lazy dog; "
                  u"Pneumonoultramicroscopicsilicovolcanoconiosisandthensomemoreletters ends it.\r\n"
                  u"short\r\n";
    memo->SetText(text);
    // The same memo is made wider step by step, so each round also tests that rows worked out for
    // the previous width are not kept.
    for (int width : {60, 97, 150, 240, 330}) {
        SCOPED_TRACE(width);
        // A memo aligned to the client area takes its size from the form; without alignment the
        // bounds set next stay as given.
        memo->SetAlign(TAlign::alNone);
        memo->SetBounds(0, 0, width, 200);
        PumpUntilIdle();
        RECT rect;
        // The formatting rectangle, not the client rectangle, is what the text may fill; its width
        // is the room each row is measured against.
        SendMessageW(M(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
        const int rows = static_cast<int>(SendMessageW(M(), EM_GETLINECOUNT, 0, 0));
        // The text alone makes three lines, the last of them empty after the final break, so fewer
        // rows would mean that some are missing.
        ASSERT_GT(rows, 2);
        HDC dc = GetDC(M());
        // A newly obtained device context has the system font selected. Widths mean something here
        // only when measured in the memo's own font. The old font goes back before the context is
        // released.
        HGDIOBJ old = SelectObject(dc, memo->Font().Handle());
        auto extent = [&](const String& s) {
            SIZE size{};
            GetTextExtentPoint32W(dc, WStr(s), static_cast<int>(s.size()), &size);
            return static_cast<int>(size.cx);
        };
        const int room = static_cast<int>(rect.right - rect.left);
        String joined;
        for (int row = 0; row < rows; ++row) {
            const int start = static_cast<int>(SendMessageW(M(), EM_LINEINDEX, static_cast<WPARAM>(row), 0));
            const int length = static_cast<int>(SendMessageW(M(), EM_LINELENGTH, static_cast<WPARAM>(start), 0));
            const String r = text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
            joined += r;
            const size_t end = static_cast<size_t>(start + length);
            // A row ends its line when a CR or the end of the text follows. An empty row is such a
            // line by itself, so the checks below that call back() are not reached for it.
            const bool endsLine = end == text.size() || text[end] == u'\r';
            if (r.size() > 1) EXPECT_LE(extent(r), room) << "row " << row;
            if (!endsLine && r.back() == u' ') {
                // The next word and its blanks did not fit.
                size_t e = end;
                while (text[e] != u' ' && text[e] != u'\r') ++e;
                while (text[e] == u' ') ++e;
                EXPECT_GT(extent(r + text.substr(end, e - end)), room) << "row " << row;
            } else if (!endsLine) {
                // No word's start on the row, and one character more fits.
                for (size_t i = 1; i < r.size(); ++i)
                    EXPECT_FALSE(r[i - 1] == u' ' && r[i] != u' ') << "row " << row << ": " << StringToUtf8(r);
                // For a broken word, one more character still fits and two do not. If 10
                // characters fit and 11 do not, the row holds 9.
                EXPECT_LE(extent(r + text[end]), room) << "row " << row;
                EXPECT_GT(extent(r + text.substr(end, 2)), room) << "row " << row;
            }
            // EM_LINELENGTH leaves the line break out, so it is put back where a line ended. The
            // rows joined in this way can then be compared with the text itself.
            if (endsLine && start + length < static_cast<int>(text.size())) joined += u"\r\n";
        }
        SelectObject(dc, old);
        ReleaseDC(M(), dc);
        EXPECT_EQ(joined, text.substr(0, joined.size())) << "the rows hold the text in order";
        if (width == 240) SaveClientImage(M(), L"memo-wrapped");
    }
}

// Row messages keep their answers true across edits (they keep the row
// counts of the lines before an edit): a memo edited after being asked
// answers as one that holds the same text from the start.
TEST_F(MemoView, RowMessagesFollowEdits) {
    String text;
    for (int i = 0; i < 40; ++i) text += u"line " + IntToStr(i) + u" with some words to wrap around the edge\r\n";
    memo->SetText(text);
    // Serves as the reference: it gets the whole edited text anew each round, so its rows owe
    // nothing to earlier edits. It has the memo's size, since the width decides where rows break,
    // and the form owns it.
    auto fresh = new TMemo(form);
    fresh->SetParent(form);
    fresh->SetBounds(0, 0, memo->Width(), memo->Height());
    PumpUntilIdle();
    auto rows = [](HWND h) {
        std::vector<LRESULT> starts;
        const LRESULT n = SendMessageW(h, EM_GETLINECOUNT, 0, 0);
        // Goes one row past the last, so the answer for a row that does not exist is compared as
        // well.
        for (LRESULT r = 0; r <= n; ++r) starts.push_back(SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(r), 0));
        return starts;
    };
    // The result is not used. Asking makes the memo work out its rows before the first edit, so
    // that the edits meet rows already known.
    rows(M());
    for (int pos : {600, 30, 1500}) {
        SendMessageW(M(), EM_SETSEL, static_cast<WPARAM>(pos), pos);
        SendMessageW(M(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"inserted words\r\nand a break "));
        fresh->SetText(memo->Text());
        PumpUntilIdle();
        ASSERT_EQ(rows(M()), rows(fresh->Handle())) << "after inserting at " << pos;
        EXPECT_EQ(SendMessageW(M(), EM_LINEFROMCHAR, 700, 0), SendMessageW(fresh->Handle(), EM_LINEFROMCHAR, 700, 0));
    }
}

TEST_F(MemoView, ALongSingleLineScrollsToItsEnd) {
    String line;
    // Builds more than a million characters without a line break, so every row comes from wrapping
    // and positions do not fit into 16 bits.
    for (int i = 0; line.size() < 1000000; ++i) line += u"word" + IntToStr(i % 1000) + u" ";
    line += u"THE-END";
    memo->SetScrollBars(TScrollStyle::ssVertical);
    memo->SetText(line);
    PumpUntilIdle();
    PressKey(M(), VK_END, Mod::Ctrl);
    const int end = static_cast<int>(line.size());
    EXPECT_EQ(Sel(), std::make_pair(end, end));
    RECT client;
    GetClientRect(M(), &client);
    // Takes the start of the last character, not the end of the text, so the point belongs to
    // something drawn.
    POINT p = At(end - 1);
    EXPECT_TRUE(PtInRect(&client, p)) << "the end is in view at " << p.x << "," << p.y;
    SaveClientImage(M(), L"memo-long-line-end");
    // The scroll bar stands at its end, and the view does not go past it.
    SCROLLINFO si{sizeof si, SIF_ALL};
    GetScrollInfo(M(), SB_VERT, &si);
    // A scroll bar with a page size reaches at most nMax - nPage + 1, so this equality says it
    // stands at its very end.
    EXPECT_EQ(si.nPos + static_cast<int>(si.nPage), si.nMax + 1);
    const LRESULT top = SendMessageW(M(), EM_GETFIRSTVISIBLELINE, 0, 0);
    PressKey(M(), VK_NEXT);
    EXPECT_EQ(SendMessageW(M(), EM_GETFIRSTVISIBLELINE, 0, 0), top);
    // Typing at the end edits at once, and Ctrl+Home goes back.
    TypeText(M(), u"!");
    // The old length is the position of the new character. Reading that one place avoids copying
    // out the whole text.
    EXPECT_EQ(memo->Buffer().At(end), u'!');
    PressKey(M(), VK_HOME, Mod::Ctrl);
    EXPECT_EQ(SendMessageW(M(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(MemoView, TheWheelAndTheScrollBarMoveTheView) {
    String text;
    for (int i = 0; i < 100; ++i) text += u"row " + IntToStr(i) + u"\r\n";
    memo->SetScrollBars(TScrollStyle::ssVertical);
    memo->SetText(text);
    PumpUntilIdle();
    // A negative delta turns the wheel towards the user and so moves the view down the text.
    SendMessageW(M(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_GT(SendMessageW(M(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessageW(M(), WM_VSCROLL, SB_BOTTOM, 0);
    const LRESULT bottom = SendMessageW(M(), EM_GETFIRSTVISIBLELINE, 0, 0);
    // The final break adds an empty row to the 100, so there are 101. A top row above 80 leaves no
    // more than 20 of them below it, about what a window of this height can show.
    EXPECT_GT(bottom, 80);
    SendMessageW(M(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageW(M(), EM_GETFIRSTVISIBLELINE, 0, 0), bottom) << "not past the last row";
    SendMessageW(M(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageW(M(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_NE(std::find(memo->Notices.begin(), memo->Notices.end(), WORD(EN_VSCROLL)), memo->Notices.end());
}

// The selection shows in the system's highlight colour, the text in the
// memo's font colour on its own colour.
TEST_F(MemoView, PaintsTheSelectionAndTheMemoColours) {
    // The bytes run blue, green, red from high to low, so 0x00FFFF is full red and green without
    // blue.
    const TColor yellow = static_cast<TColor>(0x00FFFF);
    memo->SetColor(yellow);
    memo->SetText(u"WWWWWWWW WWWWWWWW");
    SendMessageW(M(), EM_SETSEL, 0, 8);
    // Painting has to be finished before pixels are read from the window.
    PumpUntilIdle();
    // Searches a small block of 8 by 10 pixels for one match, since single pixels may be covered
    // by a letter or blended at its edges.
    auto rowHas = [&](POINT at, COLORREF colour) {
        for (int dx = 0; dx < 8; ++dx)
            for (int dy = -2; dy < 8; ++dy)
                if (ReadPixel(M(), at.x + dx, at.y + dy) == colour) return true;
        return false;
    };
    EXPECT_TRUE(rowHas(At(2), GetSysColor(COLOR_HIGHLIGHT)));
    // Position 12 is in the second word, outside the selection 0-8, so the highlight must not
    // reach it and the memo's own colour must show there.
    EXPECT_FALSE(rowHas(At(12), GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_TRUE(rowHas(At(12), ColorToRGB(yellow)));
    RECT client;
    GetClientRect(M(), &client);
    // A point near the lower right corner, far from the text, shows that the colour fills the
    // empty part of the memo too.
    EXPECT_EQ(ReadPixel(M(), client.right - 3, client.bottom - 3), ColorToRGB(yellow));
}

} // namespace
