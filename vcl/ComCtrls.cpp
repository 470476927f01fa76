// TToolBar over the native toolbar, and TToolButton, one of its buttons.
#include "vcl/ComCtrls.h"

#include <algorithm>

#include "vcl/core/FormReader.h"

namespace {

// Width of the etched line of one edge.
constexpr int kEdgeSize = 2;
// Width of a separator without a width of its own, at 96 dpi.
constexpr int kSeparatorWidth = 8;
// Distance of the keyboard's focus rectangle from a button's edge, at 96 dpi.
constexpr int kFocusInset = 3;

// Separators and dividers both become BTNS_SEP, so the native toolbar treats them alike.
// BTNS_DROPDOWN gets its separate arrow only through TBSTYLE_EX_DRAWDDARROWS, which
// CreateHandleDone sets.
BYTE NativeStyle(TToolButtonStyle style) {
    switch (style) {
    case TToolButtonStyle::tbsDropDown: return BTNS_BUTTON | BTNS_DROPDOWN;
    case TToolButtonStyle::tbsSeparator:
    case TToolButtonStyle::tbsDivider: return BTNS_SEP;
    default: return BTNS_BUTTON;
    }
}

bool IsSeparator(TToolButtonStyle style) {
    return style == TToolButtonStyle::tbsSeparator || style == TToolButtonStyle::tbsDivider;
}

} // namespace

// ---------------------------------------------------------------- TToolButton

TToolButton::TToolButton(TComponent* AOwner) : TControl(AOwner) {
    FWidth = 23;
    FHeight = 22;
}

TToolButton::~TToolButton() {
    Destroying();
    // This has to come before the base destructor, while FParent still leads to the bar. When the
    // bar itself is being destroyed by its base class, the parent is no longer a TToolBar, so
    // ToolBar() gives null and nothing is reported.
    if (TToolBar* bar = ToolBar()) bar->RemoveButton(this);
    if (FAction) {
        FAction->UnRegisterClient(this);
        RemoveFreeNotification(FAction);
    }
    SetDropdownMenu(nullptr);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(FParent); }

// The result is also the index of the native button, because FButtons and the native toolbar are
// kept in the same order.
int TToolButton::Index() const {
    TToolBar* bar = ToolBar();
    if (!bar) return -1;
    auto it = std::find(bar->FButtons.begin(), bar->FButtons.end(), this);
    return it == bar->FButtons.end() ? -1 : static_cast<int>(it - bar->FButtons.begin());
}

void TToolButton::SetParent(TWinControl* parent) {
    if (parent == FParent) return;
    // ToolBar() reads FParent, so the old bar must let go before the base changes the parent, and
    // the new bar can be asked for only afterwards.
    if (TToolBar* old = ToolBar()) old->RemoveButton(this);
    TControl::SetParent(parent);
    if (TToolBar* bar = ToolBar()) bar->InsertButton(this);
}

void TToolButton::SetAction(TBasicAction* value) {
    if (value == FAction) return;
    if (FAction) {
        FAction->UnRegisterClient(this);
        RemoveFreeNotification(FAction);
    }
    // Setting a null action leaves the caption, hint, image and states last copied from the old
    // one in place.
    FAction = value;
    if (FAction) {
        FAction->RegisterClient(this);
        FreeNotification(FAction);
        ActionChanged(FAction);
    }
}

// The action's properties win over the button's own.
void TToolButton::ActionChanged(TBasicAction* action) {
    // An action that is not a TCustomAction has no properties to copy, but Click still executes
    // it. The fields are written directly, not through the setters, so that the native button is
    // replaced once by Changed() and not once for each property.
    auto* a = dynamic_cast<TCustomAction*>(action);
    if (!a || action != FAction) return;
    FCaption = a->Caption();
    FHint = a->Hint();
    FImageIndex = a->ImageIndex();
    FEnabled = a->Enabled();
    bool visibleChanged = FVisible != a->Visible();
    FVisible = a->Visible();
    Changed();
    if (visibleChanged) RequestAlign();
}

void TToolButton::SetDropdownMenu(TPopupMenu* value) {
    if (value == FDropdownMenu) return;
    if (FDropdownMenu) RemoveFreeNotification(FDropdownMenu);
    FDropdownMenu = value;
    // The menu may live on another form.
    if (FDropdownMenu) FreeNotification(FDropdownMenu);
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    // The action is past its own destructor: only the reference goes.
    if (AComponent == FAction) FAction = nullptr;
    if (AComponent == FDropdownMenu) FDropdownMenu = nullptr;
}

void TToolButton::SetStyle(TToolButtonStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed();
}

void TToolButton::SetCaption(const String& value) {
    if (value == FCaption) return;
    FCaption = value;
    Changed();
}

void TToolButton::SetImageIndex(int value) {
    if (value == FImageIndex) return;
    FImageIndex = value;
    Changed();
}

void TToolButton::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    Changed();
}

// A hidden button stays in FButtons and in the native toolbar, where it carries TBSTATE_HIDDEN, so
// the indexes of the other buttons do not move.
void TToolButton::SetVisible(bool value) {
    if (value == FVisible) return;
    FVisible = value;
    Changed();
}

// Outside a toolbar this does nothing: the fields keep the new values, and InsertButton reads them
// when the button joins a bar.
void TToolButton::Changed() {
    if (TToolBar* bar = ToolBar()) bar->ButtonChanged(this);
}

bool TToolButton::CheckMenuDropdown() {
    TToolBar* bar = ToolBar();
    if (!FDropdownMenu || !bar || !bar->HandleAllocated()) return false;
    RECT r{};
    // TB_GETRECT looks the button up by its command id, whereas TB_GETITEMRECT, used by the bar,
    // takes an index.
    if (!SendMessageW(bar->Handle(), TB_GETRECT, static_cast<WPARAM>(FCommandId), reinterpret_cast<LPARAM>(&r)))
        return false;
    // The corner is turned from the bar's client coordinates into screen coordinates. With the
    // client area's origin at (100, 200) on the screen, a button with left 46 and bottom 24 opens
    // its menu at (146, 224).
    POINT p{r.left, r.bottom};
    MapWindowPoints(bar->Handle(), nullptr, &p, 1);
    FDropdownMenu->SetPopupComponent(this);
    // The chosen item's handler may run inside this call, so no member of the button is used after
    // it.
    FDropdownMenu->Popup(p.x, p.y);
    return true;
}

void TToolButton::Click() {
    if (OnClick) {
        OnClick(this);
        return;
    }
    if (FAction) FAction->Execute();
}

// ---------------------------------------------------------------- TToolBar

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner) {
    FAlign = TAlign::alTop;
    FWidth = 150;
    FHeight = 29;
    FColor = clBtnFace;
    FImageChangeLink.OnChange = [this](TObject*) { ImageListChanged(); };
}

// The buttons go with the window (the base destroys its child controls);
// they must not report back to a half-destroyed bar.
TToolBar::~TToolBar() {
    // From here on IsDestroying() holds, so the SetImages call below only unregisters the change
    // link and the free notification; ImageListChanged returns before it touches the window.
    Destroying();
    FButtons.clear();
    SetImages(nullptr);
}

TToolButton* TToolBar::Buttons(int index) const {
    if (index < 0 || index >= ButtonCount())
        throw EStringListError(Format(u"List index out of bounds (%s)", {IntToStr(index)}));
    return FButtons[static_cast<size_t>(index)];
}

// Returns null for an id that no button of this bar has; callers must expect that. Ids come from a
// counter, so they do not follow the buttons' positions.
TToolButton* TToolBar::ButtonOfCommand(int id) const {
    for (TToolButton* b : FButtons)
        if (b->FCommandId == id) return b;
    return nullptr;
}

void TToolBar::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    CreateSubClass(p, TOOLBARCLASSNAMEW);
    // The control places and sizes the bar itself and draws its own edges.
    p.Style |= CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
    // Flatness is part of the window's creation style, which is why SetFlat makes the window
    // again.
    if (FFlat) p.Style |= TBSTYLE_FLAT;
}

// Everything the native toolbar knows is sent again here from the fields, so RecreateWnd loses
// nothing. The order matters: the structure size must be known before a button is added, and the
// bitmap and button sizes are set before the buttons that use them.
void TToolBar::CreateHandleDone() {
    SendMessageW(FHandle, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageW(FHandle, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    SendMessageW(FHandle, TB_SETMAXTEXTROWS, FShowCaptions ? 1 : 0, 0);
    // Remembers the image size this window was made with; ImageListChanged compares against it to
    // decide whether the window can stay.
    FNativeImageSize = SIZE{0, 0};
    if (FImages) {
        FNativeImageSize = SIZE{FImages->Width(), FImages->Height()};
        SendMessageW(FHandle, TB_SETBITMAPSIZE, 0, MAKELPARAM(FImages->Width(), FImages->Height()));
        SendMessageW(FHandle, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages->Handle()));
    }
    SendMessageW(FHandle, TB_SETBUTTONSIZE, 0, MAKELPARAM(FButtonWidth, FButtonHeight));
    AddNativeButtons();
    UpdateLayout();
}

TBBUTTON TToolBar::NativeButton(const TToolButton& b) const {
    TBBUTTON nb{};
    nb.idCommand = b.FCommandId;
    nb.fsStyle = NativeStyle(b.FStyle);
    nb.fsState = static_cast<BYTE>((b.FEnabled ? TBSTATE_ENABLED : 0) | (b.FVisible ? 0 : TBSTATE_HIDDEN));
    // For a separator iBitmap means a width, not an image. A button made in code starts with
    // FWidth 23, so as a separator it is 23 pixels wide; the default of 8 at 96 dpi applies only
    // when its width is 0.
    if (IsSeparator(b.FStyle))
        nb.iBitmap = b.FWidth > 0 ? b.FWidth : ScaleFrom96(kSeparatorWidth); // a separator's width
    else
        nb.iBitmap = FImages && b.FImageIndex >= 0 ? b.FImageIndex : I_IMAGENONE;
    // The value -1 stands for no text. Otherwise the pointer leads into the button's own FCaption,
    // so the structure must be used before that caption changes.
    nb.iString = FShowCaptions && !IsSeparator(b.FStyle) ? reinterpret_cast<INT_PTR>(WStr(b.FCaption)) : -1;
    return nb;
}

// Inserting at i keeps native index and FButtons index equal. RemoveButton, ButtonChanged,
// UpdateLayout and the focus rectangle all rely on this.
void TToolBar::AddNativeButtons() {
    for (int i = 0; i < ButtonCount(); ++i) {
        TBBUTTON nb = NativeButton(*FButtons[static_cast<size_t>(i)]);
        if (!SendMessageW(FHandle, TB_INSERTBUTTONW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&nb)))
            throw EOutOfResources(u"Cannot add a button to the toolbar");
    }
}

void TToolBar::InsertButton(TToolButton* button) {
    FButtons.push_back(button);
    // Ids start at 1 and are not handed out again by this bar: a button that leaves and comes back
    // gets a new one.
    button->FCommandId = FNextCommandId++;
    // Without a window the button is only listed; AddNativeButtons adds it when the window is
    // created.
    if (!FHandle) return;
    TBBUTTON nb = NativeButton(*button);
    if (!SendMessageW(FHandle, TB_INSERTBUTTONW, static_cast<WPARAM>(FButtons.size() - 1),
                      reinterpret_cast<LPARAM>(&nb)))
        throw EOutOfResources(u"Cannot add a button to the toolbar");
    UpdateLayout();
}

void TToolBar::RemoveButton(TToolButton* button) {
    auto it = std::find(FButtons.begin(), FButtons.end(), button);
    if (it == FButtons.end()) return;
    // The index is taken before the erase, which invalidates the iterator and closes the gap that
    // the native toolbar still has to close.
    int index = static_cast<int>(it - FButtons.begin());
    FButtons.erase(it);
    if (FHandle && !IsDestroying()) {
        SendMessageW(FHandle, TB_DELETEBUTTON, static_cast<WPARAM>(index), 0);
        UpdateLayout();
    }
}

// A change of style or of what the button shows replaces its native
// button in place.
void TToolBar::ButtonChanged(TToolButton* button) {
    if (!FHandle || IsDestroying()) return;
    int index = button->Index();
    if (index < 0) return;
    TBBUTTON nb = NativeButton(*button);
    // Redrawing is off so that the bar is not seen without the button. It must be on again before
    // the exception for a failed insert is thrown, or the bar would stay frozen; hence the result
    // is kept and tested last.
    SendMessageW(FHandle, WM_SETREDRAW, FALSE, 0);
    SendMessageW(FHandle, TB_DELETEBUTTON, static_cast<WPARAM>(index), 0);
    LRESULT ok = SendMessageW(FHandle, TB_INSERTBUTTONW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&nb));
    SendMessageW(FHandle, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(FHandle, nullptr, TRUE);
    if (!ok) throw EOutOfResources(u"Cannot add a button to the toolbar");
    UpdateLayout();
}

void TToolBar::UpdateLayout() {
    if (!FHandle || IsDestroying()) return;
    // Stays -1 when no visible button has a rectangle; AutoSize then leaves the height alone
    // instead of shrinking the bar to its edges.
    int bottom = -1;
    for (int i = 0; i < ButtonCount(); ++i) {
        TToolButton* b = FButtons[static_cast<size_t>(i)];
        RECT r{};
        // The native toolbar gives no rectangle for a hidden button, which therefore keeps its
        // last bounds.
        if (!SendMessageW(FHandle, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r))) continue;
        // The fields are set directly because SetBounds would invalidate and ask for alignment,
        // although the native toolbar has already placed the button.
        b->FLeft = r.left;
        b->FTop = r.top;
        b->FWidth = r.right - r.left;
        b->FHeight = r.bottom - r.top;
        if (b->FVisible) bottom = std::max<int>(bottom, r.bottom);
    }
    if (!FAutoSize || bottom < 0) return;
    RECT window, client;
    GetWindowRect(FHandle, &window);
    GetClientRect(FHandle, &client);
    // The frame is what the window has beyond its client area, that is, the edges taken off in
    // WM_NCCALCSIZE. With only ebTop it is 2, so a lowest button ending at 24 gives a bar 26 high.
    int frame = (window.bottom - window.top) - (client.bottom - client.top);
    if (bottom + frame != FHeight) SetBounds(FLeft, FTop, FWidth, bottom + frame);
}

void TToolBar::SetAutoSize(bool value) {
    if (value == FAutoSize) return;
    FAutoSize = value;
    UpdateLayout();
}

void TToolBar::SetEdgeBorders(TEdgeBorders value) {
    // Bits outside the four sides are dropped before the comparison, so a value that differs only
    // in such bits changes nothing.
    value &= ebLeft | ebTop | ebRight | ebBottom;
    if (value == FEdgeBorders) return;
    FEdgeBorders = value;
    if (!FHandle) return;
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, where WndProc applies the new edges.
    // Without it the client area would keep its old size.
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateLayout();
}

void TToolBar::SetImages(TCustomImageList* value) {
    if (value == FImages) return;
    if (FImages) {
        FImages->UnRegisterChanges(&FImageChangeLink);
        RemoveFreeNotification(FImages);
    }
    FImages = value;
    if (FImages) {
        FImages->RegisterChanges(&FImageChangeLink);
        FreeNotification(FImages);
    }
    ImageListChanged();
}

// Images of another size change the buttons' size: the window is made
// again. Otherwise the (possibly new) list is handed over and repainted.
void TToolBar::ImageListChanged() {
    if (!FHandle || IsDestroying()) return;
    SIZE size = FImages ? SIZE{FImages->Width(), FImages->Height()} : SIZE{0, 0};
    if (size.cx != FNativeImageSize.cx || size.cy != FNativeImageSize.cy) {
        // The new window gets the list in CreateHandleDone, so nothing is left to send here. Going
        // from 16 by 16 to 24 by 24 images takes this path; another 16 by 16 list does not.
        RecreateWnd();
        return;
    }
    SendMessageW(FHandle, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(FImages ? FImages->Handle() : nullptr));
    InvalidateRect(FHandle, nullptr, TRUE);
}

void TToolBar::SetShowCaptions(bool value) {
    if (value == FShowCaptions) return;
    // Both the number of text rows and the text inside each native button depend on this, and both
    // are set up while the window is created.
    FShowCaptions = value;
    RecreateWnd();
}

void TToolBar::SetFlat(bool value) {
    if (value == FFlat) return;
    FFlat = value;
    RecreateWnd();
}

void TToolBar::SetButtonWidth(int value) {
    if (value == FButtonWidth) return;
    // The check comes before the assignment, so a rejected value leaves the bar as it was.
    if (value < 1) throw Exception(u"Invalid button width");
    FButtonWidth = value;
    RecreateWnd();
}

void TToolBar::SetButtonHeight(int value) {
    if (value == FButtonHeight) return;
    if (value < 1) throw Exception(u"Invalid button height");
    FButtonHeight = value;
    RecreateWnd();
}

void TToolBar::ChangeScale(int M, int D) {
    // MulDiv rounds to the nearest: from 96 to 144 dpi a width of 23 becomes 34.5 and so 35, and a
    // height of 22 becomes 33. Going through the setters would make the window again for each of
    // the two.
    FButtonWidth = MulDiv(FButtonWidth, M, D);
    FButtonHeight = MulDiv(FButtonHeight, M, D);
    TWinControl::ChangeScale(M, D);
    if (FHandle) RecreateWnd();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FImages) {
        FImages = nullptr; // it has let go of our link already
        ImageListChanged();
    }
}

// ---------------------------------------------------------------- messages

void TToolBar::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_NCCALCSIZE: {
        // The default handling must run first, since the edges are taken off the rectangle it
        // leaves. If it takes nothing off, a 150 by 29 bar with ebTop has a client area of 150 by
        // 27.
        DefaultHandler(m);
        // Both forms of the message start with the window's new rectangle,
        // which becomes the client rectangle.
        auto* r = msg::CalcSizeRect(m.LParam);
        if (FEdgeBorders & ebLeft) r->left += kEdgeSize;
        if (FEdgeBorders & ebTop) r->top += kEdgeSize;
        if (FEdgeBorders & ebRight) r->right -= kEdgeSize;
        if (FEdgeBorders & ebBottom) r->bottom -= kEdgeSize;
        return;
    }
    case WM_NCPAINT:
        DefaultHandler(m);
        PaintEdges();
        return;
    case TB_GETBUTTONTEXTW:
    case TB_GETBUTTONTEXTA: TBGetButtonText(m); return;
    default: TWinControl::WndProc(m); break;
    }
}

// A native button given a text is sized for it even when no text is shown,
// so captions that are not shown stay out of the native buttons; the bar
// answers for them, and the system's toolbar proxy names each button by its
// caption all the same.
void TToolBar::TBGetButtonText(TMessage& m) {
    TToolButton* b = FShowCaptions ? nullptr : ButtonOfCommand(msg::ButtonCommand(m.WParam));
    if (!b || IsSeparator(b->FStyle)) {
        DefaultHandler(m);
        return;
    }
    const String& text = b->FCaption;
    if (m.Msg == TB_GETBUTTONTEXTW) {
        // A null buffer only asks for the length. The message carries no buffer size, so the
        // caller must provide room for the text and its terminator: 5 characters for "Open", with
        // a result of 4.
        if (Char* out = msg::TextOut(m.LParam)) {
            std::copy(text.begin(), text.end(), out);
            out[text.size()] = 0;
        }
        m.Result = static_cast<LRESULT>(text.size());
        return;
    }
    // The length is passed explicitly, so n does not count a terminator and out[n] adds it. For an
    // empty caption the conversion returns 0, and the answer is an empty string.
    const int n = WideCharToMultiByte(CP_ACP, 0, WStr(text), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (char* out = msg::Out<char>(static_cast<uintptr_t>(m.LParam))) {
        WideCharToMultiByte(CP_ACP, 0, WStr(text), static_cast<int>(text.size()), out, n, nullptr, nullptr);
        out[n] = 0;
    }
    m.Result = n;
}

void TToolBar::PaintEdges() {
    if (!FEdgeBorders) return;
    HDC dc = GetWindowDC(FHandle);
    if (!dc) return;
    RECT r;
    GetWindowRect(FHandle, &r);
    // A window DC has its origin at the window's own corner, so the screen rectangle is moved
    // there: (100, 200, 250, 229) becomes (0, 0, 150, 29).
    OffsetRect(&r, -r.left, -r.top);
    UINT sides = ((FEdgeBorders & ebLeft) ? BF_LEFT : 0) | ((FEdgeBorders & ebTop) ? BF_TOP : 0) |
                 ((FEdgeBorders & ebRight) ? BF_RIGHT : 0) | ((FEdgeBorders & ebBottom) ? BF_BOTTOM : 0);
    DrawEdge(dc, &r, EDGE_ETCHED, sides);
    ReleaseDC(FHandle, dc);
}

void TToolBar::CNCommand(TMessage& m) {
    m.Result = 0;
    TToolButton* b = ButtonOfCommand(static_cast<int>(msg::CommandId(m.WParam)));
    if (!b) return;
    // A drop-down button keeps its menu for the arrow, which arrives in CNNotify, so a click on
    // its face runs Click. KeyDown makes the same choice for Enter and Space, and the two must
    // stay in step.
    if (b->FStyle != TToolButtonStyle::tbsDropDown && b->FDropdownMenu)
        b->CheckMenuDropdown();
    else
        b->Click();
}

void TToolBar::CNNotify(TMessage& m) {
    auto* hdr = msg::NotifyHeader(m.LParam);
    if (hdr->code == TBN_DROPDOWN) {
        auto* nm = msg::NotifyData<NMTOOLBARW>(m.LParam);
        TToolButton* b = ButtonOfCommand(nm->iItem);
        // TBDDRET_NODEFAULT tells the native toolbar that the drop-down was not handled; it stands
        // unless a menu was really shown.
        m.Result = TBDDRET_NODEFAULT;
        if (b && b->CheckMenuDropdown()) m.Result = TBDDRET_DEFAULT;
        return;
    }
    DefaultHandler(m);
}

// The cancel may run a handler (a drop-down's OnCloseUp) that frees the bar.
void TToolBar::WMLButtonDown(TMessage& m) {
    TComponentGuard alive(this);
    SendCancelMode(this);
    if (alive) DefaultHandler(m);
}

void TToolBar::WMLButtonDblClk(TMessage& m) {
    TComponentGuard alive(this);
    SendCancelMode(this);
    if (alive) DefaultHandler(m);
}

// TControl's version would also give up the mouse capture and call MouseUp; the release is left to
// the native toolbar, as the press is.
void TToolBar::WMLButtonUp(TMessage& m) { DefaultHandler(m); }

// ---------------------------------------------------------------- keyboard

bool TToolBar::CanFocusButton(int index) const {
    if (index < 0 || index >= ButtonCount()) return false;
    const TToolButton* b = FButtons[static_cast<size_t>(index)];
    return !IsSeparator(b->FStyle) && b->FVisible && b->FEnabled;
}

void TToolBar::FocusButton(int index) {
    FFocusIndex = index;
    if (!FHandle) return;
    // The whole bar is repainted, which also removes the focus rectangle from the button that had
    // it before.
    InvalidateRect(FHandle, nullptr, TRUE);
    // The system's toolbar proxy numbers the buttons from 1.
    if (Focused()) NotifyWinEvent(EVENT_OBJECT_FOCUS, FHandle, OBJID_CLIENT, index + 1);
}

void TToolBar::KeyDown(WORD& Key, TShiftState Shift) {
    TComponentGuard alive(this);
    TWinControl::KeyDown(Key, Shift); // OnKeyDown
    // OnKeyDown may have freed the bar or consumed the key by setting it to 0.
    if (!alive || Key == 0 || !CanFocusButton(FFocusIndex)) return;
    TToolButton* b = FButtons[static_cast<size_t>(FFocusIndex)];
    const bool rtl = UseRightToLeftAlignment();
    switch (Key) {
    case VK_LEFT:
    case VK_RIGHT: {
        // In a right-to-left bar the directions swap: Right gives +1 normally and -1 there.
        const int step = (Key == VK_RIGHT) != rtl ? 1 : -1;
        // Separators and hidden or disabled buttons are stepped over, and the search stops at
        // either end without wrapping. With a separator at 1, Right moves from 0 to 2.
        for (int i = FFocusIndex + step; i >= 0 && i < ButtonCount(); i += step)
            if (CanFocusButton(i)) {
                FocusButton(i);
                break;
            }
        Key = 0;
        break;
    }
    case VK_RETURN:
    case VK_SPACE:
        if (Shift & (ssAlt | ssCtrl)) break;
        // Cleared before the click, so the key counts as handled even when the handler throws.
        Key = 0;
        // As a click on the button: one with a menu and no arrow shows it.
        if (b->FStyle != TToolButtonStyle::tbsDropDown && b->FDropdownMenu)
            b->CheckMenuDropdown();
        else
            b->Click();
        break;
    case VK_DOWN:
    case VK_F4:
        // Down needs Alt, while F4 works with or without it. When the button has no menu, the key
        // is left for others to handle.
        if (Key == VK_DOWN && !(Shift & ssAlt)) break;
        if (!b->FDropdownMenu) break;
        Key = 0;
        b->CheckMenuDropdown();
        break;
    default: break;
    }
}

// The keys are cleared whatever the modifiers, so a plain Down is stopped here although KeyDown
// lets it pass. After the handler only Key is used, not the bar, so no guard is needed.
void TToolBar::KeyUp(WORD& Key, TShiftState Shift) {
    TWinControl::KeyUp(Key, Shift); // OnKeyUp
    switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
    case VK_RETURN:
    case VK_SPACE:
    case VK_DOWN:
    case VK_F4: Key = 0; break;
    default: break;
    }
}

void TToolBar::KeyPress(Char& Key) {
    TWinControl::KeyPress(Key); // OnKeyPress
    if (Key == u' ' || Key == u'\r') Key = 0;
}

// Without this answer, dialog-style navigation would take the arrow keys to move to another
// control, and KeyDown would not see them.
void TToolBar::WMGetDlgCode(TMessage& m) { m.Result = DLGC_WANTARROWS; }

void TToolBar::WMSetFocus(TMessage& m) {
    // The remembered button is kept if it can still take the keyboard; otherwise the first one
    // that can is chosen. If there is none, the index stays as it is and WMPaint draws no
    // rectangle.
    if (!CanFocusButton(FFocusIndex))
        for (int i = 0; i < ButtonCount(); ++i)
            if (CanFocusButton(i)) {
                FFocusIndex = i;
                break;
            }
    TComponentGuard alive(this);
    TWinControl::WMSetFocus(m); // OnEnter
    if (alive) FocusButton(FFocusIndex);
}

void TToolBar::WMKillFocus(TMessage& m) {
    // This only marks the bar for repainting; the later WM_PAINT finds it unfocused and leaves the
    // rectangle out. It comes before the base call, after which the bar is not used.
    if (FHandle) InvalidateRect(FHandle, nullptr, TRUE);
    TWinControl::WMKillFocus(m);
}

// The native bar paints the buttons; the keyboard's button gets a focus
// rectangle inside its frame while the bar has the focus.
// The rectangle is drawn inverting, so only inside what was just painted.
void TToolBar::WMPaint(TMessage& m) {
    const bool focusRect = !m.WParam && FHandle && Focused() && CanFocusButton(FFocusIndex);
    HRGN painted = focusRect ? CreateRectRgn(0, 0, 0, 0) : nullptr;
    // The region has to be read before the base paints, because painting validates the window and
    // empties it. A nonzero WParam means painting into a DC supplied by the caller, where no
    // rectangle is added.
    if (painted) GetUpdateRgn(FHandle, painted, FALSE);
    TWinControl::WMPaint(m);
    if (!painted) return;
    RECT r{};
    if (SendMessageW(FHandle, TB_GETITEMRECT, static_cast<WPARAM>(FFocusIndex), reinterpret_cast<LPARAM>(&r))) {
        const int inset = ScaleFrom96(kFocusInset);
        InflateRect(&r, -inset, -inset);
        if (HDC dc = GetDC(FHandle)) {
            // Outside the freshly painted part an older rectangle may still be on the screen, and
            // drawing over it would erase it. The clip keeps the drawing to the new pixels.
            SelectClipRgn(dc, painted);
            DrawFocusRect(dc, &r);
            ReleaseDC(FHandle, dc);
        }
    }
    // SelectClipRgn works with a copy, so the region still belongs to this method and is freed
    // here even if no rectangle was drawn.
    DeleteObject(painted);
}

// ---------------------------------------------------------------- published

constexpr TIdentValue<uint32_t> kEdgeBorderNames[] = {
    {u"ebLeft", ebLeft}, {u"ebTop", ebTop}, {u"ebRight", ebRight}, {u"ebBottom", ebBottom}};

// Form values go through the setters, so they get the same checks and native updates as changes
// made in code. Position, Visible, Enabled and OnClick come from TControl's table.
const TClassInfo TToolButton::StaticClass{
    u"TToolButton",
    &TControl::StaticClass,
    {
        {u"Action", Prop<&TToolButton::SetAction>},
        {u"DropdownMenu", Prop<&TToolButton::SetDropdownMenu>},
        {u"Style", Prop<&TToolButton::SetStyle>},
        {u"Caption", Prop<&TToolButton::SetCaption>},
        {u"ImageIndex", Prop<&TToolButton::SetImageIndex>},
    },
    VclFactory<TToolButton>};

const TClassInfo TToolBar::StaticClass{
    u"TToolBar",
    &TWinControl::StaticClass,
    {
        {u"AutoSize", Prop<&TToolBar::SetAutoSize>},
        {u"EdgeBorders", Prop<&TToolBar::SetEdgeBorders, ReadSet<kEdgeBorderNames>>},
        {u"Images", Prop<&TToolBar::SetImages>},
        {u"ShowCaptions", Prop<&TToolBar::SetShowCaptions>},
        {u"Flat", Prop<&TToolBar::SetFlat>},
        {u"ButtonWidth", Prop<&TToolBar::SetButtonWidth>},
        {u"ButtonHeight", Prop<&TToolBar::SetButtonHeight>},
    },
    VclFactory<TToolBar>};

TComCtrlsUnit::TComCtrlsUnit() = default;
