// The simulated input of tests/support must look to a window like the real
// thing; every window test relies on it.
#include "tests/support/WinTest.h"

#include <windowsx.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks that the simulated keyboard and mouse input reaches a window with the messages,
// parameters and key state of real input. A probe window appends the key and mouse messages it
// gets to one global list, along with the modifier and button state at that moment. The tests
// drive the probe, pick a message range out of the list and compare it field by field. The fixture
// empties the list once its windows have settled, so a test sees only its own input.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool shift, ctrl, alt, lbutton; // GetKeyState while handling the message
};

// Global because a window procedure is not handed the fixture; the procedure and the tests share
// it.
std::vector<Seen> g_seen;

// A key that is down sets the top bit of the SHORT, making it negative. The low bit is the toggle
// state and must not count.
bool Down(int vk) { return GetKeyState(vk) < 0; }

// The key range also covers WM_CHAR and the WM_SYS messages that Alt combinations produce.
bool IsRecorded(UINT m) { return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST); }

// A child window that records its input and paints itself in one colour.
LRESULT CALLBACK ProbeProc(HWND hwnd, UINT m, WPARAM wParam, LPARAM lParam) {
    // Recorded before the switch, so the key state is the one the message arrived with and
    // messages handled below are not missed.
    if (IsRecorded(m))
        g_seen.push_back({m, wParam, lParam, Down(VK_SHIFT), Down(VK_CONTROL), Down(VK_MENU), Down(VK_LBUTTON)});
    switch (m) {
    // Capture keeps a drag's moves and its release coming here after the pointer has left the
    // probe.
    case WM_LBUTTONDOWN: SetCapture(hwnd); return 0;
    case WM_LBUTTONUP: ReleaseCapture(); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint validates the update region; without it WM_PAINT would keep coming and the
        // queue would never run dry.
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcW(hwnd, m, wParam, lParam);
}

constexpr wchar_t kProbeClass[] = L"HarnessProbe";
constexpr wchar_t kFrameClass[] = L"HarnessFrame";

void RegisterClasses() {
    // SetUp runs for each test, but a class name can be registered only once per process.
    static bool done = false;
    if (done) return;
    WNDCLASSW wc{};
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpfnWndProc = ProbeProc;
    // Without this style the second press of a double click arrives as another WM_LBUTTONDOWN.
    wc.style = CS_DBLCLKS;
    wc.lpszClassName = kProbeClass;
    RegisterClassW(&wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.style = 0;
    // A system colour used as a class brush is passed as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kFrameClass;
    RegisterClassW(&wc);
    done = true;
}

// A frame with an EDIT at the left and the probe at (200, 40), 120x80.
class Harness : public testing::Test {
protected:
    void SetUp() override {
        RegisterClasses();
        HINSTANCE inst = GetModuleHandleW(nullptr);
        frame = CreateWindowExW(0, kFrameClass, L"Harness", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 80, 80, 400, 240, nullptr,
                                nullptr, inst, nullptr);
        edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 150, 24,
                               frame, nullptr, inst, nullptr);
        probe = CreateWindowExW(0, kProbeClass, L"", WS_CHILD | WS_VISIBLE, 200, 40, 120, 80, frame, nullptr, inst,
                                nullptr);
        ASSERT_TRUE(frame && edit && probe);
        SetForegroundWindow(frame);
        PumpUntilIdle();
        // Must follow the pump: showing the windows can itself bring mouse moves, which would
        // upset the exact counts below.
        g_seen.clear();
    }
    void TearDown() override {
        // Destroying the frame destroys its children too, so edit and probe need no call of their
        // own.
        DestroyWindow(frame);
        PumpUntilIdle();
    }

    // Both ends of the range are inclusive, and the order of arrival is kept.
    static std::vector<Seen> Received(UINT first, UINT last) {
        std::vector<Seen> out;
        for (const auto& s : g_seen)
            if (s.message >= first && s.message <= last) out.push_back(s);
        return out;
    }

    HWND frame = nullptr, edit = nullptr, probe = nullptr;
};

TEST_F(Harness, TypedTextReachesAFocusedEditControl) {
    SetFocus(edit);
    TypeText(edit, u"Ab1");
    wchar_t text[32] = {};
    GetWindowTextW(edit, text, 32);
    EXPECT_STREQ(L"Ab1", text);
}

TEST_F(Harness, KeystrokesLookLikeRealOnes) {
    struct Case {
        const char* what;
        WORD vk;
        unsigned mods;
        UINT down, charMsg, up;
        WPARAM ch;
        bool extended, context;
    };
    // A charMsg of 0 means the key makes no character. Ctrl+C gives 0x03 because C is the third
    // letter, Alt turns all three messages into their WM_SYS forms, and the left arrow carries the
    // extended bit.
    const Case cases[] = {
        {"Shift+A", 'A', Mod::Shift, WM_KEYDOWN, WM_CHAR, WM_KEYUP, 'A', false, false},
        {"a", 'A', Mod::None, WM_KEYDOWN, WM_CHAR, WM_KEYUP, 'a', false, false},
        {"Ctrl+C", 'C', Mod::Ctrl, WM_KEYDOWN, WM_CHAR, WM_KEYUP, 0x03, false, false},
        {"Alt+Enter", VK_RETURN, Mod::Alt, WM_SYSKEYDOWN, WM_SYSCHAR, WM_SYSKEYUP, '\r', false, true},
        {"Shift+Left", VK_LEFT, Mod::Shift, WM_KEYDOWN, 0, WM_KEYUP, 0, true, false},
    };
    SetFocus(probe);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        PressKey(probe, c.vk, c.mods);
        auto keys = Received(WM_KEYFIRST, WM_KEYLAST);
        // The exact count also shows that pressing Shift, Ctrl or Alt sends the probe no key
        // message of its own.
        ASSERT_EQ(c.charMsg ? 3u : 2u, keys.size());
        const auto& down = keys.front();
        const auto& up = keys.back();
        EXPECT_EQ(c.down, down.message);
        EXPECT_EQ(c.vk, down.wParam);
        EXPECT_EQ(c.up, up.message);
        EXPECT_EQ(c.vk, up.wParam);
        if (c.charMsg) {
            EXPECT_EQ(c.charMsg, keys[1].message);
            EXPECT_EQ(c.ch, keys[1].wParam);
        }
        for (const auto& k : keys) {
            EXPECT_EQ(bool(c.mods & Mod::Shift), k.shift);
            EXPECT_EQ(bool(c.mods & Mod::Ctrl), k.ctrl);
            EXPECT_EQ(bool(c.mods & Mod::Alt), k.alt);
        }
        EXPECT_EQ(1, LOWORD(down.lParam)); // repeat count
        // Bits 16 to 23 of lParam hold the scan code.
        EXPECT_EQ(MapVirtualKeyW(c.vk, MAPVK_VK_TO_VSC), (down.lParam >> 16) & 0xFF);
        EXPECT_EQ(c.extended, bool(down.lParam & (1 << 24)));
        EXPECT_EQ(c.context, bool(down.lParam & (1 << 29)));
        EXPECT_EQ(0, (down.lParam >> 30) & 3); // was up, going down
        EXPECT_EQ(3, (up.lParam >> 30) & 3);   // was down, going up
    }
    EXPECT_FALSE(Down(VK_SHIFT)) << "modifiers are released afterwards";
}

TEST_F(Harness, ClickGoesToTheChildUnderThePointInItsCoordinates) {
    ClickAt(frame, 230, 55); // probe's client (30, 15)
    // This range starts just after WM_MOUSEMOVE, so moves made on the way to the point are left
    // out.
    auto buttons = Received(WM_LBUTTONDOWN, WM_MBUTTONDBLCLK);
    ASSERT_EQ(2u, buttons.size());
    EXPECT_EQ(UINT(WM_LBUTTONDOWN), buttons[0].message);
    EXPECT_EQ(WPARAM(MK_LBUTTON), buttons[0].wParam);
    EXPECT_TRUE(buttons[0].lbutton);
    EXPECT_EQ(UINT(WM_LBUTTONUP), buttons[1].message);
    // wParam gives the buttons still down after the event, so a release no longer has MK_LBUTTON.
    EXPECT_EQ(WPARAM(0), buttons[1].wParam);
    for (const auto& b : buttons) {
        EXPECT_EQ(30, GET_X_LPARAM(b.lParam));
        EXPECT_EQ(15, GET_Y_LPARAM(b.lParam));
    }
    // The real cursor has to move as well, for code that asks GetCursorPos instead of reading the
    // message.
    POINT expected{30, 15}, cursor;
    ClientToScreen(probe, &expected);
    GetCursorPos(&cursor);
    EXPECT_EQ(expected.x, cursor.x);
    EXPECT_EQ(expected.y, cursor.y);
}

TEST_F(Harness, DragFollowsTheCaptureWithTheButtonHeld) {
    MouseDownAt(probe, 10, 10);
    ASSERT_EQ(probe, GetCapture());
    // The probe is 120 by 80, so this point is right of it and above it. The negative y must be
    // read as signed: LOWORD or HIWORD would give 65516 for -20.
    MouseMoveTo(probe, 150, -20, Mod::Shift); // outside the probe, captured
    MouseUpAt(probe, 150, -20);
    EXPECT_EQ(nullptr, GetCapture());

    auto moves = Received(WM_MOUSEMOVE, WM_MOUSEMOVE);
    ASSERT_EQ(1u, moves.size()) << "no stray moves with the button released";
    EXPECT_EQ(WPARAM(MK_LBUTTON | MK_SHIFT), moves[0].wParam);
    EXPECT_EQ(150, GET_X_LPARAM(moves[0].lParam));
    EXPECT_EQ(-20, GET_Y_LPARAM(moves[0].lParam));
    EXPECT_TRUE(moves[0].lbutton);
    EXPECT_TRUE(moves[0].shift);
    EXPECT_FALSE(Down(VK_LBUTTON));
}

TEST_F(Harness, DoubleClickSendsDblClkToClassesThatAskForIt) {
    DoubleClickAt(probe, 5, 5);
    // The range holds just the three left-button messages; the second press is replaced by the
    // double click, but its release still follows.
    auto buttons = Received(WM_LBUTTONDOWN, WM_LBUTTONDBLCLK);
    std::vector<UINT> messages;
    for (const auto& b : buttons) messages.push_back(b.message);
    EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}), messages);
}

TEST_F(Harness, ReadPixelSeesWhatTheWindowPainted) {
    InvalidateRect(probe, nullptr, TRUE);
    EXPECT_EQ(RGB(10, 200, 30), ReadPixel(probe, 60, 40));
    // With no buffer the call returns the size needed, or 0 if the variable does not exist, so the
    // picture is saved only on request.
    if (GetEnvironmentVariableW(L"VCL_TEST_OUTPUT_DIR", nullptr, 0)) {
        EXPECT_FALSE(SaveClientImage(frame, L"harness-frame").empty());
    }
}

} // namespace
