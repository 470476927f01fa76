// Driving a popup menu through the system's real menu loop, for the menu
// tests.
//
// Popup(x, y) runs the modal menu loop and returns only when the menu
// closes, so the test acts from inside the loop: a thread timer, dispatched
// by the loop, waits for the menu window (class "#32768") and then runs the
// test's steps, one per tick. A step may look at the shown menu (its window
// and native HMENU) and then posts keystrokes to the menu window; the loop
// takes them like typed keys (checked under Wine: posted WM_KEYDOWN reaches
// the loop, SendInput does not without an X focus). Timer ticks come only
// when the queue holds nothing else, so a step's keys are handled before the
// next step runs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/WinTest.h"
#include "vcl/Menus.h"

namespace menutest {

struct Step {
    std::function<void(HWND window, HMENU menu)> inspect; // may be empty
    std::vector<WORD> keys;                                // posted after inspect
};

// One entry of a native menu as the system holds it.
struct NativeItem {
    std::u16string text; // empty for owner-drawn items and separators
    UINT type = 0;       // MFT_ flags
    UINT state = 0;      // MFS_ flags
    TMenuItem* item = nullptr; // the item data: the TMenuItem it stands for
    HMENU sub = nullptr;
};

inline std::vector<NativeItem> ReadItems(HMENU menu) {
    std::vector<NativeItem> items;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_DATA | MIIM_SUBMENU | MIIM_STRING;
        mii.dwTypeData = text;
        mii.cch = 255;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &mii)) {
            ADD_FAILURE() << "GetMenuItemInfoW failed for position " << i;
            continue;
        }
        items.push_back(NativeItem{std::u16string(reinterpret_cast<const char16_t*>(text)), mii.fType, mii.fState,
                                   ShownMenuItem(mii.dwItemData), mii.hSubMenu});
    }
    return items;
}

// The captions of a native menu as the user would read them: the native
// text, or for owner-drawn items the caption of the item they stand for;
// "-" for separators.
inline std::vector<std::u16string> Captions(const std::vector<NativeItem>& items) {
    std::vector<std::u16string> captions;
    for (const NativeItem& n : items) {
        if (n.type & MFT_SEPARATOR)
            captions.push_back(u"-");
        else if (n.type & MFT_OWNERDRAW)
            captions.push_back(n.item ? n.item->Caption() : u"?");
        else
            captions.push_back(n.text);
    }
    return captions;
}

inline void PostKey(HWND window, WORD vk) {
    LPARAM data = 1 | (static_cast<LPARAM>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC) & 0xFF) << 16);
    PostMessageW(window, WM_KEYDOWN, vk, data);
    PostMessageW(window, WM_KEYUP, vk, data | (LPARAM(1) << 30) | (LPARAM(1) << 31));
}

struct RunResult {
    bool shown = false;     // the menu window appeared
    size_t stepsRun = 0;
    bool forcedClose = false; // the steps left the menu open; the driver ended it
};

namespace detail {
struct State {
    std::vector<Step> steps;
    RunResult result;
    int idleTicks = 0;
};
inline State*& Current() {
    static State* state = nullptr;
    return state;
}
// The system may keep hidden menu windows around; the shown one counts.
inline HWND ShownMenuWindow() {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
         w = FindWindowExW(nullptr, w, L"#32768", nullptr))
        if (IsWindowVisible(w)) return w;
    return nullptr;
}
inline void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    State* s = Current();
    if (!s) return;
    HWND window = ShownMenuWindow();
    if (!window) {
        // The loop runs but shows no menu window: end it rather than hang.
        if (++s->idleTicks > 250) {
            s->result.forcedClose = true;
            EndMenu();
        }
        return;
    }
    s->result.shown = true;
    if (s->result.stepsRun < s->steps.size()) {
        Step& step = s->steps[s->result.stepsRun++];
        HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
        if (step.inspect) step.inspect(window, menu);
        for (WORD key : step.keys) PostKey(window, key);
    } else if (++s->idleTicks > 250) {
        // The steps left the menu open. A guard against a hanging test, not
        // a measurement.
        s->result.forcedClose = true;
        EndMenu();
    }
}
} // namespace detail

// Runs `open`, which shows a menu and returns once the menu has closed
// (Popup, or a message whose handler tracks a menu of its own), with the
// steps run inside the menu's loop. Exceptions from `open` pass on.
inline RunResult RunStepsWhile(const std::function<void()>& open, std::vector<Step> steps) {
    detail::State state;
    state.steps = std::move(steps);
    detail::Current() = &state;
    UINT_PTR timer = SetTimer(nullptr, 0, 15, detail::Tick);
    struct Cleanup {
        UINT_PTR timer;
        ~Cleanup() {
            KillTimer(nullptr, timer);
            detail::Current() = nullptr;
        }
    } cleanup{timer};
    open();
    return state.result;
}

// Shows `menu` at (x, y) and runs the steps inside its loop. Exceptions
// from Popup pass on.
inline RunResult RunSteps(TPopupMenu& menu, std::vector<Step> steps, int x = 100, int y = 100) {
    return RunStepsWhile([&] { menu.Popup(x, y); }, std::move(steps));
}

// In a key list: let the loop handle the keys before it first. Needed after
// a character key, whose WM_CHAR (made by the loop's TranslateMessage) is
// queued behind the keys posted with it.
constexpr WORD kSettle = 0;

// Shows the menu, lets `inspect` look at it, then presses `keys`.
inline RunResult Choose(TPopupMenu& menu, const std::vector<WORD>& keys,
                        std::function<void(HWND, HMENU)> inspect = {}) {
    std::vector<Step> steps{Step{std::move(inspect), {}}};
    for (WORD key : keys) {
        if (key == kSettle)
            steps.push_back(Step{});
        else
            steps.back().keys.push_back(key);
    }
    return RunSteps(menu, std::move(steps));
}

// The pixels of a screen rectangle as `window` shows it, row by row.
inline std::vector<COLORREF> Capture(HWND window, RECT screen) {
    POINT origin{screen.left, screen.top};
    ScreenToClient(window, &origin);
    return CaptureClientRect(window, RECT{origin.x, origin.y, origin.x + screen.right - screen.left,
                                          origin.y + screen.bottom - screen.top});
}

// The screen rectangle of the item at `position` of a shown menu.
inline RECT ItemRect(HMENU menu, int position) {
    RECT r{};
    GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &r);
    return r;
}

} // namespace menutest
