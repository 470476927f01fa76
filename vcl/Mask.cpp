#include "vcl/Mask.h"

#include "vcl/core/FormReader.h"

const TClassInfo TCustomMaskEdit::StaticClass{
    u"TCustomMaskEdit",
    &TCustomEdit::StaticClass,
    {
        {u"EditMask", Prop<&TCustomMaskEdit::SetEditMask>},
    }};

const TClassInfo TMaskEdit::StaticClass{u"TMaskEdit", &TCustomMaskEdit::StaticClass, {}, VclFactory<TMaskEdit>};

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(const String& v) {
    if (v == FEditMask) return;
    String value;
    if (!IsMasked())
        value = EditText();
    else if (EditText() != FMask.EmptyEditText())
        value = Text();
    TEditMask mask(v, FormatSettings);
    FEditMask = v;
    FMask = std::move(mask);
    WriteWindowText(IsMasked() ? FMask.FitText(value) : value);
}

String TCustomMaskEdit::Text() const {
    if (!IsMasked()) return TCustomEdit::Text();
    return FMask.ExtractText(EditText());
}

// Change fires only when what the control shows changes.
void TCustomMaskEdit::SetText(const String& v) {
    if (!IsMasked()) {
        TCustomEdit::SetText(v);
        return;
    }
    const String display = FMask.FitText(v);
    if (display == EditText()) return;
    TCustomEdit::SetText(display);
}

void TCustomMaskEdit::SetEditText(const String& v) { SetText(v); }

TMaskState TCustomMaskEdit::State() const {
    TMaskState s;
    s.EditText = EditText();
    s.SelStart = SelStart();
    s.SelLength = SelLength();
    return s;
}

void TCustomMaskEdit::WriteWindowText(const String& text) {
    FText = text;
    if (!FHandle || EditText() == text) return;
    ++FWritingMask;
    try {
        SendMessageW(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WStr(text)));
    } catch (...) {
        --FWritingMask;
        throw;
    }
    --FWritingMask;
}

// Only the part that differs is replaced, through the selection: the edit
// control then reports the change (EN_CHANGE) as it does for typing, which
// it does not do for a text set as a whole on every system.
void TCustomMaskEdit::ApplyState(const TMaskState& s) {
    if (!FHandle) {
        FText = s.EditText;
        SetSel(s.SelStart, s.SelStart + s.SelLength);
        return;
    }
    const String old = EditText();
    const String& now = s.EditText;
    if (now != old) {
        size_t from = 0;
        while (from < old.size() && from < now.size() && old[from] == now[from]) ++from;
        size_t oldEnd = old.size(), newEnd = now.size();
        while (oldEnd > from && newEnd > from && old[oldEnd - 1] == now[newEnd - 1]) --oldEnd, --newEnd;
        const String piece = now.substr(from, newEnd - from);
        // The mask fixes the length; a smaller limit must not cut it.
        SendMessageW(FHandle, EM_LIMITTEXT, 0, 0);
        SendMessageW(FHandle, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(oldEnd));
        SendMessageW(FHandle, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WStr(piece)));
        if (FHandle) SendMessageW(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
        FText = now;
        // Whoever heard the change may have replaced the text since.
        if (!FHandle || EditText() != now) return;
    }
    SendMessageW(FHandle, EM_SETSEL, static_cast<WPARAM>(s.SelStart), static_cast<LPARAM>(s.SelStart + s.SelLength));
    SendMessageW(FHandle, EM_SCROLLCARET, 0, 0);
}

void TCustomMaskEdit::ApplyResult(const TMaskEditResult& r) {
    ApplyState(r.State);
    if (!r.Accepted) MessageBeep(0);
}

void TCustomMaskEdit::PasteFromClipboard() {
    if (!FHandle || !OpenClipboard(FHandle)) return;
    String text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = FromW(p);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    if (!text.empty()) ApplyResult(FMask.Paste(State(), text));
}

// The native control copies the selected display text; the positions are
// then blanked, as Delete does.
void TCustomMaskEdit::CutToClipboard() {
    if (!FHandle || SelLength() == 0) return;
    SendMessageW(FHandle, WM_COPY, 0, 0);
    if (CanModify()) ApplyResult(FMask.Delete(State()));
}

void TCustomMaskEdit::KeyPress(Char& Key) {
    TComponentGuard alive(this);
    TCustomEdit::KeyPress(Key);
    if (!alive || !IsMasked() || Key == 0) return;
    const Char c = Key;
    if (c == 3) return;  // Ctrl+C: the native copy
    Key = 0;
    switch (c) {
    case 22: // Ctrl+V
        if (CanModify()) PasteFromClipboard();
        return;
    case 24: // Ctrl+X
        CutToClipboard();
        return;
    case 8:
        if (CanModify()) ApplyResult(FMask.Backspace(State()));
        return;
    default: break;
    }
    // Other control characters (Return, Escape, Ctrl+Z ...) have no place in
    // a masked text.
    if (c < 32 || !CanModify()) return;
    ApplyResult(FMask.TypeChar(State(), c));
}

void TCustomMaskEdit::KeyDown(WORD& Key, TShiftState Shift) {
    TComponentGuard alive(this);
    TCustomEdit::KeyDown(Key, Shift);
    if (!alive || !IsMasked() || Key == 0 || !FHandle) return;
    const bool shift = (Shift & ssShift) != 0;
    switch (Key) {
    case VK_DELETE:
        if (shift)
            CutToClipboard();
        else if (CanModify())
            ApplyResult(FMask.Delete(State()));
        Key = 0;
        break;
    case VK_INSERT:
        if (shift) {
            if (CanModify()) PasteFromClipboard();
            Key = 0;
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_HOME:
    case VK_END: {
        // With Shift the native control extends the selection.
        if (shift) break;
        const TMaskState s = State();
        ApplyState(Key == VK_LEFT    ? FMask.MoveLeft(s)
                   : Key == VK_RIGHT ? FMask.MoveRight(s)
                   : Key == VK_HOME  ? FMask.MoveHome(s)
                                     : FMask.MoveEnd(s));
        Key = 0;
        break;
    }
    default: break;
    }
}

void TCustomMaskEdit::WndProc(TMessage& m) {
    if (!IsMasked()) {
        TCustomEdit::WndProc(m);
        return;
    }
    switch (m.Msg) {
    case WM_SETTEXT:
        if (FWritingMask == 0 && m.LParam) {
            // Text from outside the mask logic: fitted first.
            const String fitted = FMask.FitText(String(msg::TextIn(m.LParam)));
            m.LParam = msg::PackTextIn(WStr(fitted));
            TCustomEdit::WndProc(m);
            return;
        }
        break;
    case WM_PASTE:
        if (CanModify()) PasteFromClipboard();
        m.Result = 0;
        return;
    case WM_CUT:
        CutToClipboard();
        m.Result = 0;
        return;
    case WM_CLEAR:
        if (CanModify() && SelLength() > 0) ApplyResult(FMask.Delete(State()));
        m.Result = 0;
        return;
    case WM_UNDO:
    case EM_UNDO:
        // The native undo would restore text outside the mask's layout.
        m.Result = 0;
        return;
    case WM_LBUTTONUP: {
        TCustomEdit::WndProc(m);
        // A click leaves the caret where it fell; it belongs on an
        // editable position.
        if (!FHandle || IsDestroying() || !IsMasked()) return;
        const TMaskState s = State();
        if (s.SelLength == 0) {
            const TMaskState n = FMask.Normalize(s);
            if (n.SelStart != s.SelStart)
                SendMessageW(FHandle, EM_SETSEL, static_cast<WPARAM>(n.SelStart), static_cast<LPARAM>(n.SelStart));
        }
        return;
    }
    default: break;
    }
    TCustomEdit::WndProc(m);
}
