// TWinControl: the window procedure, window creation and destruction,
// children, tab order, alignment and focus. Its message handlers are in
// WinControlMsg.cpp.
#include <windows.h>
#include <imm.h>

#include <algorithm>
#include <map>

#include "vcl/Accessible.h"
#include "vcl/UiaElement.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace {

// The control of a window is kept in a window property: it works for
// superclassed native windows as well, whose GWLP_USERDATA belongs to
// whoever creates them.
constexpr wchar_t kControlProp[] = L"VclControl";

// The control whose CreateWindowExW is running on this thread: the first
// messages (WM_GETMINMAXINFO, WM_NCCREATE ...) arrive before the call returns
// and before the property can be set.
thread_local TWinControl* t_creating = nullptr;

// Native procedures of the superclasses registered here, by class name, for
// a window of such a class that has no control (made outside the library).
std::map<std::wstring, WNDPROC>& NativeProcs() {
    static std::map<std::wstring, WNDPROC> procs;
    return procs;
}

LRESULT DefaultForUnknownWindow(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    wchar_t name[256];
    if (GetClassNameW(h, name, 256)) {
        auto it = NativeProcs().find(name);
        if (it != NativeProcs().end()) return CallWindowProcW(it->second, h, msg, wp, lp);
    }
    return DefWindowProcW(h, msg, wp, lp);
}

} // namespace

LRESULT CALLBACK VclWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* c = static_cast<TWinControl*>(GetPropW(h, kControlProp));
    if (!c && t_creating) {
        c = std::exchange(t_creating, nullptr);
        c->FHandle = h;
        SetPropW(h, kControlProp, c);
    }
    if (!c) return DefaultForUnknownWindow(h, msg, wp, lp);

    LRESULT result = 0;
    // The control may be freed by a handler its message runs.
    TComponentGuard alive(c);
    if (c->IsDestroying()) {
        // The control's own parts may be gone: no virtual call.
        result = CallWindowProcW(c->FDefWndProc ? c->FDefWndProc : DefWindowProcW, h, msg, wp, lp);
    } else {
        TMessage m{msg, wp, lp, 0};
        GuardWindowMessage([&] { c->WndProc(m); });
        result = m.Result;
    }
    if (msg == WM_NCDESTROY) {
        RemovePropW(h, kControlProp);
        if (alive && c->FHandle == h) c->FHandle = nullptr;
    }
    return result;
}

TWinControl* TWinControl::FromHandle(HWND wnd) {
    return wnd ? static_cast<TWinControl*>(GetPropW(wnd, kControlProp)) : nullptr;
}

// ---------------------------------------------------------------- life

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

// Children go first (last first; each leaves its owner as it goes), then the
// window; messages from here on take the default path.
TWinControl::~TWinControl() {
    Destroying();
    while (!FControls.empty()) {
        TControl* child = FControls.back();
        RemoveControl(child);
        delete child;
    }
    // Here, not in ~TControl, where the control no longer is a TWinControl
    // to its parent's tab list.
    if (FParent) FParent->RemoveControl(this);
    if (FHandle) DestroyWindow(FHandle);
    FHandle = nullptr;
    if (FBrush) DeleteObject(FBrush);
    // Clients may hold the object longer: from here it answers that the
    // control is gone.
    if (TAccessibleObject* a = std::exchange(FAccessible, nullptr)) {
        a->Disconnect();
        a->Release();
    }
    if (TUiaElement* e = std::exchange(FUiaElement, nullptr)) {
        e->Disconnect();
        e->Release();
    }
}

HWND TWinControl::Handle() {
    if (!FHandle) CreateHandle();
    return FHandle;
}

void TWinControl::CreateParams(TCreateParams& p) {
    p.Caption = FText;
    p.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (FVisible) p.Style |= WS_VISIBLE;
    if (!FEnabled) p.Style |= WS_DISABLED;
    if (FTabStop) p.Style |= WS_TABSTOP;
    if (UseRightToLeftReading()) p.ExStyle |= WS_EX_RTLREADING;
    if (UseRightToLeftAlignment()) p.ExStyle |= WS_EX_LEFTSCROLLBAR;
    p.X = FLeft;
    p.Y = FTop;
    p.Width = FWidth;
    p.Height = FHeight;
    p.WndParent = FParent && FParent->HandleAllocated() ? FParent->FHandle : nullptr;
    p.WindowClass = WNDCLASSEXW{};
    p.WindowClass.cbSize = sizeof(WNDCLASSEXW);
    p.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    p.WindowClass.lpfnWndProc = VclWindowProc;
    p.WindowClass.hInstance = GetModuleHandleW(nullptr);
    p.WindowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    p.WinClassName = ClassName();
    p.NativeClassName.clear();
    FDefWndProc = DefWindowProcW;
    FNativeClassIndex = 0;
}

// The class becomes a copy of the native one whose procedure is ours; the
// native procedure is what DefaultHandler calls.
void TWinControl::CreateSubClass(TCreateParams& p, const wchar_t* nativeClass) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(nullptr, nativeClass, &wc))
        throw EOSError(u"Window class " + FromW(nativeClass) + u" not found");
    FDefWndProc = wc.lpfnWndProc;
    wc.lpfnWndProc = VclWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.style &= ~static_cast<UINT>(CS_GLOBALCLASS);
    wc.lpszClassName = nullptr;
    wc.lpszMenuName = nullptr;
    p.WindowClass = wc;
    p.NativeClassName = FromW(nativeClass);
    FNativeClassIndex = NativeClassIndex(nativeClass);
}

void TWinControl::CreateWnd() {
    TCreateParams p;
    CreateParams(p);
    if (FParent && !p.WndParent) p.WndParent = FParent->Handle();
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (!GetClassInfoExW(inst, WStr(p.WinClassName), &existing)) {
        WNDCLASSEXW wc = p.WindowClass;
        wc.cbSize = sizeof wc;
        wc.hInstance = inst;
        wc.lpszClassName = WStr(p.WinClassName);
        if (!RegisterClassExW(&wc))
            throw EOSError(u"Cannot register window class " + p.WinClassName + u" (error " +
                           IntToStr(GetLastError()) + u")");
        if (!p.NativeClassName.empty())
            NativeProcs()[reinterpret_cast<const wchar_t*>(p.WinClassName.c_str())] = FDefWndProc;
    }
    TWinControl* outer = std::exchange(t_creating, this);
    HWND h = CreateWindowExW(p.ExStyle, WStr(p.WinClassName), WStr(p.Caption), p.Style, p.X, p.Y, p.Width,
                             p.Height, p.WndParent, nullptr, inst, nullptr);
    t_creating = outer;
    if (!h) {
        FHandle = nullptr;
        throw EOSError(u"Cannot create window of class " + p.WinClassName + u" (error " +
                       IntToStr(GetLastError()) + u")");
    }
    FHandle = h;
}

// The parent's window first; making it makes ours too, with the other
// children, in creation order.
void TWinControl::CreateHandle() {
    if (FHandle) return;
    if (FParent) {
        FParent->Handle();
        if (FHandle) return;
    }
    CreateWnd();
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), FALSE);
    CreateHandleDone();
    for (TControl* c : std::vector<TControl*>(FControls))
        if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->FHandle && w->FParent == this) w->CreateHandle();
    UpdateBoundsFromWindow();
    Realign();
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
    DestroyWnd();
}

// Keeps what the window holds that the control must remember.
void TWinControl::DestroyWnd() {
    if (!FHandle) return;
    FText = TWinControl::Text(); // the window's own text, whatever Text() makes of it
    HWND h = FHandle;
    DestroyWindow(h);
    FHandle = nullptr;
}

void TWinControl::RecreateWnd() {
    if (!FHandle) return;
    bool focused = Focused();
    DestroyHandle();
    CreateHandle();
    if (focused && FHandle) ::SetFocus(FHandle);
}

// ---------------------------------------------------------------- children

void TWinControl::InsertControl(TControl* c) {
    if (!c || c->FParent == this) return;
    FControls.push_back(c);
    c->FParent = this;
    auto* w = dynamic_cast<TWinControl*>(c);
    if (w) InsertTab(w);
    // A control read with its form is at the form's design resolution and
    // scales with it; one made in code follows the parent's resolution.
    if (IsLoading() || c->IsLoading())
        c->SetDesignPPI(FCurrentPPI);
    else
        c->ScaleForPPI(FCurrentPPI);
    c->ParentFontChanged();
    c->ParentBiDiModeChanged();
    if (w && FHandle) {
        if (w->FHandle)
            ::SetParent(w->FHandle, FHandle);
        else
            w->CreateHandle();
    }
    c->RequestAlign();
}

void TWinControl::RemoveControl(TControl* c) {
    auto it = std::find(FControls.begin(), FControls.end(), c);
    if (it == FControls.end()) return;
    if (TCustomForm* form = GetParentForm(this)) {
        if (auto* w = dynamic_cast<TWinControl*>(c)) form->DefocusControl(w);
    }
    // Its window cannot outlive ours: it goes, to be made again under the
    // next parent.
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        if (w->FHandle && !IsDestroying()) w->DestroyHandle();
        FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), w), FTabList.end());
    }
    FControls.erase(it);
    bool aligned = c->Align() != TAlign::alNone;
    c->FParent = nullptr;
    if (aligned && !IsDestroying()) Realign();
}

void TWinControl::InsertTab(TWinControl* c) {
    int want = c->FTabOrder;
    if (want < 0 || want > static_cast<int>(FTabList.size())) want = static_cast<int>(FTabList.size());
    FTabList.insert(FTabList.begin() + want, c);
}

int TWinControl::TabOrder() const {
    if (!FParent) return FTabOrder;
    auto& list = FParent->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int v) {
    FTabOrder = v;
    if (!FParent) return;
    auto& list = FParent->FTabList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (v < 0 || v > static_cast<int>(list.size())) v = static_cast<int>(list.size());
    list.insert(list.begin() + v, this);
}

void TWinControl::SetTabStop(bool v) {
    if (v == FTabStop) return;
    FTabStop = v;
    if (FHandle) {
        LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
        SetWindowLongPtrW(FHandle, GWL_STYLE, v ? (style | WS_TABSTOP) : (style & ~LONG_PTR(WS_TABSTOP)));
    }
}

String TWinControl::Text() const {
    if (!FHandle) return FText;
    int n = GetWindowTextLengthW(FHandle);
    if (n <= 0) return String();
    String s(static_cast<size_t>(n) + 1, u'\0');
    int got = GetWindowTextW(FHandle, reinterpret_cast<wchar_t*>(s.data()), n + 1);
    s.resize(static_cast<size_t>(got > 0 ? got : 0));
    return s;
}

void TWinControl::SetText(const String& v) {
    FText = v;
    if (FHandle) SetWindowTextW(FHandle, WStr(v));
}

// ---------------------------------------------------------------- layout

void TWinControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    bool resized = width != FWidth || height != FHeight;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    if (FHandle) SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    BoundsUpdated();
    if (resized) Realign();
    RequestAlign();
}

RECT TWinControl::ClientRect() const {
    RECT r{0, 0, 0, 0};
    if (FHandle) {
        GetClientRect(FHandle, &r);
        return r;
    }
    // No window yet: the frame its styles will give it.
    const SIZE frame = FrameSize(FCurrentPPI);
    int w = FWidth - frame.cx;
    int h = FHeight - frame.cy;
    return RECT{0, 0, w > 0 ? w : 0, h > 0 ? h : 0};
}

SIZE TWinControl::FrameSize(int ppi) const {
    TCreateParams p;
    const_cast<TWinControl*>(this)->CreateParams(p);
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectForPPI(frame, p.Style, p.ExStyle, ppi);
    return SIZE{frame.right - frame.left, frame.bottom - frame.top};
}

void TWinControl::UpdateBoundsFromWindow() {
    if (!FHandle || IsIconic(FHandle)) return;
    RECT r;
    GetWindowRect(FHandle, &r);
    if (HWND parent = GetParent(FHandle); parent && (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    FLeft = r.left;
    FTop = r.top;
    FWidth = r.right - r.left;
    FHeight = r.bottom - r.top;
}

// Aligned children fill the client area in passes: tops, bottoms, lefts,
// rights, then the client ones, each pass in creation order.
void TWinControl::Realign() {
    if (FAligning || IsLoading() || IsDestroying()) return;
    FAligning = true;
    try {
        RECT r = ClientRect();
        for (TAlign pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
            for (TControl* c : std::vector<TControl*>(FControls)) {
                if (c->FParent != this || c->Align() != pass || !c->Visible()) continue;
                int w = std::max<int>(0, r.right - r.left), h = std::max<int>(0, r.bottom - r.top);
                switch (pass) {
                case TAlign::alTop:
                    c->SetBounds(r.left, r.top, w, c->Height());
                    r.top += c->Height();
                    break;
                case TAlign::alBottom:
                    c->SetBounds(r.left, r.bottom - c->Height(), w, c->Height());
                    r.bottom -= c->Height();
                    break;
                case TAlign::alLeft:
                    c->SetBounds(r.left, r.top, c->Width(), h);
                    r.left += c->Width();
                    break;
                case TAlign::alRight:
                    c->SetBounds(r.right - c->Width(), r.top, c->Width(), h);
                    r.right -= c->Width();
                    break;
                default: c->SetBounds(r.left, r.top, w, h); break;
                }
            }
        }
    } catch (...) {
        FAligning = false;
        throw;
    }
    FAligning = false;
}

void TWinControl::Loaded() {
    TControl::Loaded();
    Realign();
}

void TWinControl::BoundsUpdated() {}

void TWinControl::SetVisible(bool v) {
    if (v == FVisible) return;
    // A hidden window must not keep the focus: it goes to the parent, so the
    // control hears WM_KILLFOCUS now.
    if (!v && FHandle && FParent && FParent->FHandle) {
        HWND focus = GetFocus();
        TComponentGuard alive(this);
        if (focus == FHandle || IsChild(FHandle, focus)) ::SetFocus(FParent->FHandle); // OnExit
        if (!alive) return;
    }
    FVisible = v;
    if (FHandle) ShowWindow(FHandle, v ? SW_SHOWNA : SW_HIDE);
    RequestAlign();
}

void TWinControl::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    if (FHandle) EnableWindow(FHandle, v ? TRUE : FALSE);
}

void TWinControl::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    if (FBrush) DeleteObject(std::exchange(FBrush, nullptr));
    Invalidate();
}

void TWinControl::Invalidate() {
    if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
}

void TWinControl::Update() {
    if (FHandle) UpdateWindow(FHandle);
}

// The window gets the new font at once; children that follow the parent's
// font take it.
void TWinControl::FontChanged() {
    TControl::FontChanged();
    if (FHandle) SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), TRUE);
    for (TControl* c : std::vector<TControl*>(FControls)) c->ParentFontChanged();
}

// The children are laid out once, when all of them have their new sizes.
// Scaling fires events (resizing, a font changed) whose handlers may free
// controls: each child is looked for again before it is scaled, and
// nothing more happens when this control went.
void TWinControl::ChangeScale(int M, int D) {
    TComponentGuard alive(this);
    FAligning = true;
    try {
        TControl::ChangeScale(M, D);
        for (TControl* c : std::vector<TControl*>(FControls)) {
            if (!alive) return;
            if (std::find(FControls.begin(), FControls.end(), c) != FControls.end()) c->ScaleForPPI(FCurrentPPI);
        }
    } catch (...) {
        if (alive) FAligning = false;
        throw;
    }
    if (!alive) return;
    FAligning = false;
    Realign();
}

void TWinControl::SetDesignPPI(int ppi) {
    TControl::SetDesignPPI(ppi);
    for (TControl* c : FControls) c->SetDesignPPI(ppi);
}

void TWinControl::BiDiModeChanged() {
    TControl::BiDiModeChanged();
    for (TControl* c : std::vector<TControl*>(FControls)) c->ParentBiDiModeChanged();
}

// ---------------------------------------------------------------- focus

bool TWinControl::Focused() const { return FHandle && GetFocus() == FHandle; }

// Up to the form, not the form itself: a control of a form not shown yet
// can be made its active control.
bool TWinControl::CanFocus() const {
    const TCustomForm* form = GetParentForm(this);
    for (const TControl* c = this; c && (c != form || c == this); c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    TCustomForm* form = GetParentForm(this);
    if (form && form != this) {
        form->FocusControl(this);
        return;
    }
    ::SetFocus(Handle());
}

void TWinControl::SetImeCompositionWindow(TFont& font, int x, int y) {
    if (!FHandle) return;
    HIMC imc = ImmGetContext(FHandle);
    if (!imc) return;
    COMPOSITIONFORM cf{};
    cf.dwStyle = CFS_POINT;
    cf.ptCurrentPos = POINT{x, y};
    ImmSetCompositionWindow(imc, &cf);
    LOGFONTW lf{};
    if (GetObjectW(font.Handle(), sizeof lf, &lf)) ImmSetCompositionFontW(imc, &lf);
    ImmReleaseContext(FHandle, imc);
}

