// Window messages as the class library passes them along, and the library's
// own message numbers. The unpacking of every packed parameter a control
// receives (two numbers in one, a pointer, a handle) lives here, and the
// packing of what the library answers or notifies with; a message the
// library sends to a native control passes its pointer at the call.
#pragma once

#include <windows.h>

#include <cstdint>

// Messages of newer systems than the one the headers are set for (Windows
// 7); a program running there gets them, older systems never send them.
#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

// A message on its way through a control's WndProc. Handlers set Result; a
// handler that does not want the default handling to run simply does not
// call it.
struct TMessage {
    UINT Msg;
    WPARAM WParam;
    LPARAM LParam;
    LRESULT Result;
};

// The library's own messages, sent between its controls.
enum : UINT {
    CM_BASE = 0xB000,
    CM_ACTIVATE = CM_BASE + 0,
    CM_DEACTIVATE = CM_BASE + 1,
    CM_GOTFOCUS = CM_BASE + 2,
    CM_LOSTFOCUS = CM_BASE + 3,
    // Sent by a form to its active control when the left button goes down on
    // one of its controls (LParam: the TControl* pressed) or when a menu is
    // entered (LParam 0).
    CM_CANCELMODE = CM_BASE + 4,
    // Posted by a form to itself by Release: the form deletes itself when it
    // arrives, after the handler that asked has returned.
    CM_RELEASE = CM_BASE + 5,
    // Posted by a control's accessible object to the control's window: runs
    // the default action an assistive tool asked for, after its call has
    // returned (WParam: the child id, msg::ChildId).
    CM_ACCESSIBLEACTION = CM_BASE + 6,
    // Sent by a UI Automation element called on another thread to the
    // element's thread, which runs the call and answers its HRESULT
    // (WParam: the call's function, LParam: its context; msg::UiaCall...).
    CM_UIACALL = CM_BASE + 7,
    // Notifications a parent window receives from a child (WM_COMMAND,
    // WM_NOTIFY, WM_DRAWITEM ...) are reflected to the child's control as
    // CN_BASE + the original message id.
    CN_BASE = 0xBC00,
    CN_COMMAND = CN_BASE + WM_COMMAND,
    CN_NOTIFY = CN_BASE + WM_NOTIFY,
    CN_DRAWITEM = CN_BASE + WM_DRAWITEM,
    CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM,
    CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT,
    CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX,
    CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC,
};

// Timers the library sets on its controls' windows (WM_TIMER's wParam).
enum : UINT_PTR {
    // The pause after a change of a control's value before assistive tools
    // are told; further changes in the pause restart it.
    TIMER_ACCESSIBLEVALUE = 0xACC0,
};

class TControl;

// Unpacking of the packed parameters the library reads.
namespace msg {
// Mouse messages: signed client coordinates in the low and high words.
inline int XPos(LPARAM lp) { return static_cast<int16_t>(LOWORD(lp)); }
inline int YPos(LPARAM lp) { return static_cast<int16_t>(HIWORD(lp)); }
inline LPARAM PackPoint(int x, int y) {
    return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
// Key messages: bit 29 of the key data is the context code (Alt held).
constexpr LPARAM kAltContextBit = LPARAM(1) << 29;
inline bool AltDown(LPARAM keyData) { return (keyData & kAltContextBit) != 0; }
// Key messages: the character or virtual key in the low 16 bits of wParam.
inline uint16_t KeyCode(WPARAM wp) { return static_cast<uint16_t>(wp & 0xFFFF); }
inline void SetKeyCode(WPARAM& wp, uint16_t key) { wp = (wp & ~WPARAM(0xFFFF)) | key; }
// WM_CHAR: the characters of the editing keys, and those of Ctrl with the
// letters of the clipboard and undo shortcuts.
constexpr char16_t kCharBackspace = 0x08, kCharTab = 0x09, kCharLineFeed = 0x0A, kCharReturn = 0x0D, kCharEscape = 0x1B,
                   kCharSpace = 0x20, kCharDelete = 0x7F;
constexpr char16_t kCharCtrlV = 0x16, kCharCtrlX = 0x18, kCharCtrlZ = 0x1A;
// WM_COMMAND from a control: notification code and control window.
inline UINT NotifyCode(WPARAM wp) { return HIWORD(wp); }
inline HWND ControlWindow(LPARAM lp) { return reinterpret_cast<HWND>(lp); }
inline WPARAM PackCommand(int id, UINT code) { return MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)); }
// EM_GETSEL: both ends in one result, each cut to 16 bits (-1 when larger).
inline LRESULT PackSelection(int start, int end) {
    auto cut = [](int v) { return static_cast<WORD>(v > 0xFFFF ? 0xFFFF : v); };
    return static_cast<LRESULT>(MAKELONG(cut(start), cut(end)));
}
// EM_CHARFROMPOS: the character in the low word, its row in the high word.
inline LRESULT PackCharAndRow(int pos, int row) {
    return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(pos), static_cast<WORD>(row)));
}
// EM_SCROLL: the rows scrolled (negative: up) in the low word, TRUE in the
// high word.
inline LRESULT PackRowsScrolled(int rows) {
    return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(static_cast<int16_t>(rows)), TRUE));
}
// EM_GETLINE: the buffer's first word holds its size in characters.
inline int GetLineBufferSize(LPARAM lp) { return *reinterpret_cast<const WORD*>(lp); }
// Mouse wheel: the signed rotation in the high word of wParam.
inline int WheelDelta(WPARAM wp) { return static_cast<int16_t>(HIWORD(wp)); }
// Scroll bar messages: the request in the low word of wParam.
inline int ScrollCode(WPARAM wp) { return LOWORD(wp); }
// WM_COMMAND from a menu, an accelerator or a toolbar: the command id.
inline UINT CommandId(WPARAM wp) { return LOWORD(wp); }
// WM_NOTIFY: the header every notification starts with, and the whole
// structure of a notification whose code says which one it is.
inline NMHDR* NotifyHeader(LPARAM lp) { return reinterpret_cast<NMHDR*>(lp); }
template <class T>
T* NotifyData(LPARAM lp) {
    return reinterpret_cast<T*>(lp);
}
// WM_DRAWITEM, WM_MEASUREITEM: the item to draw or measure.
inline DRAWITEMSTRUCT* DrawItem(LPARAM lp) { return reinterpret_cast<DRAWITEMSTRUCT*>(lp); }
inline MEASUREITEMSTRUCT* MeasureItem(LPARAM lp) { return reinterpret_cast<MEASUREITEMSTRUCT*>(lp); }
// WM_CTLCOLOR*: the device context in wParam, the child window in lParam.
// WM_PAINT (when given one) and WM_ERASEBKGND: the device context in wParam.
inline HDC DC(WPARAM wp) { return reinterpret_cast<HDC>(wp); }
inline HWND CtlColorWindow(LPARAM lp) { return reinterpret_cast<HWND>(lp); }
// WM_SETFONT: the font in wParam.
inline HFONT Font(WPARAM wp) { return reinterpret_cast<HFONT>(wp); }
// WM_KILLFOCUS: the window getting the focus (null for none).
inline HWND FocusWindow(WPARAM wp) { return reinterpret_cast<HWND>(wp); }
// WM_NCCALCSIZE with wParam FALSE: the window rectangle, which the handler
// turns into the client rectangle.
inline RECT* CalcSizeRect(LPARAM lp) { return reinterpret_cast<RECT*>(lp); }
// WM_ACTIVATE: the state (WA_ACTIVE, WA_CLICKACTIVE, WA_INACTIVE) and
// whether the window is minimised.
inline UINT ActivateState(WPARAM wp) { return LOWORD(wp); }
inline bool ActivateMinimized(WPARAM wp) { return HIWORD(wp) != 0; }
// WM_SETCURSOR: the hit-test code of the cursor's position.
inline UINT HitTestCode(LPARAM lp) { return LOWORD(lp); }
// WM_GETDLGCODE: the message the control is asked about, when there is one.
inline LPARAM PackDialogMessage(MSG* m) { return reinterpret_cast<LPARAM>(m); }
// WM_MENUCHAR: the character typed and the menu it was typed in; the
// result names an item's position and what to do with it (MNC_*).
inline char16_t MenuCharCode(WPARAM wp) { return static_cast<char16_t>(LOWORD(wp)); }
inline HMENU MenuCharMenu(LPARAM lp) { return reinterpret_cast<HMENU>(lp); }
inline LRESULT PackMenuCharResult(int position, UINT action) {
    return MAKELRESULT(static_cast<WORD>(position), static_cast<WORD>(action));
}
// Text messages: a text handed in (WM_SETTEXT, EM_REPLACESEL), a buffer to
// fill (WM_GETTEXT, EM_GETLINE), and a slot to write a value to (EM_GETSEL's
// ends, EM_GETRECT's rectangle); null where the caller passed none.
inline const char16_t* TextIn(LPARAM lp) { return reinterpret_cast<const char16_t*>(lp); }
inline LPARAM PackTextIn(const wchar_t* text) { return reinterpret_cast<LPARAM>(text); }
inline char16_t* TextOut(LPARAM lp) { return reinterpret_cast<char16_t*>(lp); }
template <class T>
T* Out(uintptr_t param) {
    return reinterpret_cast<T*>(param);
}
// EM_SETRECT, EM_SETRECTNP: the formatting rectangle.
inline LPARAM PackRect(const RECT* r) { return reinterpret_cast<LPARAM>(r); }
// CM_CANCELMODE: the control pressed, or null.
inline TControl* CancelModeSender(LPARAM lp) { return reinterpret_cast<TControl*>(lp); }
// WM_DPICHANGED: the new resolution (the vertical one; both are the same)
// and the window rectangle the system suggests for it.
inline int DpiChangedPPI(WPARAM wp) { return HIWORD(wp); }
inline const RECT* DpiChangedRect(LPARAM lp) { return reinterpret_cast<const RECT*>(lp); }
inline WPARAM PackDpi(int ppi) { return MAKEWPARAM(static_cast<WORD>(ppi), static_cast<WORD>(ppi)); }
// WM_GETDPISCALEDSIZE: the coming resolution, and the window size to fill in.
inline int DpiScaledSizePPI(WPARAM wp) { return static_cast<int>(wp); }
inline SIZE* DpiScaledSize(LPARAM lp) { return reinterpret_cast<SIZE*>(lp); }
inline LPARAM PackSender(TControl* c) { return reinterpret_cast<LPARAM>(c); }
// WM_GETOBJECT: the object asked for (OBJID_CLIENT, OBJID_QUERYCLASSNAMEIDX
// ...) is a 32-bit value in lParam, compared as such.
inline LONG ObjectId(LPARAM lp) { return static_cast<LONG>(static_cast<DWORD>(lp)); }
// CM_ACCESSIBLEACTION: the child whose default action runs.
inline WPARAM PackChildId(LONG child) { return static_cast<WPARAM>(static_cast<DWORD>(child)); }
inline LONG ChildId(WPARAM wp) { return static_cast<LONG>(static_cast<DWORD>(wp)); }
// CM_UIACALL: a call of an element and what it runs on.
using TUiaCallFunction = HRESULT (*)(void* context) noexcept;
inline WPARAM PackUiaCallFunction(TUiaCallFunction f) { return reinterpret_cast<WPARAM>(f); }
inline TUiaCallFunction UiaCallFunction(WPARAM wp) { return reinterpret_cast<TUiaCallFunction>(wp); }
inline LPARAM PackUiaCallContext(void* context) { return reinterpret_cast<LPARAM>(context); }
inline void* UiaCallContext(LPARAM lp) { return reinterpret_cast<void*>(lp); }
// TB_GETBUTTONTEXT: the button's command id.
inline int ButtonCommand(WPARAM wp) { return static_cast<int>(wp); }
// WM_TIMER: the timer's id.
inline UINT_PTR TimerId(WPARAM wp) { return static_cast<UINT_PTR>(wp); }
} // namespace msg
