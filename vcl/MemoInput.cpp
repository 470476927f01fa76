// TCustomMemo's input: keys and characters, the mouse, the clipboard, the
// context menu, focus, the caret and the IME window. The control's own
// handlers (KeyDown, KeyPress, OnMouseDown ...) have run before these, as
// they run before a native control's procedure.
#include "vcl/Memo.h"

#include <algorithm>

#include "vcl/core/TextUnits.h"

namespace {

// The timer that scrolls while a mouse selection is dragged outside.
constexpr UINT_PTR kAutoScrollTimer = 1;
constexpr UINT kAutoScrollMs = 50;

constexpr Char kCtrlA = 0x01, kCtrlC = 0x03, kBackspace = 0x08, kCtrlV = 0x16, kCtrlX = 0x18, kCtrlZ = 0x1A;

bool KeyHeld(int vk) { return GetKeyState(vk) < 0; }
// Ctrl as a shortcut's modifier: with Alt held it is AltGr (Ctrl+Alt on
// many keyboards), which types characters and runs no shortcut.
bool ShortcutCtrlHeld() { return KeyHeld(VK_CONTROL) && !KeyHeld(VK_MENU); }

// Text from the clipboard or the keyboard: every line break as CR LF.
String WithCrLf(StringView text) {
    String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        Char c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += u"\r\n";
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- positions

// Words for double-clicks and selecting by words with the mouse
// (vcl/core/TextUnits.h), which assistive tools' word ranges share.
int TCustomMemo::WordLeft(int pos) const { return ::PrevWordStop(FBuffer, pos); }
int TCustomMemo::WordRight(int pos) const { return ::NextWordStop(FBuffer, pos); }

// Ctrl+Left and Ctrl+Right move as the edit control's default word-break
// procedure has words: runs of anything but blanks. A line break is a step
// of its own; Ctrl+Right stops where a word too long for a row is broken
// (the control looks for the next word within the caret's row), Ctrl+Left
// goes on to the word's start.
int TCustomMemo::PrevWordStop(int pos) {
    if (pos <= 0) return 0;
    const int lineStart = FBuffer.LineStart(FBuffer.LineFromPos(pos));
    if (pos <= lineStart) return PrevCharStop(FBuffer, pos);
    while (pos > lineStart && TTextLayout::IsBreakAfter(FBuffer.At(pos - 1))) --pos;
    while (pos > lineStart && !TTextLayout::IsBreakAfter(FBuffer.At(pos - 1))) --pos;
    // A word may start with a mark that belongs to the blank before it: to
    // the start of that cluster.
    return FLayout.PrevCaretStop(FLayout.NextCaretStop(pos));
}

int TCustomMemo::NextWordStop(int pos) {
    const int lineEnd = FBuffer.LineEnd(FBuffer.LineFromPos(pos));
    if (pos >= lineEnd) return NextCharStop(FBuffer, pos);
    int p = pos;
    while (p < lineEnd && !TTextLayout::IsBreakAfter(FBuffer.At(p))) ++p;
    while (p < lineEnd && TTextLayout::IsBreakAfter(FBuffer.At(p))) ++p;
    // (To the end of a cluster the word's start is inside.)
    if (p < lineEnd) p = FLayout.NextCaretStop(FLayout.PrevCaretStop(p));
    return std::min(p, FLayout.RowAt(pos).End);
}

void TCustomMemo::SelectWordAt(int pos) {
    int from = pos, to = pos;
    const int n = FBuffer.Length();
    if (pos < n && IsWordChar(FBuffer.At(pos))) {
        while (from > 0 && IsWordChar(FBuffer.At(from - 1))) --from;
        while (to < n && IsWordChar(FBuffer.At(to))) ++to;
    } else if (pos < n && FBuffer.At(pos) != u'\r' && FBuffer.At(pos) != u'\n') {
        to = NextCharStop(FBuffer, pos);
    }
    FSelectOrigin = from;
    FWordOriginEnd = to;
    Select(from, to);
}

// The caret to pos; `extend` keeps the anchor (Shift held).
void TCustomMemo::MoveCaret(int pos, bool extend, bool atRowEnd) {
    const int anchor = extend ? FAnchor : pos;
    Select(anchor, pos);
    FCaretAtRowEnd = atRowEnd && FCaret == pos;
    if (FHandle) {
        ScrollToCaret();
        UpdateCaret();
    }
}

// ---------------------------------------------------------------- keyboard

void TCustomMemo::KeyDownDefault(WORD key) {
    const bool shift = KeyHeld(VK_SHIFT), ctrl = ShortcutCtrlHeld();
    const int goalX = FGoalX;
    FGoalX = -1;
    switch (key) {
    case VK_LEFT:
        if (!shift && SelMin() != SelMax() && !ctrl) MoveCaret(SelMin(), false);
        else MoveCaret(ctrl ? PrevWordStop(FCaret) : PrevCaretStop(FCaret), shift);
        break;
    case VK_RIGHT:
        if (!shift && SelMin() != SelMax() && !ctrl) MoveCaret(SelMax(), false);
        else MoveCaret(ctrl ? NextWordStop(FCaret) : NextCaretStop(FCaret), shift);
        break;
    case VK_HOME:
        MoveCaret(ctrl ? 0 : FLayout.RowAt(FCaret, FCaretAtRowEnd).Start, shift);
        break;
    case VK_END:
        if (ctrl) {
            MoveCaret(FBuffer.Length(), shift);
        } else {
            TTextLayout::TRow row = FLayout.RowAt(FCaret, FCaretAtRowEnd);
            MoveCaret(row.End, shift, row.End < FBuffer.LineEnd(row.Line));
        }
        break;
    case VK_UP:
    case VK_DOWN: MoveByRows(key == VK_DOWN ? 1 : -1, shift, goalX); break;
    // A page is the rows the window shows whole; the view then scrolls
    // only as far as it must to show the caret (so from the top, Page Down
    // leaves it on the last row shown).
    case VK_PRIOR:
    case VK_NEXT: MoveByRows(key == VK_NEXT ? VisibleRows() : -VisibleRows(), shift, goalX); break;
    case VK_DELETE: DeleteKey(shift, ctrl); break;
    case VK_INSERT:
        if (shift && !ctrl) PasteFromClipboard();
        else if (ctrl && !shift) CopyToClipboard();
        break;
    default: break;
    }
}

// The caret `rows` rows down (up when negative), as far as there are rows,
// aiming at the column it keeps across such moves.
void TCustomMemo::MoveByRows(int rows, bool extend, int goalX) {
    TTextLayout::TRow row = FLayout.RowAt(FCaret, FCaretAtRowEnd);
    const int x = goalX >= 0 ? goalX : FLayout.X(row, FCaret);
    for (; rows > 0 && FLayout.NextRow(row); --rows) {}
    for (; rows < 0 && FLayout.PrevRow(row); ++rows) {}
    const int pos = FLayout.PosAtX(row, x);
    MoveCaret(pos, extend, pos == row.End && row.End < FBuffer.LineEnd(row.Line));
    FGoalX = x;
}

// Delete: with a selection, Shift cuts it and plain Delete clears it;
// without one, Shift deletes the character before the caret, Ctrl the rest
// of the row, plain Delete the character after. Ctrl+Shift does nothing.
void TCustomMemo::DeleteKey(bool shift, bool ctrl) {
    if (FReadOnly || (shift && ctrl)) return;
    if (SelMin() != SelMax()) {
        if (shift)
            CutToClipboard();
        else
            DeleteSelection();
        return;
    }
    int from = FCaret, to = FCaret;
    if (shift)
        from = PrevCaretStop(FCaret);
    else if (ctrl)
        // (From a wrapped row's end, as the control does: to the end of the
        // row the caret's position starts.)
        to = std::max(FCaret, FLayout.RowAt(FCaret).End);
    else
        to = NextCaretStop(FCaret);
    DeleteByKey(from, to, shift ? from : to);
}

// The edit control selects what a key deletes, the selection's end where
// the key moves the caret, and shows it before it deletes: the view
// scrolls to `shown` (the row it starts, also for a row's end, so a row
// further down where that is the next row's start).
void TCustomMemo::DeleteByKey(int from, int to, int shown) {
    if (from == to) {
        // Nothing to take (at the text's start or end): the caret is shown.
        if (FHandle) {
            ScrollToCaret();
            UpdateCaret();
        }
        return;
    }
    if (FHandle) {
        const int caret = FCaret;
        const bool atRowEnd = FCaretAtRowEnd;
        FCaret = shown;
        FCaretAtRowEnd = false;
        ScrollToCaret();
        FCaret = caret;
        FCaretAtRowEnd = atRowEnd;
    }
    ReplaceRange(from, to, StringView(), TUndoMode::Record);
}

void TCustomMemo::CharDefault(Char c) {
    // The characters of Ctrl+letter shortcuts; with Alt held they come
    // from AltGr and do nothing.
    if (!KeyHeld(VK_MENU)) {
        switch (c) {
        case kCtrlA: SelectAll(); return;
        case kCtrlC: CopyToClipboard(); return;
        case kCtrlX:
            if (!FReadOnly) CutToClipboard();
            return;
        case kCtrlV: PasteFromClipboard(); return;
        case kCtrlZ: Undo(); return;
        default: break;
        }
    }
    if (FReadOnly) {
        // Return reads on: to the start of the next row.
        if (c == u'\r' || c == u'\n') {
            TTextLayout::TRow row = FLayout.RowAt(FCaret, FCaretAtRowEnd);
            FLayout.NextRow(row);
            MoveCaret(row.Start, false);
        }
        return;
    }
    if (c == kBackspace) {
        // (Ctrl+Backspace deletes nothing in the edit control.)
        if (KeyHeld(VK_CONTROL)) return;
        if (SelMin() != SelMax()) {
            DeleteSelection();
        } else {
            const int from = PrevCaretStop(FCaret);
            DeleteByKey(from, FCaret, from);
        }
        return;
    }
    if (c == u'\r' || c == u'\n') {
        ReplaceRange(SelMin(), SelMax(), u"\r\n", TUndoMode::Record);
        return;
    }
    if (c < u' ' && c != u'\t') return;
    if (c == 0x7F) return;
    Char one[1] = {c};
    ReplaceRange(SelMin(), SelMax(), StringView(one, 1), TUndoMode::Record);
}

// ---------------------------------------------------------------- clipboard

void TCustomMemo::CopyToClipboard() {
    if (SelMin() == SelMax() || !FHandle) return;
    const size_t n = static_cast<size_t>(SelMax() - SelMin());
    if (!OpenClipboard(FHandle)) return;
    EmptyClipboard();
    if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (n + 1) * sizeof(Char))) {
        auto* out = static_cast<Char*>(GlobalLock(mem));
        FBuffer.CopyTo(SelMin(), static_cast<int>(n), out);
        out[n] = 0;
        GlobalUnlock(mem);
        if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);
    }
    CloseClipboard();
}

// Read-only, the selection is copied and stays, as the edit control does
// for WM_CUT (its keys, Ctrl+X and Shift+Delete, then do nothing).
void TCustomMemo::CutToClipboard() {
    CopyToClipboard();
    DeleteSelection();
}

void TCustomMemo::DeleteSelection() {
    if (FReadOnly || SelMin() == SelMax()) return;
    ReplaceRange(SelMin(), SelMax(), StringView(), TUndoMode::Record);
}

void TCustomMemo::PasteFromClipboard() {
    if (FReadOnly || !FHandle || !IsClipboardFormatAvailable(CF_UNICODETEXT)) return;
    if (!OpenClipboard(FHandle)) return;
    String text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const Char*>(GlobalLock(data))) {
            text = WithCrLf(StringView(p));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    ReplaceRange(SelMin(), SelMax(), text, TUndoMode::Record);
}

// ---------------------------------------------------------------- context menu

// The edit control's menu, its items enabled as there. The commands are the
// messages they send, so choosing one acts as a program sending it would.
void TCustomMemo::ShowContextMenu(int x, int y) {
    if (x == -1 && y == -1) {
        POINT p = PosToPoint(FCaret, FCaretAtRowEnd, VisibleRows());
        ::ClientToScreen(FHandle, &p);
        x = p.x;
        y = p.y + FLineHeight;
    }
    const bool selected = SelMin() != SelMax();
    const bool canPaste = !FReadOnly && IsClipboardFormatAvailable(CF_UNICODETEXT);
    const bool all = SelMin() == 0 && SelMax() == FBuffer.Length();
    HMENU menu = CreatePopupMenu();
    auto item = [&](UINT id, const wchar_t* caption, bool enabled) {
        AppendMenuW(menu, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, caption);
    };
    item(WM_UNDO, L"&Undo", CanUndo() && !FReadOnly);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    item(WM_CUT, L"Cu&t", selected && !FReadOnly);
    item(WM_COPY, L"&Copy", selected);
    item(WM_PASTE, L"&Paste", canPaste);
    item(WM_CLEAR, L"&Delete", selected && !FReadOnly);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    item(EM_SETSEL, L"Select &All", FBuffer.Length() > 0 && !all);
    // The menu loop runs the program's other messages: a handler may free
    // the memo meanwhile.
    TComponentGuard alive(this);
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, 0, FHandle, nullptr));
    DestroyMenu(menu);
    if (command == 0 || !alive || !FHandle) return;
    if (command == EM_SETSEL)
        SelectAll();
    else
        Perform(command, 0, 0);
}

// ---------------------------------------------------------------- mouse

// A point past a wrapped row's end puts the caret at that row's end.
void TCustomMemo::MouseSelect(int x, int y, bool extend) {
    bool atRowEnd = false;
    const int pos = PointToPos(x, y, &atRowEnd);
    if (!extend) {
        FSelectOrigin = FWordOriginEnd = pos;
        Select(pos, pos);
    } else if (FWordSelecting) {
        // By words, keeping the word first clicked.
        if (pos < FSelectOrigin) Select(FWordOriginEnd, WordLeft(pos + 1 <= FBuffer.Length() ? pos + 1 : pos));
        else Select(FSelectOrigin, std::max(FWordOriginEnd, WordRight(pos)));
        return;
    } else {
        Select(FAnchor, pos);
    }
    if (atRowEnd && FCaret == pos) {
        FCaretAtRowEnd = true;
        UpdateCaret();
    }
}

void TCustomMemo::AutoScrollTick() {
    if (!FSelecting || !FHandle) return;
    POINT p;
    GetCursorPos(&p);
    ::ScreenToClient(FHandle, &p);
    const RECT r = TextRect();
    if (p.y < r.top) ScrollRows(-1, false);
    else if (p.y >= r.bottom) ScrollRows(1, false);
    if (!FWordWrap) {
        if (p.x < r.left) ScrollHorz(-FAveCharWidth, false);
        else if (p.x >= r.right) ScrollHorz(FAveCharWidth, false);
    }
    const int y = std::clamp(static_cast<int>(p.y), static_cast<int>(r.top),
                             static_cast<int>(r.bottom) - 1);
    MouseSelect(p.x, y, true);
}

// ---------------------------------------------------------------- caret and focus

void TCustomMemo::UpdateCaret() {
    if (!FHandle || GetFocus() != FHandle) return;
    if (!FCaretShown) {
        DWORD width = 1;
        SystemParametersInfoForPPI(SPI_GETCARETWIDTH, 0, &width, CurrentPPI());
        CreateCaret(FHandle, nullptr, static_cast<int>(std::max<DWORD>(1, width)), FLineHeight);
        FCaretShown = true;
        SetCaretPosition();
        ShowCaret(FHandle);
        return;
    }
    SetCaretPosition();
}

void TCustomMemo::SetCaretPosition() {
    POINT p = PosToPoint(FCaret, FCaretAtRowEnd, VisibleRows() + 1);
    SetCaretPos(p.x, p.y);
    if (FComposing) PlaceImeWindow();
}

void TCustomMemo::PlaceImeWindow() {
    if (!FHandle) return;
    POINT p = PosToPoint(FCaret, FCaretAtRowEnd, VisibleRows() + 1);
    SetImeCompositionWindow(FFont, p.x, p.y);
}

// ---------------------------------------------------------------- messages

bool TCustomMemo::InputMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_GETDLGCODE:
        m.Result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        return true;
    case WM_KEYDOWN:
        KeyDownDefault(msg::KeyCode(m.WParam));
        m.Result = 0;
        return true;
    case WM_SYSKEYDOWN:
        // A key with Alt (the menu's) does nothing here, but like any key
        // other than Up and Down it ends a run of those.
        FGoalX = -1;
        return false;
    case WM_CHAR:
        CharDefault(static_cast<Char>(msg::KeyCode(m.WParam)));
        m.Result = 0;
        return true;
    case WM_SETFOCUS:
        UpdateCaret();
        InvalidateText();
        Notify(EN_SETFOCUS);
        m.Result = 0;
        return true;
    case WM_KILLFOCUS:
        if (FCaretShown) DestroyCaret();
        FCaretShown = false;
        InvalidateText();
        Notify(EN_KILLFOCUS);
        m.Result = 0;
        return true;
    case WM_LBUTTONDOWN: {
        TComponentGuard alive(this);
        // Taking the focus runs OnExit and OnEnter, which may free the memo.
        if (GetFocus() != FHandle) ::SetFocus(FHandle);
        if (!alive || !FHandle) return true;
        // (The control captures the mouse for every press, after this.)
        FWordSelecting = false;
        FSelecting = true;
        MouseSelect(msg::XPos(m.LParam), msg::YPos(m.LParam), (m.WParam & MK_SHIFT) != 0);
        m.Result = 0;
        return true;
    }
    case WM_LBUTTONDBLCLK:
        FSelecting = true;
        FWordSelecting = true;
        SelectWordAt(PointToPos(msg::XPos(m.LParam), msg::YPos(m.LParam)));
        m.Result = 0;
        return true;
    case WM_MOUSEMOVE:
        if (FSelecting && (m.WParam & MK_LBUTTON)) {
            const int x = msg::XPos(m.LParam), y = msg::YPos(m.LParam);
            const RECT r = TextRect();
            POINT p{x, y};
            if (PtInRect(&r, p)) {
                KillTimer(FHandle, kAutoScrollTimer);
                MouseSelect(x, y, true);
            } else {
                SetTimer(FHandle, kAutoScrollTimer, kAutoScrollMs, nullptr);
                AutoScrollTick();
            }
        }
        m.Result = 0;
        return true;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (FSelecting) {
            FSelecting = false;
            KillTimer(FHandle, kAutoScrollTimer);
        }
        m.Result = 0;
        return true;
    case WM_TIMER:
        if (m.WParam != kAutoScrollTimer) return false;
        AutoScrollTick();
        m.Result = 0;
        return true;
    case WM_CONTEXTMENU:
        ShowContextMenu(msg::XPos(m.LParam), msg::YPos(m.LParam));
        m.Result = 0;
        return true;
    case WM_IME_STARTCOMPOSITION:
        FComposing = true;
        PlaceImeWindow();
        return false;
    case WM_IME_ENDCOMPOSITION:
        FComposing = false;
        return false;
    case WM_ENABLE:
        InvalidateText();
        return false;
    default: return false;
    }
}
