#include "VeltraGrid/VeltraGridInplaceEdit.h"

#include <algorithm>
#include <exception>

#include "VeltraGrid/VeltraGrid.h"
#include "vcl/Forms.h"

namespace {

// The ellipsis button's three dots: square, an eighth of the button's width
// (one pixel at least), one dot's width apart; the middle one a pixel up and
// left of the button's centre, all three a pixel down and right while the
// button is pressed.
constexpr int kButtonPerDot = 8;
constexpr int kMinDotSize = 1;
constexpr int kDotPitch = 2;
constexpr int kCentreShift = 1;
constexpr int kPressedShift = 1;
// The pick list's row height until its window measures the font's, and the
// height it gets beyond its rows, for its border and a margin (at 96 dpi).
constexpr int kPickListItemHeight = 11;
constexpr int kPickListExtraHeight = 4;

} // namespace

const TClassInfo TVeltraGridInplaceEdit::StaticClass{u"TVeltraGridInplaceEdit", &TInplaceEdit::StaticClass};

TVeltraGridInplaceEdit::TVeltraGridInplaceEdit(TComponent* AOwner) : TInplaceEdit(AOwner) {
    FButtonWidth = GetSystemMetricsForPPI(SM_CXVSCROLL, CurrentPPI());
    FEditStyle = esEllipsis;
    SetReadOnly(false);
}

TVeltraGrid* TVeltraGridInplaceEdit::Grid() const { return static_cast<TVeltraGrid*>(TInplaceEdit::Grid()); }

// ---------------------------------------------------------------- the button

// Over the editor's whole height, on the side the grid's layout puts it.
RECT TVeltraGridInplaceEdit::GetButtonRect() const {
    if (Grid() && Grid()->UseRightToLeftAlignment()) return RECT{0, 0, FButtonWidth, Height()};
    return RECT{Width() - FButtonWidth, 0, Width(), Height()};
}

bool TVeltraGridInplaceEdit::IsOverButton(POINT P) const {
    RECT r = GetButtonRect();
    return PtInRect(&r, P) != FALSE;
}

// Invalidates the button alone, without erasing, and only when its state
// changes: dragging over it does not make the text flicker.
void TVeltraGridInplaceEdit::UpdateButtonPressed(int X, int Y) {
    RECT r = GetButtonRect();
    bool pressed = PtInRect(&r, POINT{X, Y}) != FALSE;
    if (pressed == FButtonPressed) return;
    FButtonPressed = pressed;
    if (HandleAllocated()) InvalidateRect(FHandle, &r, FALSE);
}

void TVeltraGridInplaceEdit::EndButtonTracking() {
    if (!FButtonTracking) return;
    UpdateButtonPressed(-1, -1);
    FButtonTracking = false;
    SetMouseCapture(false);
}

// Filling the pick list fires OnGetDropDownList, which may free the grid
// and this editor with it.
void TVeltraGridInplaceEdit::ApplyEditStyle(TEditStyle Value) {
    FEditStyle = Value;
    TComponentGuard alive(this);
    if (Value == esPickList)
        PreparePickList();
    else
        FActiveList = nullptr;
    if (alive) Repaint();
}

// ---------------------------------------------------------------- loading

void TVeltraGridInplaceEdit::UpdateContents() {
    TVeltraGrid* grid = Grid();
    if (!grid) return;
    TEditStyle style = esSimple;
    bool readOnly = false;
    // The editor is loaded in full even when the style handler raises; the
    // error then goes on to the grid. Each handler may free the grid, and
    // this editor with it: the load stops there.
    TComponentGuard alive(this);
    std::exception_ptr error;
    try {
        grid->DoGetEditStyle(grid->Col(), grid->Row(), style, readOnly);
    } catch (...) {
        error = std::current_exception();
    }
    if (alive) ApplyEditStyle(style);
    if (alive) {
        SetReadOnly(readOnly);
        TInplaceEdit::UpdateContents();
    }
    if (error) std::rethrow_exception(error);
}

// The text keeps the grid's cell margin from the editor's left, top and
// right edges; the right one is the button's edge when there is a button.
void TVeltraGridInplaceEdit::BoundsChanged() {
    if (!HandleAllocated()) return;
    const int margin = ScaleFrom96(kCellTextMargin);
    RECT r{margin, margin, Width() - margin, Height()};
    if (FEditStyle != esSimple) {
        if (Grid() && Grid()->UseRightToLeftAlignment())
            r.left += FButtonWidth - margin;
        else
            r.right -= FButtonWidth;
    }
    SendMessageW(FHandle, EM_SETRECTNP, 0, msg::PackRect(&r));
    SendMessageW(FHandle, EM_SCROLLCARET, 0, 0);
    if (SysLocale.FarEast) SetImeCompositionWindow(Font(), r.left, r.top);
}

void TVeltraGridInplaceEdit::ChangeScale(int M, int D) {
    FButtonWidth = GetSystemMetricsForPPI(SM_CXVSCROLL, CurrentPPI());
    TInplaceEdit::ChangeScale(M, D); // lays the text out again, beside the new button
    Invalidate();
}

void TVeltraGridInplaceEdit::Change() {
    TComponentGuard alive(this);
    TInplaceEdit::Change();
    if (!alive) return;
    TVeltraGrid* grid = Grid();
    if (grid && grid->FOnChangeInplaceEditor) grid->FOnChangeInplaceEditor(this);
}

// ---------------------------------------------------------------- painting

void TVeltraGridInplaceEdit::PaintWindow(HDC dc) {
    if (FEditStyle != esSimple) {
        RECT r = GetButtonRect();
        if (FEditStyle == esPickList) {
            UINT state = DFCS_SCROLLCOMBOBOX;
            if (FButtonPressed) state |= DFCS_PUSHED | DFCS_FLAT;
            DrawFrameControl(dc, &r, DFC_SCROLL, state);
        } else if (FEditStyle == esEllipsis) {
            UINT flags = BF_RECT | BF_MIDDLE;
            if (FButtonPressed) flags |= BF_FLAT;
            DrawEdge(dc, &r, EDGE_RAISED, flags);
            const int d = FButtonPressed ? kPressedShift : 0;
            const int x = (r.right - r.left) / 2 + r.left - kCentreShift + d;
            const int y = (r.bottom - r.top) / 2 + r.top - kCentreShift + d;
            const int s = std::max(kMinDotSize, FButtonWidth / kButtonPerDot);
            PatBlt(dc, x, y, s, s, BLACKNESS);
            PatBlt(dc, x - kDotPitch * s, y, s, s, BLACKNESS);
            PatBlt(dc, x + kDotPitch * s, y, s, s, BLACKNESS);
        }
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
    TInplaceEdit::PaintWindow(dc);
}

// Every WM_PAINT goes through PaintWindow, so the button is drawn each time.
void TVeltraGridInplaceEdit::WMPaint(TMessage& m) { PaintHandler(m); }

// ---------------------------------------------------------------- mouse

// Closing the list fires OnCloseUp, the button OnEditButtonClick: either
// handler may free the grid and the editor with it.
void TVeltraGridInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TComponentGuard alive(this);
    if (Button == TMouseButton::mbLeft && FEditStyle != esSimple && IsOverButton(POINT{X, Y})) {
        if (FPickListVisible) {
            ClosePickList(false);
        } else {
            SetMouseCapture(true);
            FButtonTracking = true;
            UpdateButtonPressed(X, Y);
            if (FActiveList) OpenPickList();
        }
    } else if (FPickListVisible) {
        ClosePickList(false);
    }
    if (alive) TInplaceEdit::MouseDown(Button, Shift, X, Y);
}

void TVeltraGridInplaceEdit::MouseMove(TShiftState Shift, int X, int Y) {
    if (FButtonTracking) {
        UpdateButtonPressed(X, Y);
        if (FPickListVisible && HandOverToPickList(X, Y)) return;
    }
    TInplaceEdit::MouseMove(Shift, X, Y);
}

void TVeltraGridInplaceEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const bool wasPressed = FButtonPressed;
    EndButtonTracking();
    TComponentGuard alive(this);
    if (Button == TMouseButton::mbLeft && FEditStyle == esEllipsis && wasPressed && Grid())
        Grid()->DoEditButtonClick();
    if (alive) TInplaceEdit::MouseUp(Button, Shift, X, Y);
}

// OnEditButtonClick and OnCloseUp may free the editor: nothing follows.
void TVeltraGridInplaceEdit::ButtonClick() {
    switch (FEditStyle) {
    case esEllipsis:
        if (TVeltraGrid* grid = Grid()) grid->DoEditButtonClick();
        break;
    case esPickList:
        if (FPickListVisible)
            ClosePickList(false);
        else
            OpenPickList();
        break;
    default: break;
    }
}

void TVeltraGridInplaceEdit::DblClick() {
    TComponentGuard alive(this);
    if (FEditStyle == esEllipsis && Grid()) Grid()->DoEditButtonClick();
    if (alive) TInplaceEdit::DblClick();
}

// A double-click on the button is dropped whole: neither a press nor a
// double-click follows (the first click's release has fired already).
void TVeltraGridInplaceEdit::WMLButtonDblClk(TMessage& m) {
    if (FEditStyle != esSimple && IsOverButton(POINT{msg::XPos(m.LParam), msg::YPos(m.LParam)})) return;
    TInplaceEdit::WMLButtonDblClk(m);
}

void TVeltraGridInplaceEdit::WMSetCursor(TMessage& m) {
    POINT p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    if (FEditStyle != esSimple && IsOverButton(p)) {
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return;
    }
    TInplaceEdit::WMSetCursor(m);
}

void TVeltraGridInplaceEdit::WMCancelMode(TMessage& m) {
    EndButtonTracking();
    TInplaceEdit::WMCancelMode(m);
}

// A press elsewhere on the form closes the list; one on the editor or in the
// list itself does not (the editor's own press handling decides).
void TVeltraGridInplaceEdit::CMCancelMode(TMessage& m) {
    TControl* sender = msg::CancelModeSender(m.LParam);
    if (sender != this && sender != FActiveList) ClosePickList(false);
}

void TVeltraGridInplaceEdit::WMKillFocus(TMessage& m) {
    if (SysLocale.FarEast) {
        SetImeName(Screen->DefaultIme());
        SetImeMode(TImeMode::imDontCare);
        TInplaceEdit::WMKillFocus(m);
        HWND focused = msg::FocusWindow(m.WParam);
        TVeltraGrid* grid = Grid();
        if (!grid || !grid->HandleAllocated() || focused != grid->Handle())
            ActivateKeyboardLayout(Screen->DefaultKbLayout(), KLF_ACTIVATE);
    } else {
        TInplaceEdit::WMKillFocus(m);
    }
    ClosePickList(false);
}

// ---------------------------------------------------------------- pick list

// Every request starts from an empty list, so the list holds exactly what
// the grid's handler adds for the current cell.
void TVeltraGridInplaceEdit::PreparePickList() {
    if (!FPickList) {
        FPickList = new TVeltraGridPopupListbox(this);
        FPickList->SetVisible(false);
        FPickList->SetParent(this);
        FPickList->OnMouseUp = TMouseEvent(this, &TVeltraGridInplaceEdit::PickListMouseUp);
        FPickList->SetIntegralHeight(true);
        FPickList->SetItemHeight(ScaleFrom96(kPickListItemHeight));
    }
    FActiveList = FPickList;
    FPickList->Items().Clear();
    if (TVeltraGrid* grid = Grid()) grid->DoGetDropDownList(grid->Col(), grid->Row(), &FPickList->Items());
}

void TVeltraGridInplaceEdit::OpenPickList() {
    TVeltraGrid* grid = Grid();
    if (FPickListVisible || !FActiveList || !grid) return;
    TCustomListBox* list = FActiveList;
    // Row heights and text widths come from the window's font.
    list->HandleNeeded();
    list->SetWidth(Width());
    const String cellText = grid->Cells(grid->Col(), grid->Row());
    list->SetColor(Color());
    list->SetFont(Font());
    const int count = list->Items().Count();
    if (count == 0) {
        list->SetHeight(0);
        return;
    }
    int rows = grid->DropDownCount();
    if (count < rows) rows = count;
    list->SetHeight(list->ItemHeight() * rows + ScaleFrom96(kPickListExtraHeight));
    list->SetItemIndex(list->Items().IndexOf(cellText));
    // Never narrower than the editor; as wide as the widest item, no margin.
    int width = list->ClientWidth();
    for (int i = 0; i < count; ++i) {
        const int w = list->Canvas().TextWidth(list->Items()[i]);
        if (w > width) width = w;
    }
    list->SetClientWidth(width);
    POINT p = Parent() ? Parent()->ClientToScreen(POINT{Left(), Top()}) : POINT{Left(), Top()};
    int y = p.y + Height();
    if (y + list->Height() > Screen->Height()) y = p.y - list->Height();
    SetWindowPos(list->Handle(), HWND_TOP, p.x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    FPickListVisible = true;
    Invalidate();
    ::SetFocus(Handle());
}

void TVeltraGridInplaceEdit::ClosePickList(bool Accept) {
    if (!FPickListVisible) return;
    // Ends the native list's own mouse tracking, or the button's.
    if (HWND capture = GetCapture()) SendMessageW(capture, WM_CANCELMODE, 0, 0);
    String value;
    // With no item selected the cell gets an empty text and no object.
    TObject* object = nullptr;
    if (FActiveList && FActiveList == FPickList) {
        const int index = FPickList->ItemIndex();
        if (index != -1 && FPickList->Items().Count() > 0) {
            value = FPickList->Items()[index];
            object = FPickList->Items().Objects(index);
        }
    }
    // The window shown is the pick list's, even when a reload has switched
    // the editor to another style meanwhile.
    if (FPickList && FPickList->HandleAllocated())
        SetWindowPos(FPickList->Handle(), nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    FPickListVisible = false;
    Invalidate();
    TVeltraGrid* grid = Grid();
    if (Accept && grid && EditCanModify()) {
        const int col = grid->Col(), row = grid->Row();
        // Writing the current cell reloads this editor before OnCloseUp; the
        // grid's handlers of the reload may free the grid.
        TComponentGuard gridAlive(grid);
        grid->SetCells(col, row, value);
        if (!gridAlive) return;
        grid->SetObjects(col, row, object);
        if (!gridAlive) return;
        grid->DoCloseUp();
    }
}

void TVeltraGridInplaceEdit::HandlePickListKeys(WORD& Key, TShiftState Shift) {
    switch (Key) {
    case VK_RETURN:
    case VK_ESCAPE:
        if (FPickListVisible && !(Shift & ssAlt)) {
            ClosePickList(Key == VK_RETURN);
            Key = 0;
        }
        break;
    case VK_UP:
    case VK_DOWN:
        if (Shift & ssAlt) {
            if (FPickListVisible)
                ClosePickList(true);
            else
                OpenPickList();
            Key = 0;
        }
        break;
    default: break;
    }
}

void TVeltraGridInplaceEdit::KeyDown(WORD& Key, TShiftState Shift) {
    TComponentGuard alive(this);
    TInplaceEdit::KeyDown(Key, Shift);
    if (alive && Key == VK_RETURN) OpenPickList();
}

// Key-ups, characters and Alt key-ups go through the pick list's keys
// first; while the list is dropped, what is left of them goes to the list.
// Key-downs and WM_SYSCHAR take the ordinary path.
void TVeltraGridInplaceEdit::WndProc(TMessage& m) {
    if (FEditStyle == esPickList && (m.Msg == WM_KEYUP || m.Msg == WM_CHAR || m.Msg == WM_SYSKEYUP)) {
        WORD key = msg::KeyCode(m.WParam);
        TComponentGuard alive(this);
        HandlePickListKeys(key, KeyDataToShiftState(m.LParam)); // may close the list: OnCloseUp
        if (!alive) return;
        msg::SetKeyCode(m.WParam, key);
        if (key != 0 && FPickListVisible && FPickList) {
            m.Result = SendMessageW(FPickList->Handle(), m.Msg, m.WParam, m.LParam);
            return;
        }
    }
    // Alt+Enter's character is WM_SYSCHAR, which is not routed; its default
    // handling would only beep and enter the window menu's keyboard mode,
    // whose WM_ENTERMENULOOP makes the form cancel the list that the same
    // keystroke has just dropped. While the list is dropped it goes nowhere.
    if (m.Msg == WM_SYSCHAR && FPickListVisible && msg::KeyCode(m.WParam) == VK_RETURN) {
        m.Result = 0;
        return;
    }
    TInplaceEdit::WndProc(m);
}

void TVeltraGridInplaceEdit::PickListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button != TMouseButton::mbLeft || !FPickList) return;
    RECT client = FPickList->ClientRect();
    ClosePickList(PtInRect(&client, POINT{X, Y}) != FALSE);
}

// The press that began on the button goes on as a press inside the list: the
// native list selects the item under the pointer and tracks it, and the
// release over the list accepts.
bool TVeltraGridInplaceEdit::HandOverToPickList(int X, int Y) {
    if (!FActiveList) return false;
    POINT p = FActiveList->ScreenToClient(ClientToScreen(POINT{X, Y}));
    RECT client = FActiveList->ClientRect();
    if (!PtInRect(&client, p)) return false;
    EndButtonTracking();
    SendMessageW(FActiveList->Handle(), WM_LBUTTONDOWN, 0, msg::PackPoint(p.x, p.y));
    return true;
}
