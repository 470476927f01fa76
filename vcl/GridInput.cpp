// TCustomGrid: keyboard, mouse, focus, scrolling and the editor's
// notifications. Each handler changes the grid's state; painting follows
// from the invalidation that the state changes cause.
#include <algorithm>

#include "vcl/Grids.h"

namespace {
// How far from a line in the fixed area a press still grabs it for sizing.
constexpr int kSizingSlop = 2;
} // namespace

// ---------------------------------------------------------------- keyboard

void TCustomGrid::WMGetDlgCode(TMessage& m) {
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (FModel.Has(goTabs)) m.Result |= DLGC_WANTTAB;
}

// OnKeyDown first; each step after a handler ran (OnKeyDown, a move's
// OnSelectCell or OnTopLeftChanged) goes only if the grid is still there.
void TCustomGrid::KeyDown(WORD& Key, TShiftState Shift) {
    TComponentGuard alive(this);
    TCustomControl::KeyDown(Key, Shift);
    if (!alive || Key == 0) return;
    const bool ctrl = (Shift & ssCtrl) != 0, shift = (Shift & ssShift) != 0;
    TGridNavKey nav;
    switch (Key) {
    case VK_UP: nav = TGridNavKey::Up; break;
    case VK_DOWN: nav = TGridNavKey::Down; break;
    case VK_LEFT: nav = TGridNavKey::Left; break;
    case VK_RIGHT: nav = TGridNavKey::Right; break;
    case VK_HOME: nav = TGridNavKey::Home; break;
    case VK_END: nav = TGridNavKey::End; break;
    case VK_PRIOR: nav = TGridNavKey::PageUp; break;
    case VK_NEXT: nav = TGridNavKey::PageDown; break;
    case VK_TAB:
        if (!FModel.Has(goTabs) || (Shift & ssAlt)) return;
        nav = shift ? TGridNavKey::BackTab : TGridNavKey::Tab;
        break;
    case VK_F2:
        if (FModel.Has(goEditing)) {
            ShowEditor();
            Key = 0;
        }
        return;
    default: return;
    }
    const bool tab = nav == TGridNavKey::Tab || nav == TGridNavKey::BackTab;
    const bool extend = shift && !tab && FModel.Has(goRangeSelect);
    const TGridMove mv = FModel.Navigate(nav, ctrl, extend ? FModel.SelEnd() : FModel.Current());
    if (mv.LeftCol >= 0) SetLeftCol(mv.LeftCol);
    if (!alive) return;
    if (mv.TopRow >= 0) SetTopRow(mv.TopRow);
    if (!alive) return;
    if (extend)
        ExtendSelection(mv.Cell.X, mv.Cell.Y);
    else
        MoveCurrent(mv.Cell.X, mv.Cell.Y, false);
    Key = 0;
}

// OnKeyPress first; without goAlwaysShowEditor, Return opens or closes the
// editor and is used up.
void TCustomGrid::KeyPress(Char& Key) {
    TComponentGuard alive(this);
    TCustomControl::KeyPress(Key);
    if (!alive) return;
    if (Key == msg::kCharReturn && !FModel.Has(goAlwaysShowEditor)) {
        if (FInplaceEdit && FInplaceEdit->Visible())
            HideEditor();
        else
            ShowEditor();
        Key = 0;
    }
}

// A character that would edit the cell opens the editor and goes to it, to
// take the editor's own way (which calls KeyPress first).
void TCustomGrid::WMChar(TMessage& m) {
    const Char key = static_cast<Char>(msg::KeyCode(m.WParam));
    const bool edits = (key >= msg::kCharSpace && key != msg::kCharDelete) || key == msg::kCharBackspace;
    if (edits && FModel.Has(goEditing) && !FModel.Has(goRowSelect)) {
        TComponentGuard alive(this);
        ShowEditor();
        if (!alive) {
            m.Result = 0;
            return;
        }
        if (EditorShowing() && FInplaceEdit->HandleAllocated()) {
            SendMessageW(FInplaceEdit->FHandle, WM_CHAR, m.WParam, m.LParam);
            m.Result = 0;
            return;
        }
    }
    TCustomControl::WMChar(m);
}

// The editor's change notices stay here: each commits its text. Its other
// notifications go the usual way.
void TCustomGrid::WMCommand(TMessage& m) {
    if (FInplaceEdit && FInplaceEdit->HandleAllocated() && msg::ControlWindow(m.LParam) == FInplaceEdit->FHandle &&
        msg::NotifyCode(m.WParam) == EN_CHANGE) {
        if (FLoadingEditor == 0) UpdateText();
        m.Result = 0;
        return;
    }
    TCustomControl::WMCommand(m);
}

// ---------------------------------------------------------------- focus

void TCustomGrid::WMSetFocus(TMessage& m) {
    TComponentGuard alive(this);
    TCustomControl::WMSetFocus(m);
    if (!alive || !FHandle || IsDestroying()) return;
    InvalidateRange(Selection());
    if (FHidingEditor == 0 && FModel.Has(goAlwaysShowEditor) && FModel.Has(goEditing)) ShowEditor();
}

void TCustomGrid::WMKillFocus(TMessage& m) {
    TCustomControl::WMKillFocus(m);
    InvalidateRange(Selection());
}

// The form names its active control in CM_CANCELMODE; while the editor has
// the focus that is the grid, and the editor must hear it too.
void TCustomGrid::CMCancelMode(TMessage& m) {
    TCustomControl::CMCancelMode(m);
    if (FInplaceEdit) FInplaceEdit->Perform(CM_CANCELMODE, m.WParam, m.LParam);
}

void TCustomGrid::WMCancelMode(TMessage& m) {
    FGridState = TGridState::gsNormal;
    FEditOnMouseUp = false;
    TCustomControl::WMCancelMode(m);
}

// ---------------------------------------------------------------- mouse

void TCustomGrid::WMLButtonDown(TMessage& m) {
    FClickTime = GetMessageTime();
    FClickTimeValid = true;
    TCustomControl::WMLButtonDown(m);
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TComponentGuard alive(this);
    if (Button == TMouseButton::mbLeft && FHandle) {
        if (!IsActiveControl() && CanFocus()) SetFocus();
        if (!alive) return;
        FEditOnMouseUp = false;
        const TGridSizingHit hit = FModel.SizingLineAt(X, Y, ScaleFrom96(kSizingSlop));
        if (hit.Kind != TGridSizingHit::Axis::None) {
            FSizing = hit;
            FGridState = hit.Kind == TGridSizingHit::Axis::Col ? TGridState::gsColSizing : TGridState::gsRowSizing;
        } else {
            const TGridCoord cell = FModel.MouseCoord(X, Y);
            // A press on a fixed cell (or beside the cells) selects nothing.
            if (cell.X >= FixedCols() && cell.Y >= FixedRows()) {
                if ((Shift & ssShift) && FModel.Has(goRangeSelect)) {
                    ExtendSelection(cell.X, cell.Y);
                } else {
                    const bool wasCurrent = cell == FModel.Current();
                    MoveCurrent(cell.X, cell.Y, false);
                    if (!alive) return;
                    if ((Shift & ssDouble) && FModel.Has(goEditing))
                        ShowEditor();
                    else
                        FEditOnMouseUp = wasCurrent && FModel.Has(goEditing) && !EditorShowing();
                    if (!alive) return;
                }
                FGridState = TGridState::gsSelecting;
            }
        }
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
    TComponentGuard alive(this);
    switch (FGridState) {
    case TGridState::gsSelecting:
        if ((Shift & ssLeft) && FModel.Has(goRangeSelect)) {
            // Past an edge the selection reaches the next cell beyond it,
            // which scrolls it into view.
            const int w = FModel.ClientWidth(), h = FModel.ClientHeight();
            TGridCoord c = FModel.MouseCoord(std::clamp(X, 0, std::max(0, w - 1)), std::clamp(Y, 0, std::max(0, h - 1)));
            if (c.X < 0) break;
            if (X >= w) c.X = FModel.LastVisibleCol() + 1;
            if (Y >= h) c.Y = FModel.LastVisibleRow() + 1;
            if (c.X < FixedCols() || X < FModel.FixedWidth()) c.X = LeftCol() - 1;
            if (c.Y < FixedRows() || Y < FModel.FixedHeight()) c.Y = TopRow() - 1;
            c.X = std::clamp(c.X, FixedCols(), ColCount() - 1);
            c.Y = std::clamp(c.Y, FixedRows(), RowCount() - 1);
            if (!(c == FModel.SelEnd())) ExtendSelection(c.X, c.Y);
        }
        break;
    case TGridState::gsColSizing: SetColWidths(FSizing.Index, std::max(1, X - FSizing.CellStart)); break;
    case TGridState::gsRowSizing: SetRowHeights(FSizing.Index, std::max(1, Y - FSizing.CellStart)); break;
    default: break;
    }
    if (alive) TCustomControl::MouseMove(Shift, X, Y);
}

// A click on the cell that already was the current one opens the editor.
void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft) {
        const bool edit = FEditOnMouseUp && FGridState == TGridState::gsSelecting;
        FEditOnMouseUp = false;
        FGridState = TGridState::gsNormal;
        if (edit && FModel.MouseCoord(X, Y) == FModel.Current()) {
            TComponentGuard alive(this);
            ShowEditor();
            if (!alive) return;
        }
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::WMSetCursor(TMessage& m) {
    if (msg::HitTestCode(m.LParam) == HTCLIENT && FGridState == TGridState::gsNormal && FHandle) {
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(FHandle, &p);
        const TGridSizingHit hit = FModel.SizingLineAt(p.x, p.y, ScaleFrom96(kSizingSlop));
        if (hit.Kind != TGridSizingHit::Axis::None) {
            SetCursor(LoadCursorW(nullptr, hit.Kind == TGridSizingHit::Axis::Col ? IDC_SIZEWE : IDC_SIZENS));
            m.Result = TRUE;
            return;
        }
    }
    TCustomControl::WMSetCursor(m);
}

// Each notch of the wheel moves the current row by one.
void TCustomGrid::WMMouseWheel(TMessage& m) {
    m.Result = 0;
    TComponentGuard alive(this);
    FWheelDelta += msg::WheelDelta(m.WParam);
    while (FWheelDelta >= WHEEL_DELTA) {
        FWheelDelta -= WHEEL_DELTA;
        MoveCurrent(Col(), Row() - 1, false);
        if (!alive) return;
    }
    while (FWheelDelta <= -WHEEL_DELTA) {
        FWheelDelta += WHEEL_DELTA;
        MoveCurrent(Col(), Row() + 1, false);
        if (!alive) return;
    }
}

// ---------------------------------------------------------------- scrolling

void TCustomGrid::WMVScroll(TMessage& m) {
    ScrollMessage(SB_VERT, msg::ScrollCode(m.WParam));
    m.Result = 0;
}

void TCustomGrid::WMHScroll(TMessage& m) {
    ScrollMessage(SB_HORZ, msg::ScrollCode(m.WParam));
    m.Result = 0;
}

// Positions count scrollable rows (columns) from the first; the thumb's
// position is read as 32 bits from the scroll bar, not from the message.
void TCustomGrid::ScrollMessage(int bar, WORD code) {
    if (!FHandle) return;
    const bool vert = bar == SB_VERT;
    const int fixed = vert ? FixedRows() : FixedCols();
    const int first = vert ? TopRow() : LeftCol();
    const int page = std::max(1, vert ? VisibleRowCount() : VisibleColCount());
    int target = first;
    switch (code) {
    case SB_LINEUP: target = first - 1; break;
    case SB_LINEDOWN: target = first + 1; break;
    case SB_PAGEUP: target = first - page; break;
    case SB_PAGEDOWN: target = first + page; break;
    case SB_TOP: target = fixed; break;
    case SB_BOTTOM: target = vert ? RowCount() : ColCount(); break; // clamped to the last view
    case SB_THUMBTRACK:
        if (!FModel.Has(goThumbTracking)) return;
        [[fallthrough]];
    case SB_THUMBPOSITION: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        if (!GetScrollInfo(FHandle, bar, &si)) return;
        target = fixed + si.nTrackPos;
        break;
    }
    default: return;
    }
    if (vert)
        SetTopRow(target);
    else
        SetLeftCol(target);
}

// ---------------------------------------------------------------- size

void TCustomGrid::WMSize(TMessage& m) {
    TCustomControl::WMSize(m);
    if (!FHandle || IsDestroying()) return;
    LayoutChanged();
}

// Paint covers every pixel.
void TCustomGrid::WMEraseBkgnd(TMessage& m) { m.Result = 1; }
