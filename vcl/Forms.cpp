// TCustomForm: the top-level window read from its form resource, its active
// control, keyboard navigation and closing.
#include "vcl/Forms.h"

#include <map>

#include "vcl/core/FormReader.h"
#include "vcl/ImgList.h"

namespace {

void Ignore(TPersistent&, const TValue&, TReader&) {}

} // namespace

TShortCut ShortCut(WORD key, TShiftState shift) {
    TShortCut sc = static_cast<TShortCut>(key & 0xFF);
    if (shift & ssShift) sc |= scShift;
    if (shift & ssCtrl) sc |= scCtrl;
    if (shift & ssAlt) sc |= scAlt;
    return sc;
}

const TClassInfo TCustomForm::StaticClass{
    u"TCustomForm",
    &TWinControl::StaticClass,
    {
        {u"Position", Prop<&TCustomForm::SetPosition>},
        {u"ActiveControl", Prop<&TCustomForm::SetActiveControl>},
        // Settings of the designer that change nothing when the program runs.
        {u"OldCreateOrder", Ignore},
        {u"PixelsPerInch", Prop<&TCustomForm::SetDesignPixelsPerInch>},
        {u"Scaled", Prop<&TCustomForm::SetScaled>},
        {u"TextHeight", Ignore},
        {u"DesignSize", Ignore},
        {u"OnCreate", Prop<&TCustomForm::OnCreate>},
        {u"OnDestroy", Prop<&TCustomForm::OnDestroy>},
        {u"OnShow", Prop<&TCustomForm::OnShow>},
        {u"OnClose", Prop<&TCustomForm::OnClose>},
    }};

const TClassInfo TForm::StaticClass{u"TForm", &TCustomForm::StaticClass};

// ---------------------------------------------------------------- life

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    FVisible = false;
    FColor = clBtnFace;
    FParentFont = false;
    FWidth = 320;
    FHeight = 240;
}

TCustomForm::~TCustomForm() {
    Destroying();
    if (FCreated && OnDestroy) {
        if (Application) {
            Application->Guard([&] { OnDestroy(this); });
        } else {
            try {
                OnDestroy(this);
            } catch (...) {
            }
        }
    }
    // The main form going ends the message loop.
    if (Application && Application->MainForm() == this) Application->Terminate();
}

void TCustomForm::InitializeForm() {
    String name = ClassName();
    for (Char& c : name) c = AsciiUpCase(c);
    HMODULE module = GetModuleHandleW(nullptr);
    if (HRSRC res = FindResourceW(module, WStr(name), MAKEINTRESOURCEW(10) /* RT_RCDATA */)) {
        HGLOBAL data = LoadResource(module, res);
        auto* p = static_cast<const uint8_t*>(data ? LockResource(data) : nullptr);
        if (!p) throw EReadError(u"Cannot load the form resource " + name);
        std::vector<uint8_t> bytes(p, p + SizeofResource(module, res));
        String text = DecodeText(bytes);
        bytes = {};
        ReadForm(text);
    }
    DoCreate();
}

void TCustomForm::InitializeFormFromText(StringView text) {
    ReadForm(text);
    DoCreate();
}

// The window does not exist yet: the system's resolution is the best guess
// of the monitor's; CreateHandleDone corrects it when the window shows
// elsewhere.
void TCustomForm::ReadForm(StringView text) {
    ReadComponentFromText(this, text, [](TComponent* c, TComponent* parent) {
        auto* control = dynamic_cast<TControl*>(c);
        auto* parentWin = dynamic_cast<TWinControl*>(parent);
        if (control && parentWin) control->SetParent(parentWin);
        else if (!control) c->SetParentComponent(parent);
    });
    if (FScaled)
        ScaleForPPI(SystemPixelsPerInch());
    else
        TakePPIKeepingClient(SystemPixelsPerInch());
}

// A resource stores its size before its resolution: the client area read
// so far is kept, whatever frame the resolution gives the window.
void TCustomForm::SetDesignPixelsPerInch(int v) {
    if (v < 1) throw EReadError(u"Invalid PixelsPerInch");
    TakePPIKeepingClient(v);
}

void TCustomForm::TakePPIKeepingClient(int ppi) {
    const int clientWidth = ClientWidth(), clientHeight = ClientHeight();
    SetDesignPPI(ppi);
    if (!HandleAllocated()) {
        SetClientWidth(clientWidth);
        SetClientHeight(clientHeight);
    }
}

// An error in OnCreate is shown like any other; the form stays usable.
void TCustomForm::DoCreate() {
    FCreated = true;
    if (OnCreate) Application->Guard([&] { OnCreate(this); });
}

void TCustomForm::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    // Shown by SetVisible once positioned, never by CreateWindowEx.
    p.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (!FEnabled) p.Style |= WS_DISABLED;
    p.ExStyle = WS_EX_CONTROLPARENT;
    p.WndParent = nullptr;
    // The program's own icon when its resources name one MAINICON.
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
    p.WindowClass.hIcon = icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

// A window made again (RecreateWnd) while the form is showing shows again.
// A window that the system put on a monitor of another resolution than the
// form was scaled for is scaled now.
void TCustomForm::CreateHandleDone() {
    if (FScaled)
        ScaleForPPI(WindowPixelsPerInch(FHandle));
    else
        SetDesignPPI(WindowPixelsPerInch(FHandle));
    UpdateIcons();
    if (FVisible) ShowWindow(FHandle, SW_SHOW);
}

namespace {

// The program's icon at `size` pixels, loaded once per size and kept for the
// life of the program (as shared icons are; those are not told apart by
// size). Null when the program has no icon.
HICON ProgramIcon(int size) {
    static std::map<int, HICON> icons;
    auto [it, added] = icons.try_emplace(size, nullptr);
    if (added)
        it->second = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, 0));
    return it->second;
}

} // namespace

// The program's icon holds a drawing for each common size; the caption and
// the task switcher get the ones of the window's resolution.
void TCustomForm::UpdateIcons() {
    const struct {
        WPARAM Which;
        int Metric;
    } icons[] = {{ICON_SMALL, SM_CXSMICON}, {ICON_BIG, SM_CXICON}};
    for (const auto& icon : icons)
        if (HICON h = ProgramIcon(GetSystemMetricsForPPI(icon.Metric, FCurrentPPI)))
            SendMessageW(FHandle, WM_SETICON, icon.Which, reinterpret_cast<LPARAM>(h));
}

void TCustomForm::ChangeScale(int M, int D) {
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* images = dynamic_cast<TCustomImageList*>(Components(i))) images->SetPixelsPerInch(FCurrentPPI);
    TWinControl::ChangeScale(M, D);
}

void TCustomForm::ScaleBounds(int M, int D) {
    if (FTakingSuggestedRect) return;
    const SIZE oldFrame = FrameSize(D), newFrame = FrameSize(M);
    SetBounds(FLeft, FTop, MulDiv(FWidth - oldFrame.cx, M, D) + newFrame.cx,
              MulDiv(FHeight - oldFrame.cy, M, D) + newFrame.cy);
}

// Asked before a move to a monitor of another resolution: the size the
// window wants there. The system's own answer scales the frame and caption
// too, which leaves the client area off by their rounding; this one scales
// the client area and adds the frame and caption of the new resolution.
void TCustomForm::WMGetDpiScaledSize(TMessage& m) {
    if (!FScaled || !FHandle) {
        DefaultHandler(m);
        return;
    }
    const int ppi = msg::DpiScaledSizePPI(m.WParam);
    RECT client;
    GetClientRect(FHandle, &client);
    const SIZE frame = FrameSize(ppi);
    SIZE* size = msg::DpiScaledSize(m.LParam);
    size->cx = MulDiv(client.right, ppi, FCurrentPPI) + frame.cx;
    size->cy = MulDiv(client.bottom, ppi, FCurrentPPI) + frame.cy;
    m.Result = TRUE;
}

// The system's rectangle keeps the window where the user dragged it; the
// controls scale by the ratio of the resolutions.
void TCustomForm::WMDpiChanged(TMessage& m) {
    const RECT r = *msg::DpiChangedRect(m.LParam);
    m.Result = 0;
    if (!FScaled) {
        SetDesignPPI(msg::DpiChangedPPI(m.WParam));
        return;
    }
    TComponentGuard alive(this);
    FTakingSuggestedRect = true;
    try {
        ScaleForPPI(msg::DpiChangedPPI(m.WParam));
    } catch (...) {
        if (alive) FTakingSuggestedRect = false;
        throw;
    }
    if (!alive) return;
    FTakingSuggestedRect = false;
    SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    Realign();
    UpdateIcons();
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent == FActiveControl) FActiveControl = nullptr;
    TWinControl::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------- showing

void TCustomForm::ApplyPosition() {
    int left = FLeft, top = FTop;
    switch (FPosition) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
        left = (Screen->Width() - FWidth) / 2;
        top = (Screen->Height() - FHeight) / 2;
        break;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
        TCustomForm* main = Application ? Application->MainForm() : nullptr;
        if (main && main != this) {
            left = main->Left() + (main->Width() - FWidth) / 2;
            top = main->Top() + (main->Height() - FHeight) / 2;
        } else {
            left = (Screen->Width() - FWidth) / 2;
            top = (Screen->Height() - FHeight) / 2;
        }
        break;
    }
    default: break;
    }
    SetBounds(left, top, FWidth, FHeight);
}

void TCustomForm::Show() {
    SetVisible(true);
    if (FHandle) {
        BringWindowToTop(FHandle);
        SetForegroundWindow(FHandle);
    }
}

// A resource's Visible only records the wish; showing is for Show.
void TCustomForm::SetVisible(bool v) {
    if (IsLoading()) {
        FVisible = v;
        return;
    }
    if (!v) {
        FVisible = false;
        if (FHandle) ShowWindow(FHandle, SW_HIDE);
        return;
    }
    if (FVisible && FHandle && IsWindowVisible(FHandle)) return;
    FVisible = false; // a window made now stays hidden until placed
    HandleNeeded();
    if (!FShownOnce) {
        FShownOnce = true;
        ApplyPosition();
    }
    FVisible = true;
    TComponentGuard alive(this);
    if (OnShow) OnShow(this);
    if (alive && FHandle && FVisible) ShowWindow(FHandle, SW_SHOW);
}

void TCustomForm::Close() {
    TCloseAction action = TCloseAction::caHide;
    TComponentGuard alive(this);
    if (OnClose) OnClose(this, action);
    // A handler that freed the form closed it for good; caFree is the way
    // that leaves the handler's own caller a form to return to.
    if (!alive || action == TCloseAction::caNone) return;
    if (Application && Application->MainForm() == this) {
        if (action == TCloseAction::caFree)
            Release();
        else
            Application->Terminate();
        return;
    }
    switch (action) {
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caFree: Release(); break;
    case TCloseAction::caMinimize:
        if (FHandle) ShowWindow(FHandle, SW_MINIMIZE);
        break;
    default: break;
    }
}

void TCustomForm::Release() { PostMessageW(Handle(), CM_RELEASE, 0, 0); }

// ---------------------------------------------------------------- messages

void TCustomForm::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_CLOSE: WMClose(m); break;
    case WM_ACTIVATE: WMActivate(m); break;
    case WM_GETDPISCALEDSIZE: WMGetDpiScaledSize(m); break;
    case WM_DPICHANGED: WMDpiChanged(m); break;
    case WM_ENTERMENULOOP:
        SendCancelMode(nullptr);
        DefaultHandler(m);
        break;
    case CM_RELEASE:
        // Nothing of this object may be touched after this.
        delete this;
        break;
    default: TWinControl::WndProc(m); break;
    }
}

void TCustomForm::WMClose(TMessage& m) {
    m.Result = 0;
    Close();
}

// The system puts the focus on the form itself; it belongs to the active
// control, or the first one in tab order.
void TCustomForm::WMActivate(TMessage& m) {
    DefaultHandler(m);
    if (msg::ActivateState(m.WParam) == WA_INACTIVE || msg::ActivateMinimized(m.WParam)) return;
    TWinControl* target = FActiveControl;
    if (!target || !target->CanFocus() || !target->HandleAllocated()) {
        target = nullptr;
        SelectNext(nullptr, true);
        return;
    }
    ::SetFocus(target->Handle());
}

// ---------------------------------------------------------------- focus

void TCustomForm::SetActiveControl(TWinControl* c) {
    if (c == FActiveControl) return;
    if (c && !IsLoading() && !c->CanFocus())
        throw Exception(u"Cannot focus a disabled or invisible window");
    if (c && FHandle && IsWindowVisible(FHandle) && GetActiveWindow() == FHandle && !IsLoading()) {
        ::SetFocus(c->Handle()); // WM_SETFOCUS makes it active
        return;
    }
    FActiveControl = c ? c->FocusOwner() : nullptr;
}

void TCustomForm::FocusControl(TWinControl* c) {
    if (!c->CanFocus()) throw Exception(u"Cannot focus a disabled or invisible window");
    if (FHandle && IsWindowVisible(FHandle)) {
        ::SetFocus(c->Handle());
        return;
    }
    FActiveControl = c->FocusOwner();
}

void TCustomForm::FocusChanged(TWinControl* focused) {
    if (IsDestroying() || focused == FActiveControl || focused == this) return;
    TWinControl* old = FActiveControl;
    FActiveControl = focused;
    // OnExit may free the form, or the control about to get OnEnter; the
    // form's notices clear FActiveControl for a control freed.
    TComponentGuard alive(this);
    if (old && old->OnExit) old->OnExit(old);
    if (alive && focused && focused == FActiveControl && focused->OnEnter) focused->OnEnter(focused);
}

void TCustomForm::DefocusControl(TWinControl* c) {
    if (IsDestroying()) return;
    for (TControl* a = FActiveControl; a; a = a->Parent())
        if (a == c) {
            FActiveControl = nullptr;
            return;
        }
}

void TCustomForm::SelectNext(TWinControl* current, bool forward) {
    std::vector<TWinControl*> order;
    // Depth first: a control, then the controls inside it, in tab order.
    auto walk = [&order](auto& self, const std::vector<TWinControl*>& list) -> void {
        for (TWinControl* c : list) {
            order.push_back(c);
            self(self, c->FTabList);
        }
    };
    walk(walk, FTabList);
    if (order.empty()) return;
    int n = static_cast<int>(order.size());
    int start = -1;
    for (TWinControl* probe = current; probe && start < 0;) {
        for (int i = 0; i < n; ++i)
            if (order[static_cast<size_t>(i)] == probe) start = i;
        TWinControl* owner = probe->FocusOwner();
        probe = owner != probe ? owner : nullptr;
    }
    if (start < 0) start = forward ? n - 1 : 0;
    for (int step = 1; step <= n; ++step) {
        int i = ((forward ? start + step : start - step) % n + n) % n;
        TWinControl* c = order[static_cast<size_t>(i)];
        if (c == current) break;
        if (c->TabStop() && c->CanFocus() && c->HandleAllocated()) {
            FocusControl(c);
            return;
        }
    }
}

void TCustomForm::SendCancelMode(TControl* sender) {
    if (FActiveControl && !IsDestroying()) FActiveControl->Perform(CM_CANCELMODE, 0, msg::PackSender(sender));
}

bool TCustomForm::IsShortCut(WORD key, TShiftState shift) {
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == 0) return false;
    TShortCut sc = ShortCut(key, shift);
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* h = dynamic_cast<IShortCutHandler*>(Components(i)); h && h->IsShortCut(sc)) return true;
    return false;
}
