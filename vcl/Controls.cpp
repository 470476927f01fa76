// TControl: bounds, alignment requests, fonts, the mouse operations, and the
// published tables of the control classes.
#include "vcl/Controls.h"

#include "vcl/core/FormReader.h"
#include "vcl/Forms.h"

// ---------------------------------------------------------------- helpers

TShiftState KeyDataToShiftState(LPARAM keyData) {
    TShiftState s = 0;
    if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
    if (msg::AltDown(keyData)) s |= ssAlt;
    return s;
}

TShiftState KeysToShiftState(WPARAM keys) {
    TShiftState s = 0;
    if (keys & MK_SHIFT) s |= ssShift;
    if (keys & MK_CONTROL) s |= ssCtrl;
    if (keys & MK_LBUTTON) s |= ssLeft;
    if (keys & MK_RBUTTON) s |= ssRight;
    if (keys & MK_MBUTTON) s |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
    return s;
}

TCustomForm* GetParentForm(const TControl* control) {
    const TControl* c = control;
    while (c && c->Parent()) c = c->Parent();
    // dynamic_cast needs a non-const pointer for the result type.
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// ---------------------------------------------------------------- tables

namespace {

void Ignore(TPersistent&, const TValue&, TReader&) {}

// Tooltips are not shown by this library: the setting is checked and dropped.
void IgnoreBoolean(TPersistent&, const TValue& v, TReader& r) { r.Boolean(v); }

} // namespace

const TClassInfo TControl::StaticClass{
    u"TControl",
    &TComponent::StaticClass,
    {
        {u"Left", Prop<&TControl::SetLeft>},
        {u"Top", Prop<&TControl::SetTop>},
        {u"Width", Prop<&TControl::SetWidth>},
        {u"Height", Prop<&TControl::SetHeight>},
        {u"ClientWidth", Prop<&TControl::SetClientWidth>},
        {u"ClientHeight", Prop<&TControl::SetClientHeight>},
        {u"Align", Prop<&TControl::SetAlign>},
        {u"Visible", Prop<&TControl::SetVisible>},
        {u"Enabled", Prop<&TControl::SetEnabled>},
        {u"Color", Prop<&TControl::SetColor, ReadColor>},
        {u"Font", nullptr, [](TPersistent& o) -> TPersistent* { return &static_cast<TControl&>(o).Font(); }},
        {u"ParentFont", Prop<&TControl::SetParentFont>},
        {u"Hint", Prop<&TControl::SetHint>},
        {u"ShowHint", IgnoreBoolean},
        {u"ParentShowHint", IgnoreBoolean},
        {u"BiDiMode", Prop<&TControl::SetBiDiMode>},
        {u"ParentBiDiMode", Prop<&TControl::SetParentBiDiMode>},
        {u"OnClick", Prop<&TControl::OnClick>},
        {u"OnDblClick", Prop<&TControl::OnDblClick>},
        {u"OnMouseDown", Prop<&TControl::OnMouseDown>},
        {u"OnMouseMove", Prop<&TControl::OnMouseMove>},
        {u"OnMouseUp", Prop<&TControl::OnMouseUp>},
    }};

const TClassInfo TWinControl::StaticClass{
    u"TWinControl",
    &TControl::StaticClass,
    {
        {u"TabOrder", Prop<&TWinControl::SetTabOrder>},
        {u"TabStop", Prop<&TWinControl::SetTabStop>},
        {u"Caption", Prop<&TWinControl::SetCaption>},
        {u"AccessibleName", Prop<&TWinControl::SetAccessibleName>},
        {u"ImeName", Prop<&TWinControl::SetImeName>},
        {u"ImeMode", Ignore},
        {u"OnKeyDown", Prop<&TWinControl::OnKeyDown>},
        {u"OnKeyPress", Prop<&TWinControl::OnKeyPress>},
        {u"OnKeyUp", Prop<&TWinControl::OnKeyUp>},
        {u"OnEnter", Prop<&TWinControl::OnEnter>},
        {u"OnExit", Prop<&TWinControl::OnExit>},
    }};

const TClassInfo TCustomControl::StaticClass{u"TCustomControl", &TWinControl::StaticClass};

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    FFont.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl() {
    Destroying();
    FFont.OnChange = nullptr;
    if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    if (parent == this) throw Exception(u"A control cannot be its own parent");
    if (FParent) FParent->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Invalidate();
    BoundsUpdated();
    RequestAlign();
}

RECT TControl::ClientRect() const { return RECT{0, 0, FWidth, FHeight}; }
int TControl::ClientWidth() const {
    RECT r = ClientRect();
    return r.right - r.left;
}
int TControl::ClientHeight() const {
    RECT r = ClientRect();
    return r.bottom - r.top;
}
void TControl::SetClientWidth(int v) { SetWidth(FWidth - ClientWidth() + v); }
void TControl::SetClientHeight(int v) { SetHeight(FHeight - ClientHeight() + v); }

void TControl::SetAlign(TAlign v) {
    if (v == FAlign) return;
    FAlign = v;
    RequestAlign();
}

void TControl::ScaleForPPI(int ppi) {
    if (ppi <= 0 || ppi == FCurrentPPI) return;
    const int old = FCurrentPPI;
    FCurrentPPI = ppi;
    ChangeScale(ppi, old);
}

// Position and size scale separately, so that scaling up and back down
// gives the sizes back exactly. A font of the control's own scales here; a
// parent's font reaches the children that follow it when the parent's
// scales.
void TControl::ChangeScale(int M, int D) {
    if (!FParentFont) {
        FFont.SetPixelsPerInch(FCurrentPPI);
        FFont.SetHeight(MulDiv(FFont.Height(), M, D));
    }
    ScaleBounds(M, D);
}

void TControl::ScaleBounds(int M, int D) {
    SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
}

void TControl::SetDesignPPI(int ppi) {
    if (ppi <= 0) return;
    FCurrentPPI = ppi;
    FFont.SetPixelsPerInch(ppi);
}

void TControl::RequestAlign() {
    if (FParent && FAlign != TAlign::alNone) FParent->Realign();
}

void TControl::SetVisible(bool v) {
    if (v == FVisible) return;
    FVisible = v;
    Invalidate();
    RequestAlign();
}

void TControl::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    Invalidate();
}

void TControl::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    Invalidate();
}

void TControl::SetParentFont(bool v) {
    FParentFont = v;
    if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent) return;
    FTakingParentFont = true;
    try {
        FFont.Assign(FParent->Font());
    } catch (...) {
        FTakingParentFont = false;
        throw;
    }
    FTakingParentFont = false;
}

// A font set on the control itself ends its following the parent's.
void TControl::FontChanged() {
    if (!FTakingParentFont) FParentFont = false;
    Invalidate();
}

void TControl::SetBiDiMode(TBiDiMode v) {
    FParentBiDiMode = false;
    TakeBiDiMode(v);
}

void TControl::SetParentBiDiMode(bool v) {
    FParentBiDiMode = v;
    if (v) ParentBiDiModeChanged();
}

void TControl::ParentBiDiModeChanged() {
    if (FParentBiDiMode && FParent) TakeBiDiMode(FParent->BiDiMode());
}

void TControl::TakeBiDiMode(TBiDiMode v) {
    if (v == FBiDiMode) return;
    FBiDiMode = v;
    BiDiModeChanged();
}
bool TControl::UseRightToLeftAlignment() const { return FBiDiMode == TBiDiMode::bdRightToLeft; }
bool TControl::UseRightToLeftReading() const {
    return FBiDiMode != TBiDiMode::bdLeftToRight && FBiDiMode != TBiDiMode::bdRightToLeftNoAlign;
}

// A control without a window of its own lies at (Left, Top) in its parent's
// client area.
POINT TControl::ClientToScreen(POINT p) const {
    if (auto* w = dynamic_cast<const TWinControl*>(this); w && w->HandleAllocated()) {
        HWND h = const_cast<TWinControl*>(w)->Handle();
        MapWindowPoints(h, nullptr, &p, 1);
        return p;
    }
    p.x += FLeft;
    p.y += FTop;
    return FParent ? FParent->ClientToScreen(p) : p;
}

POINT TControl::ScreenToClient(POINT p) const {
    if (auto* w = dynamic_cast<const TWinControl*>(this); w && w->HandleAllocated()) {
        HWND h = const_cast<TWinControl*>(w)->Handle();
        MapWindowPoints(nullptr, h, &p, 1);
        return p;
    }
    if (FParent) p = FParent->ScreenToClient(p);
    p.x -= FLeft;
    p.y -= FTop;
    return p;
}

void TControl::Invalidate() {
    if (FParent && FParent->HandleAllocated()) {
        RECT r = BoundsRect();
        InvalidateRect(FParent->Handle(), &r, TRUE);
    }
}

void TControl::Update() {
    if (FParent) FParent->Update();
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

bool TControl::MouseCapture() const {
    auto* w = dynamic_cast<const TWinControl*>(this);
    return w && w->HandleAllocated() && GetCapture() == const_cast<TWinControl*>(w)->Handle();
}

void TControl::SetMouseCapture(bool v) {
    auto* w = dynamic_cast<TWinControl*>(this);
    if (!w) return; // only windowed controls take the capture
    if (v) {
        SetCapture(w->Handle());
    } else if (MouseCapture()) {
        ReleaseCapture();
    }
}

LRESULT TControl::Perform(UINT msg, WPARAM wp, LPARAM lp) {
    TMessage m{msg, wp, lp, 0};
    WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_LBUTTONDOWN: WMLButtonDown(m); break;
    case WM_LBUTTONDBLCLK: WMLButtonDblClk(m); break;
    case WM_LBUTTONUP: WMLButtonUp(m); break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: WMRButtonDown(m); break;
    case WM_RBUTTONUP: WMRButtonUp(m); break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: WMMButtonDown(m); break;
    case WM_MBUTTONUP: WMMButtonUp(m); break;
    case WM_MOUSEMOVE: WMMouseMove(m); break;
    case CM_CANCELMODE: CMCancelMode(m); break;
    default: DefaultHandler(m); break;
    }
}

void TControl::DefaultHandler(TMessage& m) { m.Result = 0; }

void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

// Mouse messages. A left press first tells the form (CM_CANCELMODE goes to
// the control that is active before the press, which the default handling
// of a native control may change by taking the focus), then the default
// handling, then the operations. Every press captures the mouse so that the
// release comes back to the control that was pressed. Each of these steps
// may run a handler that frees the control (a drop-down closed by the
// cancel, OnEnter from taking the focus, OnClick, OnMouseDown ...), so the
// steps after it go only while the guard says the control is there.
void TControl::WMLButtonDown(TMessage& m) {
    TComponentGuard alive(this);
    SendCancelMode(this);
    if (!alive) return;
    DefaultHandler(m);
    if (!alive) return;
    if (!MouseCapture()) SetMouseCapture(true);
    FClicked = true;
    MouseDown(TMouseButton::mbLeft, KeysToShiftState(m.WParam), msg::XPos(m.LParam), msg::YPos(m.LParam));
}

void TControl::WMLButtonDblClk(TMessage& m) {
    TComponentGuard alive(this);
    SendCancelMode(this);
    if (!alive) return;
    DefaultHandler(m);
    if (!alive) return;
    if (!MouseCapture()) SetMouseCapture(true);
    DblClick();
    if (!alive) return;
    MouseDown(TMouseButton::mbLeft, KeysToShiftState(m.WParam) | ssDouble, msg::XPos(m.LParam),
              msg::YPos(m.LParam));
}

void TControl::WMLButtonUp(TMessage& m) {
    TComponentGuard alive(this);
    DefaultHandler(m);
    if (!alive) return;
    SetMouseCapture(false);
    int x = msg::XPos(m.LParam), y = msg::YPos(m.LParam);
    if (FClicked) {
        FClicked = false;
        RECT r = ClientRect();
        POINT p{x, y};
        if (PtInRect(&r, p)) Click();
        if (!alive) return;
    }
    MouseUp(TMouseButton::mbLeft, KeysToShiftState(m.WParam), x, y);
}

void TControl::WMRButtonDown(TMessage& m) { OtherButtonDown(m, TMouseButton::mbRight); }
void TControl::WMRButtonUp(TMessage& m) { OtherButtonUp(m, TMouseButton::mbRight); }
void TControl::WMMButtonDown(TMessage& m) { OtherButtonDown(m, TMouseButton::mbMiddle); }
void TControl::WMMButtonUp(TMessage& m) { OtherButtonUp(m, TMouseButton::mbMiddle); }

// The right and middle buttons neither capture nor click: the default
// handling (which may free the control: a context menu's command), then
// the operation. A double-click is a press with ssDouble.
void TControl::OtherButtonDown(TMessage& m, TMouseButton button) {
    TComponentGuard alive(this);
    DefaultHandler(m);
    if (!alive) return;
    const bool dbl = m.Msg == WM_RBUTTONDBLCLK || m.Msg == WM_MBUTTONDBLCLK;
    MouseDown(button, KeysToShiftState(m.WParam) | (dbl ? TShiftState(ssDouble) : 0), msg::XPos(m.LParam),
              msg::YPos(m.LParam));
}

void TControl::OtherButtonUp(TMessage& m, TMouseButton button) {
    TComponentGuard alive(this);
    DefaultHandler(m);
    if (!alive) return;
    MouseUp(button, KeysToShiftState(m.WParam), msg::XPos(m.LParam), msg::YPos(m.LParam));
}

void TControl::WMMouseMove(TMessage& m) {
    TComponentGuard alive(this);
    DefaultHandler(m);
    if (!alive) return;
    MouseMove(KeysToShiftState(m.WParam), msg::XPos(m.LParam), msg::YPos(m.LParam));
}

void TControl::CMCancelMode(TMessage& m) { m.Result = 0; }

void TControl::SendCancelMode(TControl* sender) {
    if (TCustomForm* form = GetParentForm(this)) form->SendCancelMode(sender);
}

void TControl::Loaded() {
    TComponent::Loaded();
    RequestAlign();
}
