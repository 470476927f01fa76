// TCustomMemo: its text, Lines, edits with their undo record, and the edit
// control's messages about text and selection.
#include "vcl/Memo.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "vcl/UiaCore.h"

namespace {

// Lines set through Lines: every break (CR LF, lone CR, lone LF) as CR LF,
// and NUL as U+FFFD, as text read from a file. Copies only when something
// must change.
String NormalizeLines(StringView text) {
    bool clean = true;
    for (size_t i = 0; i < text.size() && clean; ++i) {
        Char c = text[i];
        if (c == 0 || c == u'\n') clean = false;
        else if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            else clean = false;
        }
    }
    if (clean) return String(text);
    String out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        Char c = text[i];
        if (c == 0) {
            out += u'\uFFFD';
        } else if (c == u'\r' || c == u'\n') {
            out += u"\r\n";
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

[[noreturn]] void CapacityExceeded() { throw EOutOfResources(u"Text exceeds memo capacity"); }

// Shows the busy cursor until it goes out of scope.
class TBusyCursor {
public:
    TBusyCursor() : FOld(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~TBusyCursor() { SetCursor(FOld); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

private:
    HCURSOR FOld;
};

} // namespace

// ---------------------------------------------------------------- life and window

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
    FWidth = 185;
    FHeight = 89;
}

TCustomMemo::~TCustomMemo() { Destroying(); }

// A window class of the library's own, with the edit control's style bits,
// so that code asking the window for ES_MULTILINE or ES_READONLY still gets
// its answer.
void TCustomMemo::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    p.Caption.clear();
    p.WindowClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    p.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_LEFT;
    if (FWantReturns) p.Style |= ES_WANTRETURN;
    if (!FWordWrap) p.Style |= ES_AUTOHSCROLL;
    if (FReadOnly) p.Style |= ES_READONLY;
    if (FBorderStyle == TBorderStyle::bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
    if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) p.Style |= WS_HSCROLL;
    if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) p.Style |= WS_VSCROLL;
}

// The text, selection and flags live in the control, not in the window:
// nothing to hand over in either direction.
void TCustomMemo::CreateHandleDone() {
    TWinControl::CreateHandleDone();
    MeasureFont();
    LayoutChanged();
}

void TCustomMemo::ChangeScale(int M, int D) {
    TCustomEdit::ChangeScale(M, D);
    if (HandleAllocated()) LayoutChanged();
}

void TCustomMemo::DestroyWnd() {
    FCaretShown = false;
    FSelecting = false;
    TWinControl::DestroyWnd();
}

void TCustomMemo::SetWordWrap(bool v) {
    if (v == FWordWrap) return;
    FWordWrap = v;
    FLeftPx = 0;
    RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle v) {
    if (v == FScrollBars) return;
    FScrollBars = v;
    RecreateWnd();
}

void TCustomMemo::WMGetDlgCode(TMessage& m) {
    TCustomEdit::WMGetDlgCode(m);
    if (FWantTabs)
        m.Result |= DLGC_WANTTAB;
    else
        m.Result &= ~static_cast<LRESULT>(DLGC_WANTTAB);
    if (!FWantReturns) m.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
}

void TCustomMemo::KeyPress(Char& Key) {
    TComponentGuard alive(this);
    TCustomEdit::KeyPress(Key);
    if (!alive) return;
    if ((Key == u'\r' && !FWantReturns) || (Key == u'\t' && !FWantTabs)) Key = 0;
}

void TCustomMemo::DefaultHandler(TMessage& m) {
    if (EditMessage(m) || ViewMessage(m) || InputMessage(m)) return;
    TCustomEdit::DefaultHandler(m);
}

// ---------------------------------------------------------------- text

String TCustomMemo::Text() const { return FBuffer.Text(); }

void TCustomMemo::SetText(const String& v) {
    if (static_cast<int>(v.size()) == FBuffer.Length()) {
        auto [a, b] = FBuffer.Spans(0, FBuffer.Length());
        if (StringView(v).substr(0, a.size()) == a && StringView(v).substr(a.size()) == b) return;
    }
    AssignText(String(v));
    Change();
}

void TCustomMemo::AssignText(String&& text) {
    if (text.size() > static_cast<size_t>(TTextBuffer::MaxLength)) CapacityExceeded();
    try {
        FBuffer.Assign(std::move(text));
    } catch (const std::bad_alloc&) {
        CapacityExceeded();
    }
    FModified = false;
    ClearUndo();
    LayoutChanged();
    AccessibleValueChanged();
    RaiseUiaEvent(UIA_Text_TextChangedEventId);
    RaiseUiaEvent(UIA_Text_TextSelectionChangedEventId);
}

int TCustomMemo::ClampPos(int pos) const {
    pos = std::clamp(pos, 0, FBuffer.Length());
    if (pos > 0 && pos < FBuffer.Length()) {
        Char before = FBuffer.At(pos - 1), at = FBuffer.At(pos);
        if ((IsHighSurrogate(before) && IsLowSurrogate(at)) || (before == u'\r' && at == u'\n')) --pos;
    }
    return pos;
}

void TCustomMemo::Select(int anchor, int caret, bool scroll) {
    const int oldAnchor = FAnchor, oldCaret = FCaret;
    FAnchor = ClampPos(anchor);
    FCaret = ClampPos(caret);
    FCaretAtRowEnd = false;
    FGoalX = -1;
    if (!FHandle) return;
    InvalidateText();
    if (scroll) ScrollToCaret();
    UpdateCaret();
    if (FAnchor != oldAnchor || FCaret != oldCaret) RaiseUiaEvent(UIA_Text_TextSelectionChangedEventId);
}

bool TCustomMemo::ReplaceRange(int from, int to, StringView text, TUndoMode undo, bool notify) {
    const TEditResult result = ApplyEdit(from, to, text, undo);
    if (notify) NotifyEdit(result);
    return result.Changed;
}

TCustomMemo::TEditResult TCustomMemo::ApplyEdit(int from, int to, StringView text, TUndoMode undo) {
    OrderRange(from, to);
    // Even an edit that changes nothing ends a run of Up and Down.
    FGoalX = -1;
    TEditResult result;
    result.Maxed = CutToLimit(from, to, text);
    if (text.empty() && from == to) {
        // Cut to nothing by the limit: the edit control still puts the caret
        // at its position (where a row starts, not at the end of the row
        // before) and shows it.
        if (result.Maxed && FHandle) {
            FCaretAtRowEnd = false;
            ScrollToCaret();
            UpdateCaret();
        }
        return result;
    }
    String removed = undo == TUndoMode::Record ? FBuffer.Substr(from, to - from) : String();
    const int line = FBuffer.LineFromPos(from);
    const int topRows = TopRowsFromLine(line);
    ChangeText(from, to, text);
    SetTopRowsFromLine(line, topRows);
    const int inserted = static_cast<int>(text.size());
    RecordUndo(undo, from, std::move(removed), inserted);
    FAnchor = FCaret = from + inserted;
    FCaretAtRowEnd = false;
    FGoalX = -1;
    FModified = true;
    ShowEdit();
    result.Changed = true;
    return result;
}

// In order, and never inside a surrogate pair or a CR LF pair.
void TCustomMemo::OrderRange(int& from, int& to) const {
    from = ClampPos(from);
    to = ClampPos(to);
    if (to < from) std::swap(from, to);
}

// Cuts text to what the limit leaves room for in place of [from, to),
// keeping surrogate pairs whole; true when it had to.
bool TCustomMemo::CutToLimit(int from, int to, StringView& text) const {
    const int limit = FMaxLength > 0 ? FMaxLength : TTextBuffer::MaxLength;
    const int room = std::max(0, limit - (FBuffer.Length() - (to - from)));
    if (text.size() <= static_cast<size_t>(room)) return false;
    size_t keep = static_cast<size_t>(room);
    if (keep > 0 && IsHighSurrogate(text[keep - 1])) --keep;
    text = text.substr(0, keep);
    return true;
}

// The buffer's clients (the layout, FixPositions) follow the change.
void TCustomMemo::ChangeText(int from, int to, StringView text) {
    try {
        FBuffer.Replace(from, to - from, text);
    } catch (const std::bad_alloc&) {
        CapacityExceeded();
    } catch (const std::length_error&) {
        CapacityExceeded();
    }
}

// The edit control's single record, kept as it keeps it: a deletion adds
// to a record of deletions it touches (Delete grows it to the right,
// Backspace to the left), an insertion to a record at whose position or
// right after whose insertion it goes in; anything else starts a new one.
// So typing, pasting and replacing at one place undo together.
void TCustomMemo::RecordUndo(TUndoMode undo, int pos, String&& removed, int inserted) {
    if (undo == TUndoMode::Forget) {
        ClearUndo();
        return;
    }
    if (!removed.empty()) {
        const bool deletionsOnly = FUndo.Inserted == 0 && !FUndo.Removed.empty();
        if (deletionsOnly && pos == FUndo.Pos) {
            FUndo.Removed += removed;
        } else if (deletionsOnly && pos + static_cast<int>(removed.size()) == FUndo.Pos) {
            FUndo.Removed.insert(0, removed);
            FUndo.Pos = pos;
        } else {
            FUndo = TUndo{pos, 0, std::move(removed)};
        }
    }
    if (inserted > 0) {
        if (pos == FUndo.Pos || (FUndo.Inserted > 0 && pos == FUndo.Pos + FUndo.Inserted))
            FUndo.Inserted += inserted;
        else
            FUndo = TUndo{pos, inserted, String()};
    }
}

void TCustomMemo::ShowEdit() {
    if (!FHandle) return;
    AccessibleValueChanged();
    KeepLastPageFull();
    UpdateScrollBars();
    ScrollToCaret();
    InvalidateText();
    UpdateCaret();
    RaiseUiaEvent(UIA_Text_TextChangedEventId);
    RaiseUiaEvent(UIA_Text_TextSelectionChangedEventId);
}

// A handler of these may do anything to the control, even free it. An
// edit the limit cut to nothing reports only that.
void TCustomMemo::NotifyEdit(const TEditResult& result) {
    TComponentGuard alive(this);
    if (result.Maxed) Notify(EN_MAXTEXT);
    if (!result.Changed || !alive || !FHandle) return;
    Notify(EN_UPDATE);
    if (!alive || !FHandle) return;
    Notify(EN_CHANGE);
}

// After the buffer changed: the top stays where it was in the text (an
// edit of the memo then puts it back on its row number, see ApplyEdit),
// the selection keeps its place, and the row counts of the lines from the
// edited one on are summed again when asked.
void TCustomMemo::FixPositions(const TTextChange& c) {
    if (FRowsBefore.size() > static_cast<size_t>(c.FirstLine) + 1)
        FRowsBefore.resize(static_cast<size_t>(c.FirstLine) + 1);
    const int end = c.Pos + c.Removed;
    auto fix = [&](int& p) {
        if (p >= end)
            p += c.Inserted - c.Removed;
        else if (p > c.Pos)
            p = c.Pos;
    };
    if (FTopPos > end)
        FTopPos += c.Inserted - c.Removed;
    else if (FTopPos > c.Pos)
        FTopPos = c.Pos;
    fix(FAnchor);
    fix(FCaret);
}

void TCustomMemo::ResetPositions() {
    FRowsBefore.clear();
    FAnchor = FCaret = 0;
    FCaretAtRowEnd = false;
    FGoalX = -1;
    FTopPos = 0;
    FLeftPx = 0;
    FWidestRow = 0;
}

// Reports to the control itself when it has no window to send from (no
// EN_CHANGE can come back to it then).
void TCustomMemo::Edit(int from, int to, StringView text, TUndoMode undo) {
    const bool windowed = FHandle != nullptr;
    if (ReplaceRange(from, to, text, undo, true) && !windowed) Change();
}

// As the edit control undoes: the record goes, the text it holds replaces
// the text it counted as inserted (cut at the length limit like any edit,
// and recorded like any edit, so a second undo redoes exactly what the
// first changed), and the text put back is selected.
void TCustomMemo::Undo() {
    if (!CanUndo() || FReadOnly) return;
    const TUndo done = std::move(FUndo);
    ClearUndo();
    const TEditResult result = ApplyEdit(done.Pos, done.Pos + done.Inserted, done.Removed, TUndoMode::Record);
    // (When the limit let nothing back in, the caret goes where it would
    // have gone in.)
    if (result.Changed)
        Select(FUndo.Pos, FUndo.Pos + FUndo.Inserted);
    else
        Select(done.Pos, done.Pos);
    NotifyEdit(result);
}

void TCustomMemo::SetModified(bool v) { FModified = v; }

int TCustomMemo::SelStart() const { return SelMin(); }
int TCustomMemo::SelLength() const { return SelMax() - SelMin(); }

// As EM_SETSEL: selStart -1 removes the selection (the caret stays), an
// end of -1 or past the text means the end; the caret goes to selEnd.
void TCustomMemo::SetSel(int selStart, int selEnd) {
    if (selStart < 0) {
        Select(FCaret, FCaret, false);
        return;
    }
    if (selEnd < 0 || selEnd > FBuffer.Length()) selEnd = FBuffer.Length();
    Select(selStart, selEnd, false);
}

String TCustomMemo::SelText() const { return FBuffer.Substr(SelMin(), SelMax() - SelMin()); }

void TCustomMemo::SetSelText(const String& v) { Edit(SelMin(), SelMax(), v, TUndoMode::Record); }

void TCustomMemo::Notify(WORD code) {
    if (!FHandle) return;
    HWND parent = GetParent(FHandle);
    if (!parent) return;
    SendMessageW(parent, WM_COMMAND, msg::PackCommand(GetDlgCtrlID(FHandle), code), reinterpret_cast<LPARAM>(FHandle));
}

// ---------------------------------------------------------------- messages

bool TCustomMemo::EditMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_GETTEXTLENGTH: m.Result = FBuffer.Length(); return true;
    case WM_GETTEXT: {
        auto* out = msg::TextOut(m.LParam);
        const int room = static_cast<int>(std::min<WPARAM>(m.WParam, static_cast<WPARAM>(TTextBuffer::MaxLength)));
        if (!out || room <= 0) {
            m.Result = 0;
            return true;
        }
        const int n = std::min(room - 1, FBuffer.Length());
        FBuffer.CopyTo(0, n, out);
        out[n] = 0;
        m.Result = n;
        return true;
    }
    case WM_SETTEXT: {
        const auto* text = msg::TextIn(m.LParam);
        try {
            AssignText(text ? String(text) : String());
            m.Result = TRUE;
        } catch (const EOutOfResources&) {
            m.Result = FALSE;
        }
        return true;
    }
    case EM_GETSEL: {
        if (m.WParam) *msg::Out<DWORD>(m.WParam) = static_cast<DWORD>(SelMin());
        if (m.LParam) *msg::Out<DWORD>(m.LParam) = static_cast<DWORD>(SelMax());
        m.Result = msg::PackSelection(SelMin(), SelMax());
        return true;
    }
    case EM_SETSEL:
        SetSel(static_cast<int>(m.WParam), static_cast<int>(m.LParam));
        m.Result = TRUE; // as the native control answers
        return true;
    case EM_REPLACESEL: {
        const auto* text = msg::TextIn(m.LParam);
        ReplaceRange(SelMin(), SelMax(), text ? StringView(text) : StringView(),
                     m.WParam ? TUndoMode::Record : TUndoMode::Forget);
        m.Result = TRUE;
        return true;
    }
    case EM_GETMODIFY: m.Result = FModified ? TRUE : FALSE; return true;
    case EM_SETMODIFY:
        FModified = m.WParam != 0;
        m.Result = 0;
        return true;
    case EM_SETREADONLY:
        FReadOnly = m.WParam != 0;
        if (FHandle) {
            LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
            SetWindowLongPtrW(FHandle, GWL_STYLE, FReadOnly ? style | ES_READONLY : style & ~LONG_PTR(ES_READONLY));
            InvalidateText();
        }
        m.Result = TRUE;
        return true;
    case EM_LIMITTEXT:
        FMaxLength = static_cast<int>(std::min<WPARAM>(m.WParam, static_cast<WPARAM>(TTextBuffer::MaxLength)));
        m.Result = 0;
        return true;
    case EM_GETLIMITTEXT: m.Result = FMaxLength > 0 ? FMaxLength : TTextBuffer::MaxLength; return true;
    case EM_CANUNDO: m.Result = CanUndo() ? TRUE : FALSE; return true;
    case EM_SETTABSTOPS: {
        const auto* stops = reinterpret_cast<const UINT*>(m.LParam);
        const size_t count = m.WParam;
        std::vector<int> dialogUnits;
        if (count > 0 && !stops) {
            m.Result = FALSE;
            return true;
        }
        for (size_t i = 0; i < count; ++i) dialogUnits.push_back(static_cast<int>(stops[i]));
        m.Result = SetTabStops(dialogUnits) ? TRUE : FALSE;
        return true;
    }
    case EM_UNDO:
    case WM_UNDO:
        m.Result = CanUndo() && !FReadOnly ? TRUE : FALSE;
        Undo();
        return true;
    case EM_EMPTYUNDOBUFFER:
        ClearUndo();
        m.Result = 0;
        return true;
    case WM_CUT: CutToClipboard(); m.Result = 0; return true;
    case WM_COPY: CopyToClipboard(); m.Result = 0; return true;
    case WM_PASTE: PasteFromClipboard(); m.Result = 0; return true;
    case WM_CLEAR: DeleteSelection(); m.Result = 0; return true;
    default: return false;
    }
}

// ---------------------------------------------------------------- TMemoStrings

int TMemoStrings::Count() const {
    const TTextBuffer& b = FMemo.FBuffer;
    if (b.Length() == 0) return 0;
    const int n = b.LineCount();
    return b.LineStart(n - 1) == b.Length() ? n - 1 : n;
}

String TMemoStrings::Get(int index) const {
    if (index < 0 || index >= Count()) Error(index);
    const TTextBuffer& b = FMemo.FBuffer;
    return b.Substr(b.LineStart(index), b.LineLength(index));
}

String TMemoStrings::Text() const { return FMemo.Text(); }

void TMemoStrings::SetText(StringView text) { FMemo.SetText(NormalizeLines(text)); }

void TMemoStrings::Clear() { FMemo.SetText(String()); }

// Edits of single lines go through the memo's edit path (the caret ends
// after the edit, as with EM_REPLACESEL) and forget the user's undo record,
// whose positions they may have moved.
void TMemoStrings::Put(int index, const String& s) {
    if (index < 0 || index >= Count()) Error(index);
    const TTextBuffer& b = FMemo.FBuffer;
    FMemo.Edit(b.LineStart(index), b.LineEnd(index), NormalizeLines(s), TCustomMemo::TUndoMode::Forget);
}

void TMemoStrings::Insert(int index, const String& s) {
    const int count = Count();
    if (index < 0 || index > count) Error(index);
    const TTextBuffer& b = FMemo.FBuffer;
    String line = NormalizeLines(s);
    if (index < count) {
        const int at = b.LineStart(index);
        FMemo.Edit(at, at, line + u"\r\n", TCustomMemo::TUndoMode::Forget);
    } else if (b.Length() == 0 || b.LineStart(b.LineCount() - 1) == b.Length()) {
        FMemo.Edit(b.Length(), b.Length(), line + u"\r\n", TCustomMemo::TUndoMode::Forget);
    } else {
        // The last line has no break of its own: the new one follows a new
        // break and, like it, ends without one.
        FMemo.Edit(b.Length(), b.Length(), u"\r\n" + line, TCustomMemo::TUndoMode::Forget);
    }
}

void TMemoStrings::Delete(int index) {
    if (index < 0 || index >= Count()) Error(index);
    const TTextBuffer& b = FMemo.FBuffer;
    const int to = index + 1 < b.LineCount() ? b.LineStart(index + 1) : b.Length();
    FMemo.Edit(b.LineStart(index), to, StringView(), TCustomMemo::TUndoMode::Forget);
}

// At the peak the file's bytes and its decoded text are held, nothing more:
// the decoder writes the text, breaks already CR LF, into one string of its
// final size, and the bytes go before the text is indexed.
void TMemoStrings::LoadFromFile(const String& fileName) {
    TBusyCursor busy;
    String text;
    try {
        std::optional<std::vector<uint8_t>> bytes =
            ReadFileBytesUpTo(fileName, 3 * uint64_t{TTextBuffer::MaxLength} + 3);
        if (!bytes) CapacityExceeded();
        text = DecodeTextCRLF(*bytes);
    } catch (const std::bad_alloc&) {
        CapacityExceeded();
    }
    FMemo.AssignText(std::move(text));
    FMemo.Change();
}

void TMemoStrings::SetUpdateState(bool updating) {
    if (!FMemo.HandleAllocated()) return;
    SendMessageW(FMemo.Handle(), WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    if (!updating) InvalidateRect(FMemo.Handle(), nullptr, TRUE);
}
