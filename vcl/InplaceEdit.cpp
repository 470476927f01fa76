// TInplaceEdit: the grid's cell editor.
#include "vcl/Grids.h"

const TClassInfo TInplaceEdit::StaticClass{u"TInplaceEdit", &TCustomMaskEdit::StaticClass};

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
    FVisible = false;
    FTabStop = false;
    FBorderStyle = TBorderStyle::bsNone;
}

// Multi-line so that the edit control takes the keys a single-line one
// leaves to a dialog, without wrapping; no border of its own: the cell is
// the frame.
void TInplaceEdit::CreateParams(TCreateParams& params) {
    TCustomMaskEdit::CreateParams(params);
    params.Style &= ~static_cast<DWORD>(WS_BORDER | WS_TABSTOP);
    params.Style |= ES_MULTILINE | ES_AUTOHSCROLL;
    params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
}

TWinControl* TInplaceEdit::FocusOwner() { return FGrid ? static_cast<TWinControl*>(FGrid) : this; }

void TInplaceEdit::Invalidate() {
    TCustomMaskEdit::Invalidate();
    if (FGrid && FGrid->HandleAllocated()) {
        RECT r = BoundsRect();
        InvalidateRect(FGrid->FHandle, &r, FALSE);
    }
}

void TInplaceEdit::Move(const RECT& r) {
    SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    BoundsChanged();
}

// The text starts where the grid draws a cell's text.
void TInplaceEdit::BoundsChanged() {
    if (!FHandle) return;
    const int margin = ScaleFrom96(kCellTextMargin);
    RECT r{margin, margin, Width() - margin, Height()};
    SendMessageW(FHandle, EM_SETRECTNP, 0, msg::PackRect(&r));
    SendMessageW(FHandle, EM_SCROLLCARET, 0, 0);
}

// The margin is at the new resolution.
void TInplaceEdit::ChangeScale(int M, int D) {
    TCustomMaskEdit::ChangeScale(M, D);
    BoundsChanged();
}

// The grid's OnGetEditMask and OnGetEditText may free the grid, and this
// editor with it.
void TInplaceEdit::UpdateContents() {
    if (!FGrid) return;
    TComponentGuard alive(this);
    const int col = FGrid->Col(), row = FGrid->Row();
    SetText(String());
    const String mask = FGrid->GetEditMask(col, row);
    if (!alive) return;
    SetEditMask(mask);
    const String text = FGrid->GetEditText(col, row);
    if (!alive) return;
    SetText(text);
    const int limit = FGrid->GetEditLimit();
    FGrid->FCanEditModify = limit != -1;
    SetMaxLength(limit > 0 ? limit : 0);
    SelectAll();
}

bool TInplaceEdit::EditCanModify() { return FGrid ? FGrid->CanEditModify() : true; }

void TInplaceEdit::KeyDown(WORD& Key, TShiftState Shift) {
    const int length = static_cast<int>(EditText().size());
    const int start = SelStart(), selLength = SelLength();
    const bool whole = selLength == length;
    // The caret at an end of the text (or all of it selected): the arrow
    // leaves the cell.
    const bool atStart = start == 0 && (selLength == 0 || whole);
    const bool atEnd = (selLength == 0 && start == length) || (start == 0 && whole);
    bool toGrid = false;
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_ESCAPE: toGrid = true; break;
    case VK_TAB: toGrid = FGrid && (FGrid->Options() & goTabs) && !(Shift & ssAlt); break;
    case VK_LEFT:
    case VK_HOME: toGrid = atStart; break;
    case VK_RIGHT:
    case VK_END: toGrid = atEnd; break;
    case VK_DELETE:
        if (!EditCanModify()) Key = 0;
        break;
    default: break;
    }
    if (toGrid && FGrid) {
        FGrid->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    if (Key != 0) TCustomMaskEdit::KeyDown(Key, Shift);
}

void TInplaceEdit::KeyPress(Char& Key) {
    // The grid's OnKeyPress may free the grid, and the editor with it.
    TComponentGuard alive(this);
    if (FGrid) FGrid->KeyPress(Key);
    if (!alive) return;
    switch (Key) {
    // Escape and Tab belong to the grid; a cell holds one line.
    case msg::kCharEscape:
    case msg::kCharTab:
    case msg::kCharReturn:
    case msg::kCharLineFeed: Key = 0; return;
    case 0: return;
    default: break;
    }
    // Text typed or deleted, and paste, cut and undo.
    const bool modifies = Key >= msg::kCharSpace || Key == msg::kCharBackspace || Key == msg::kCharCtrlV ||
                          Key == msg::kCharCtrlX || Key == msg::kCharCtrlZ;
    if (modifies && !EditCanModify()) {
        Key = 0;
        return;
    }
    TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::DblClick() {
    if (FGrid) FGrid->DblClick();
}

void TInplaceEdit::WndProc(TMessage& m) {
    switch (m.Msg) {
    case WM_LBUTTONDOWN:
        // The press that selected the cell went to the grid; one that
        // follows it quickly completes a double-click.
        if (FGrid) {
            if (FGrid->FClickTimeValid &&
                static_cast<DWORD>(GetMessageTime() - FGrid->FClickTime) < GetDoubleClickTime())
                m.Msg = WM_LBUTTONDBLCLK;
            FGrid->FClickTimeValid = false;
        }
        break;
    case WM_MOUSEWHEEL:
        // The grid scrolls; the edit control would scroll its one line.
        if (FGrid && FGrid->HandleAllocated()) {
            m.Result = SendMessageW(FGrid->FHandle, m.Msg, m.WParam, m.LParam);
            return;
        }
        break;
    default: break;
    }
    TCustomMaskEdit::WndProc(m);
}

void TInplaceEdit::WMPaint(TMessage& m) { PaintHandler(m); }

void TInplaceEdit::WMGetDlgCode(TMessage& m) {
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (FGrid && (FGrid->Options() & goTabs)) m.Result |= DLGC_WANTTAB;
}
