// TWinControl's message handlers: painting, focus, keys, sizing and the
// reflection of child notifications; TCustomControl painting.
#include <windows.h>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace {

// The character a key message is about to produce (TranslateMessage posted
// it before the key message was dispatched); dropped when the key was used
// up by a shortcut or by moving the focus.
void DiscardPendingChar(HWND h) {
    MSG m;
    PeekMessageW(&m, h, WM_CHAR, WM_SYSDEADCHAR, PM_REMOVE | PM_NOYIELD);
}

bool IsNativeProc(WNDPROC p) { return p != nullptr && p != DefWindowProcW; }

} // namespace

// ---------------------------------------------------------------- messages

void TWinControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_PAINT: WMPaint(m); break;
    case WM_ERASEBKGND: WMEraseBkgnd(m); break;
    case WM_SETFOCUS: WMSetFocus(m); break;
    case WM_KILLFOCUS: WMKillFocus(m); break;
    case WM_CANCELMODE: WMCancelMode(m); break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: WMNCLButtonDown(m); break;
    case WM_SETCURSOR: WMSetCursor(m); break;
    case WM_KEYDOWN: WMKeyDown(m); break;
    case WM_KEYUP: WMKeyUp(m); break;
    case WM_SYSKEYDOWN: WMSysKeyDown(m); break;
    case WM_SYSKEYUP: WMSysKeyUp(m); break;
    case WM_CHAR: WMChar(m); break;
    case WM_SIZE: WMSize(m); break;
    case WM_MOVE: WMMove(m); break;
    case WM_GETDLGCODE: WMGetDlgCode(m); break;
    case WM_MOUSEWHEEL: WMMouseWheel(m); break;
    case WM_HSCROLL: WMHScroll(m); break;
    case WM_VSCROLL: WMVScroll(m); break;
    case WM_GETOBJECT: WMGetObject(m); break;
    case WM_TIMER: WMTimer(m); break;
    case CM_ACCESSIBLEACTION: CMAccessibleAction(m); break;
    case WM_COMMAND: WMCommand(m); break;
    case WM_NOTIFY: WMNotify(m); break;
    case WM_DRAWITEM:
    case WM_MEASUREITEM: WMOwnerDraw(m); break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: WMCtlColor(m); break;
    case CN_COMMAND: CNCommand(m); break;
    case CN_NOTIFY: CNNotify(m); break;
    case CN_BASE + WM_CTLCOLORMSGBOX:
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_BASE + WM_CTLCOLORBTN:
    case CN_BASE + WM_CTLCOLORDLG:
    case CN_BASE + WM_CTLCOLORSCROLLBAR:
    case CN_CTLCOLORSTATIC: CNCtlColor(m); break;
    default: TControl::WndProc(m); break;
    }
}

// The native procedure for a control around a native class, DefWindowProc
// for the library's own; the library's messages stop here.
void TWinControl::DefaultHandler(TMessage& m) {
    if (m.Msg >= CM_BASE && m.Msg < 0xC000) {
        m.Result = 0;
        return;
    }
    if (!FHandle) {
        m.Result = 0;
        return;
    }
    m.Result = CallWindowProcW(FDefWndProc ? FDefWndProc : DefWindowProcW, FHandle, m.Msg, m.WParam, m.LParam);
}

void TWinControl::PaintHandler(TMessage& m) {
    if (m.WParam) {
        PaintWindow(msg::DC(m.WParam));
    } else {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(FHandle, &ps);
        try {
            PaintWindow(dc);
        } catch (...) {
            EndPaint(FHandle, &ps);
            throw;
        }
        EndPaint(FHandle, &ps);
    }
    m.Result = 0;
}

void TWinControl::PaintWindow(HDC dc) {
    if (!IsNativeProc(FDefWndProc)) return;
    TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
    DefaultHandler(m);
}

// A native control paints itself; the library's own go through PaintHandler.
void TWinControl::WMPaint(TMessage& m) {
    if (IsNativeProc(FDefWndProc))
        DefaultHandler(m);
    else
        PaintHandler(m);
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
    if (IsNativeProc(FDefWndProc)) {
        DefaultHandler(m);
        return;
    }
    if (!FBrush) FBrush = CreateSolidBrush(ColorToRGB(FColor));
    RECT r;
    GetClientRect(FHandle, &r);
    FillRect(msg::DC(m.WParam), &r, FBrush);
    m.Result = 1;
}

// OnExit and OnEnter run from here and may free the control.
void TWinControl::WMSetFocus(TMessage& m) {
    TComponentGuard alive(this);
    if (TCustomForm* form = GetParentForm(this); form && form != this) form->FocusChanged(FocusOwner());
    if (alive && FHandle) DefaultHandler(m);
}

void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMCancelMode(TMessage& m) {
    FClicked = false;
    DefaultHandler(m);
}

void TWinControl::WMNCLButtonDown(TMessage& m) {
    SendCancelMode(this);
    DefaultHandler(m);
}

void TWinControl::WMSetCursor(TMessage& m) { DefaultHandler(m); }

// Order: the form's shortcuts, KeyDown, Tab moving the focus (for controls
// that do not ask for tabs), then the default handling with the key as
// KeyDown left it. A key KeyDown consumes still produces its WM_CHAR (the
// character is KeyPress's to refuse); a shortcut or a focus move does not.
// A handler (a shortcut's action, KeyDown's) may free the control or its
// form: each step after one checks the guard before touching either.
void TWinControl::DoKeyDown(TMessage& m) {
    WORD key = msg::KeyCode(m.WParam);
    TShiftState shift = KeyDataToShiftState(m.LParam);
    HWND self = FHandle;
    m.Result = 0;
    TComponentGuard alive(this);
    TCustomForm* form = GetParentForm(this);
    if (form && form->IsShortCut(key, shift)) {
        DiscardPendingChar(self);
        return;
    }
    KeyDown(key, shift);
    if (!alive || key == 0 || !FHandle || IsDestroying()) return;
    if (key == VK_TAB && form && !(shift & (ssCtrl | ssAlt))) {
        MSG km{FHandle, m.Msg, key, m.LParam, 0, {0, 0}};
        LRESULT code = Perform(WM_GETDLGCODE, key, msg::PackDialogMessage(&km));
        if (!(code & DLGC_WANTTAB)) {
            DiscardPendingChar(self);
            form->SelectNext(this, !(shift & ssShift));
            return;
        }
    }
    msg::SetKeyCode(m.WParam, key);
    DefaultHandler(m);
}

void TWinControl::WMKeyDown(TMessage& m) { DoKeyDown(m); }
void TWinControl::WMSysKeyDown(TMessage& m) { DoKeyDown(m); }

void TWinControl::WMKeyUp(TMessage& m) {
    WORD key = msg::KeyCode(m.WParam);
    TComponentGuard alive(this);
    KeyUp(key, KeyDataToShiftState(m.LParam));
    if (!alive || key == 0 || !FHandle) {
        m.Result = 0;
        return;
    }
    msg::SetKeyCode(m.WParam, key);
    DefaultHandler(m);
}

void TWinControl::WMSysKeyUp(TMessage& m) { WMKeyUp(m); }

void TWinControl::WMChar(TMessage& m) {
    Char key = static_cast<Char>(msg::KeyCode(m.WParam));
    TComponentGuard alive(this);
    KeyPress(key);
    if (!alive || key == 0 || !FHandle) {
        m.Result = 0;
        return;
    }
    msg::SetKeyCode(m.WParam, key);
    DefaultHandler(m);
}

void TWinControl::WMSize(TMessage& m) {
    DefaultHandler(m);
    if (m.WParam == SIZE_MINIMIZED) return;
    int w = FWidth, h = FHeight;
    UpdateBoundsFromWindow();
    if (w != FWidth || h != FHeight) BoundsUpdated();
    Realign();
}

void TWinControl::WMMove(TMessage& m) {
    DefaultHandler(m);
    UpdateBoundsFromWindow();
}

void TWinControl::WMGetDlgCode(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMMouseWheel(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMHScroll(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMVScroll(TMessage& m) { DefaultHandler(m); }

// Notifications from a child window go to the child's control.
void TWinControl::WMCommand(TMessage& m) {
    if (TWinControl* child = FromHandle(msg::ControlWindow(m.LParam)); child && child != this) {
        m.Result = child->Perform(CN_COMMAND, m.WParam, m.LParam);
        return;
    }
    DefaultHandler(m);
}

void TWinControl::WMNotify(TMessage& m) {
    auto* hdr = msg::NotifyHeader(m.LParam);
    if (TWinControl* child = hdr ? FromHandle(hdr->hwndFrom) : nullptr; child && child != this) {
        m.Result = child->Perform(CN_NOTIFY, m.WParam, m.LParam);
        return;
    }
    DefaultHandler(m);
}

void TWinControl::WMCtlColor(TMessage& m) {
    if (TWinControl* child = FromHandle(msg::CtlColorWindow(m.LParam)); child && child != this) {
        m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
        return;
    }
    DefaultHandler(m);
}

void TWinControl::WMOwnerDraw(TMessage& m) {
    TWinControl* child = nullptr;
    if (m.Msg == WM_DRAWITEM) {
        auto* dis = msg::DrawItem(m.LParam);
        if (dis && dis->CtlType != ODT_MENU) child = FromHandle(dis->hwndItem);
    } else {
        auto* mis = msg::MeasureItem(m.LParam);
        if (mis && mis->CtlType != ODT_MENU && FHandle) child = FromHandle(GetDlgItem(FHandle, mis->CtlID));
    }
    if (child && child != this) {
        m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
        return;
    }
    DefaultHandler(m);
}

void TWinControl::CNCommand(TMessage& m) { DefaultHandler(m); }
void TWinControl::CNNotify(TMessage& m) { DefaultHandler(m); }

void TWinControl::CNCtlColor(TMessage& m) {
    HDC dc = msg::DC(m.WParam);
    SetTextColor(dc, ColorToRGB(FFont.Color()));
    SetBkColor(dc, ColorToRGB(FColor));
    if (!FBrush) FBrush = CreateSolidBrush(ColorToRGB(FColor));
    m.Result = reinterpret_cast<LRESULT>(FBrush);
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyUp(WORD& Key, TShiftState Shift) {
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::KeyPress(Char& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}

// ---------------------------------------------------------------- TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

// The canvas lends the paint DC only for the length of Paint.
void TCustomControl::PaintWindow(HDC dc) {
    FCanvas.SetHandle(dc);
    try {
        FCanvas.Font().Assign(FFont);
        FCanvas.Brush().SetColor(FColor);
        Paint();
    } catch (...) {
        FCanvas.SetHandle(nullptr);
        throw;
    }
    FCanvas.SetHandle(nullptr);
}
