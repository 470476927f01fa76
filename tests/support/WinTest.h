// Simulated input for in-process window tests.
//
// Everything here works on the calling thread's message queue: input is
// posted the way the system would queue it and then pumped with
// TranslateMessage/DispatchMessage, so handlers see WM_CHAR made by
// TranslateMessage and GetKeyState reflecting held modifiers and buttons.
// Each helper returns after the resulting messages have been dispatched.
//
// Keyboard input reaches a window only the way real input would when the
// test's own top-level window is in the foreground and the target has the
// focus: call SetForegroundWindow and SetFocus first.
//
// Not simulated: hit-testing messages (WM_NCHITTEST, WM_SETCURSOR,
// WM_MOUSEACTIVATE) and the modifier keys' own WM_KEYDOWN/WM_KEYUP.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Modifier keys held during a keystroke or mouse action; combine with |.
namespace Mod {
enum : unsigned { None = 0, Shift = 1, Ctrl = 2, Alt = 4 };
}

enum class MouseButton { Left, Right, Middle };

// Real mouse input (the pointer of the X display or of a Windows desktop)
// would interleave with the simulated one: SetCursorPos alone queues a
// WM_MOUSEMOVE whose wParam shows the buttons really released, in the middle
// of a simulated drag. From this call on, the calling thread's windows get no
// hardware mouse messages at all. The test main calls it, and so does every
// mouse helper for the thread it runs on.
void IgnoreRealMouseInput();

// Dispatches messages until the queue is empty (WM_PAINT included), at most
// maxMessages of them so that a window which keeps posting to itself cannot
// hang a test. Returns the number dispatched. A WM_QUIT found is posted again
// and ends the pump.
int PumpUntilIdle(int maxMessages = 10000);

// One keystroke: key down (WM_SYSKEYDOWN with Alt or for F10), pump, key up.
// `target` null means the focus window.
void PressKey(HWND target, WORD vk, unsigned mods = Mod::None);

// Types printable text: for each character the keystroke VkKeyScan names
// (with its Shift/Ctrl/Alt), or a lone WM_CHAR for characters no key of the
// current layout produces (including each half of a surrogate pair).
void TypeText(HWND target, const std::u16string& text);

// Mouse input at (x, y) in `window`'s client coordinates. The message goes
// where the system would send it: to the window that has the mouse capture
// if any, else to the deepest visible, enabled child of `window` under the
// point, in that window's client coordinates. The cursor is moved to the
// same screen point so that GetCursorPos and GetMessagePos agree. Buttons
// pressed with MouseDownAt stay held (MK_xBUTTON in wParam of later moves,
// GetKeyState(VK_xBUTTON)) until MouseUpAt.
void MouseDownAt(HWND window, int x, int y, MouseButton button = MouseButton::Left, unsigned mods = Mod::None);
void MouseMoveTo(HWND window, int x, int y, unsigned mods = Mod::None);
void MouseUpAt(HWND window, int x, int y, MouseButton button = MouseButton::Left, unsigned mods = Mod::None);
void ClickAt(HWND window, int x, int y, MouseButton button = MouseButton::Left, unsigned mods = Mod::None);
// Down, up, then WM_xBUTTONDBLCLK (a second down if the target's class lacks
// CS_DBLCLKS), up.
void DoubleClickAt(HWND window, int x, int y, MouseButton button = MouseButton::Left, unsigned mods = Mod::None);

// The colour at client point (x, y) once pending painting is done.
COLORREF ReadPixel(HWND window, int x, int y);
// Puts text on the clipboard as another program would, retrying while
// someone else holds it open; false when it could not.
bool SetClipboardText(HWND owner, const std::wstring& text);
// The clipboard's text, opened with the same retries; "(clipboard not
// opened)" when another program kept it.
std::wstring ClipboardText(HWND owner);
// The pixels of a client rectangle, row by row, once pending painting is done.
std::vector<COLORREF> CaptureClientRect(HWND window, const RECT& r);

// Saves the window's client area as a 24-bit BMP named `name` + ".bmp" in
// the directory VCL_TEST_OUTPUT_DIR names (created if needed; nothing is
// saved when the variable is unset). Returns the file's path, empty on failure.
std::wstring SaveClientImage(HWND window, const std::wstring& name);
