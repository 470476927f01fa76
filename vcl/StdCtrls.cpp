#include "vcl/StdCtrls.h"

#include "vcl/FormReader.h"

namespace {

// Counts nested writes of the whole text, so that the native control's
// change notices during them are not reported a second time.
struct SettingText {
    int& Depth;
    explicit SettingText(int& d) : Depth(d) { ++Depth; }
    ~SettingText() { --Depth; }
};

TCustomEdit& E(TPersistent& o) { return static_cast<TCustomEdit&>(o); }
TCustomMemo& M(TPersistent& o) { return static_cast<TCustomMemo&>(o); }

struct LineSpan {
    size_t Start, End, Next; // text, without and with its line break
};

// The logical lines of a text; a break at the very end opens no line.
std::vector<LineSpan> SplitLines(const String& t) {
    std::vector<LineSpan> lines;
    size_t i = 0, n = t.size();
    while (i < n) {
        size_t end = i;
        while (end < n && t[end] != u'\r' && t[end] != u'\n') ++end;
        size_t next = end;
        if (next < n && t[next] == u'\r') ++next;
        if (next < n && t[next] == u'\n' && (next == end || t[end] == u'\r')) ++next;
        lines.push_back({i, end, next});
        i = next;
    }
    return lines;
}

bool EndsWithBreak(const String& t) { return !t.empty() && (t.back() == u'\n' || t.back() == u'\r'); }

// The edit control breaks lines only at CR LF and ends its text at a NUL:
// lone CR and LF become CR LF, NUL becomes U+FFFD (so that the rest of a file
// still shows). Copies only when something must change.
String PrepareMemoText(String text) {
    bool clean = true;
    for (size_t i = 0; i < text.size() && clean; ++i) {
        Char c = text[i];
        if (c == 0) clean = false;
        else if (c == u'\r') {
            if (i + 1 >= text.size() || text[i + 1] != u'\n') clean = false;
            else ++i;
        } else if (c == u'\n') clean = false;
    }
    if (clean) return text;
    String out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        Char c = text[i];
        if (c == 0) {
            out += u'\uFFFD';
        } else if (c == u'\r') {
            out += u"\r\n";
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            out += u"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- tables

const TClassInfo TCustomEdit::StaticClass{
    u"TCustomEdit",
    &TWinControl::StaticClass,
    {
        {u"Text", [](TPersistent& o, const TValue& v, TReader& r) { E(o).SetText(r.Str(v)); }},
        {u"ReadOnly", [](TPersistent& o, const TValue& v, TReader& r) { E(o).SetReadOnly(r.Boolean(v)); }},
        {u"MaxLength", [](TPersistent& o, const TValue& v, TReader& r) { E(o).SetMaxLength(r.Int32(v)); }},
        {u"AutoSelect", [](TPersistent& o, const TValue& v, TReader& r) { E(o).SetAutoSelect(r.Boolean(v)); }},
        {u"BorderStyle",
         [](TPersistent& o, const TValue& v, TReader& r) {
             E(o).SetBorderStyle(
                 r.Enum<TBorderStyle>(v, {{u"bsNone", TBorderStyle::bsNone}, {u"bsSingle", TBorderStyle::bsSingle}}));
         }},
        {u"OnChange", [](TPersistent& o, const TValue& v, TReader& r) { E(o).OnChange = r.Method<TNotifyEvent>(v); }},
    }};

const TClassInfo TEdit::StaticClass{u"TEdit", &TCustomEdit::StaticClass, {}, VclFactory<TEdit>};

const TClassInfo TMemoStrings::StaticClass{
    u"TMemoStrings",
    &TStrings::StaticClass,
    {
        {u"Strings",
         [](TPersistent& o, const TValue& v, TReader& r) {
             String text;
             for (const String& s : r.Strings(v)) text += s + u"\r\n";
             static_cast<TMemoStrings&>(o).SetText(text);
         }},
    }};

const TClassInfo TCustomMemo::StaticClass{
    u"TCustomMemo",
    &TCustomEdit::StaticClass,
    {
        {u"Lines", nullptr, [](TPersistent& o) -> TPersistent* { return &M(o).Lines(); }},
        {u"WordWrap", [](TPersistent& o, const TValue& v, TReader& r) { M(o).SetWordWrap(r.Boolean(v)); }},
        {u"ScrollBars",
         [](TPersistent& o, const TValue& v, TReader& r) {
             M(o).SetScrollBars(r.Enum<TScrollStyle>(v, {{u"ssNone", TScrollStyle::ssNone},
                                                         {u"ssHorizontal", TScrollStyle::ssHorizontal},
                                                         {u"ssVertical", TScrollStyle::ssVertical},
                                                         {u"ssBoth", TScrollStyle::ssBoth}}));
         }},
        {u"WantReturns", [](TPersistent& o, const TValue& v, TReader& r) { M(o).SetWantReturns(r.Boolean(v)); }},
        {u"WantTabs", [](TPersistent& o, const TValue& v, TReader& r) { M(o).SetWantTabs(r.Boolean(v)); }},
    }};

const TClassInfo TMemo::StaticClass{u"TMemo", &TCustomMemo::StaticClass, {}, VclFactory<TMemo>};

// ---------------------------------------------------------------- TCustomEdit

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
}

void TCustomEdit::CreateParams(TCreateParams& p) {
    TWinControl::CreateParams(p);
    CreateSubClass(p, L"EDIT");
    // The text goes in after the length limit is raised (CreateHandleDone):
    // the control would cut a long initial text at its default limit.
    p.Caption.clear();
    p.Style |= ES_AUTOHSCROLL | ES_LEFT;
    if (FReadOnly) p.Style |= ES_READONLY;
    if (FBorderStyle == TBorderStyle::bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateHandleDone() {
    TWinControl::CreateHandleDone();
    SendMessageW(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
    if (!FText.empty()) {
        SettingText guard(FSettingText);
        SendMessageW(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WStr(FText)));
    }
    SendMessageW(FHandle, EM_SETSEL, static_cast<WPARAM>(FSelStart), static_cast<LPARAM>(FSelStart + FSelLength));
    SendMessageW(FHandle, EM_SETMODIFY, FModified ? TRUE : FALSE, 0);
}

void TCustomEdit::DestroyWnd() {
    if (FHandle) {
        DWORD start = 0, end = 0;
        SendMessageW(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        FSelStart = static_cast<int>(start);
        FSelLength = static_cast<int>(end - start);
        FModified = SendMessageW(FHandle, EM_GETMODIFY, 0, 0) != 0;
    }
    TWinControl::DestroyWnd();
}

String TCustomEdit::Text() const { return TWinControl::Text(); }

// Compared with the text shown, not with Text() as a subclass may present
// it (a masked edit hands back its text without the mask's blanks).
void TCustomEdit::SetText(const String& v) {
    if (v == TCustomEdit::Text()) return;
    FText = v;
    if (FHandle) {
        SettingText guard(FSettingText);
        SendMessageW(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WStr(v)));
        SendMessageW(FHandle, EM_SETMODIFY, FALSE, 0);
    } else {
        FSelStart = FSelLength = 0;
        FModified = false;
    }
    Change();
}

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

void TCustomEdit::CNCommand(TMessage& m) {
    if (msg::NotifyCode(m.WParam) == EN_CHANGE && FSettingText == 0) {
        Change();
        m.Result = 0;
        return;
    }
    TWinControl::CNCommand(m);
}

// By keyboard the whole text is selected; a mouse press places the caret.
void TCustomEdit::WMSetFocus(TMessage& m) {
    TWinControl::WMSetFocus(m);
    if (FAutoSelect && FHandle && GetKeyState(VK_LBUTTON) >= 0 &&
        !(GetWindowLongPtrW(FHandle, GWL_STYLE) & ES_MULTILINE))
        SelectAll();
}

void TCustomEdit::SetReadOnly(bool v) {
    FReadOnly = v;
    if (FHandle) SendMessageW(FHandle, EM_SETREADONLY, v ? TRUE : FALSE, 0);
}

void TCustomEdit::SetMaxLength(int v) {
    if (v < 0) v = 0;
    FMaxLength = v;
    if (FHandle) SendMessageW(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(v), 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
    if (v == FBorderStyle) return;
    FBorderStyle = v;
    RecreateWnd();
}

bool TCustomEdit::Modified() const {
    return FHandle ? SendMessageW(FHandle, EM_GETMODIFY, 0, 0) != 0 : FModified;
}

void TCustomEdit::SetModified(bool v) {
    FModified = v;
    if (FHandle) SendMessageW(FHandle, EM_SETMODIFY, v ? TRUE : FALSE, 0);
}

int TCustomEdit::SelStart() const {
    if (!FHandle) return FSelStart;
    DWORD start = 0, end = 0;
    SendMessageW(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
}

int TCustomEdit::SelLength() const {
    if (!FHandle) return FSelLength;
    DWORD start = 0, end = 0;
    SendMessageW(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TCustomEdit::SetSelStart(int v) { SetSel(v, v); }
void TCustomEdit::SetSelLength(int v) {
    int start = SelStart();
    SetSel(start, start + v);
}

void TCustomEdit::SetSel(int selStart, int selEnd) {
    if (FHandle) {
        SendMessageW(FHandle, EM_SETSEL, static_cast<WPARAM>(selStart), static_cast<LPARAM>(selEnd));
        return;
    }
    int len = static_cast<int>(FText.size());
    if (selStart < 0) {
        FSelStart = std::min(FSelStart + FSelLength, len);
        FSelLength = 0;
        return;
    }
    if (selEnd < 0 || selEnd > len) selEnd = len;
    selStart = std::min(selStart, len);
    if (selEnd < selStart) std::swap(selStart, selEnd);
    FSelStart = selStart;
    FSelLength = selEnd - selStart;
}

String TCustomEdit::SelText() const {
    String t = TCustomEdit::Text();
    size_t start = static_cast<size_t>(std::max(0, SelStart()));
    if (start >= t.size()) return String();
    return t.substr(start, static_cast<size_t>(std::max(0, SelLength())));
}

// Through the control the change is reported by its EN_CHANGE.
void TCustomEdit::SetSelText(const String& v) {
    if (FHandle) {
        SendMessageW(FHandle, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(WStr(v)));
        return;
    }
    size_t start = std::min(static_cast<size_t>(FSelStart), FText.size());
    String next = FText;
    next.replace(start, static_cast<size_t>(FSelLength), v);
    if (next == FText) return;
    FText = std::move(next);
    FSelStart = static_cast<int>(start + v.size());
    FSelLength = 0;
    Change();
}

void TCustomEdit::SelectAll() { SetSel(0, -1); }

// ---------------------------------------------------------------- TCustomMemo

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
    FWidth = 185;
    FHeight = 89;
}

TCustomMemo::~TCustomMemo() { Destroying(); }

void TCustomMemo::CreateParams(TCreateParams& p) {
    TCustomEdit::CreateParams(p);
    p.Style |= ES_MULTILINE | ES_AUTOVSCROLL;
    if (FWantReturns) p.Style |= ES_WANTRETURN;
    if (FWordWrap)
        p.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    else
        p.Style |= ES_AUTOHSCROLL;
    if (FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth) p.Style |= WS_HSCROLL;
    if (FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth) p.Style |= WS_VSCROLL;
}

void TCustomMemo::SetWordWrap(bool v) {
    if (v == FWordWrap) return;
    FWordWrap = v;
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
    TCustomEdit::KeyPress(Key);
    if ((Key == u'\r' && !FWantReturns) || (Key == u'\t' && !FWantTabs)) Key = 0;
}

// The control's limit is raised first; it still may not take everything
// (memory), which shows as a shorter text afterwards.
void TCustomMemo::SetTextChecked(const String& v) {
    if (!FHandle) {
        SetText(v);
        return;
    }
    String old = TCustomEdit::Text();
    if (old == v) return;
    if (FMaxLength == 0) SendMessageW(FHandle, EM_LIMITTEXT, 0, 0);
    bool taken;
    {
        SettingText guard(FSettingText);
        taken = SendMessageW(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WStr(v))) != 0 &&
                static_cast<size_t>(SendMessageW(FHandle, WM_GETTEXTLENGTH, 0, 0)) == v.size();
        if (!taken) SendMessageW(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WStr(old)));
    }
    if (!taken) throw EOutOfResources(u"Text exceeds memo capacity");
    FText = v;
    SendMessageW(FHandle, EM_SETMODIFY, FALSE, 0);
    Change();
}

// ---------------------------------------------------------------- TMemoStrings

int TMemoStrings::Count() const { return static_cast<int>(SplitLines(FMemo.Text()).size()); }

String TMemoStrings::Get(int index) const {
    String t = FMemo.Text();
    auto lines = SplitLines(t);
    if (index < 0 || index >= static_cast<int>(lines.size())) Error(index);
    const LineSpan& l = lines[static_cast<size_t>(index)];
    return t.substr(l.Start, l.End - l.Start);
}

String TMemoStrings::Text() const { return FMemo.Text(); }

void TMemoStrings::SetText(StringView text) { FMemo.SetTextChecked(PrepareMemoText(String(text))); }

void TMemoStrings::Clear() { FMemo.SetTextChecked(String()); }

// Edits replace a range of the text: in the window through the selection
// (the user's undo buffer is left alone), before it in the stored text.
namespace {
void ReplaceRange(TCustomMemo& memo, String& stored, HWND wnd, size_t from, size_t to, const String& with) {
    if (wnd) {
        SendMessageW(wnd, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
        SendMessageW(wnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WStr(with)));
        return;
    }
    String next = stored;
    next.replace(from, to - from, with);
    memo.SetText(next);
}
} // namespace

void TMemoStrings::Put(int index, const String& s) {
    String t = FMemo.Text();
    auto lines = SplitLines(t);
    if (index < 0 || index >= static_cast<int>(lines.size())) Error(index);
    const LineSpan& l = lines[static_cast<size_t>(index)];
    ReplaceRange(FMemo, FMemo.FText, FMemo.FHandle, l.Start, l.End, PrepareMemoText(s));
}

void TMemoStrings::Insert(int index, const String& s) {
    String t = FMemo.Text();
    auto lines = SplitLines(t);
    if (index < 0 || index > static_cast<int>(lines.size())) Error(index);
    String line = PrepareMemoText(s);
    if (index < static_cast<int>(lines.size())) {
        size_t at = lines[static_cast<size_t>(index)].Start;
        ReplaceRange(FMemo, FMemo.FText, FMemo.FHandle, at, at, line + u"\r\n");
    } else if (t.empty() || EndsWithBreak(t)) {
        ReplaceRange(FMemo, FMemo.FText, FMemo.FHandle, t.size(), t.size(), line + u"\r\n");
    } else {
        // The last line has no break of its own: the new one follows a new
        // break and, like it, ends without one.
        ReplaceRange(FMemo, FMemo.FText, FMemo.FHandle, t.size(), t.size(), u"\r\n" + line);
    }
}

void TMemoStrings::Delete(int index) {
    String t = FMemo.Text();
    auto lines = SplitLines(t);
    if (index < 0 || index >= static_cast<int>(lines.size())) Error(index);
    const LineSpan& l = lines[static_cast<size_t>(index)];
    ReplaceRange(FMemo, FMemo.FText, FMemo.FHandle, l.Start, l.Next, String());
}

// Bytes and text are never held together with a third copy: the bytes go
// once decoded, and the decoded text only gives way to a normalised copy.
// A file is refused before it is read when even its densest encoding would
// decode to more than the limit (three UTF-8 bytes give at least one UTF-16
// unit; every other encoding gives more).
void TMemoStrings::LoadFromFile(const String& fileName) {
    auto tooLarge = [&] {
        throw EOutOfResources(u"Text exceeds memo capacity\n" + fileName + u" holds more than " +
                              IntToStr(static_cast<int64_t>(MaxLoadLength)) + u" characters.");
    };
    String text;
    {
        std::optional<std::vector<uint8_t>> bytes = ReadFileBytesUpTo(fileName, 3 * uint64_t{MaxLoadLength} + 3);
        if (!bytes) tooLarge();
        text = DecodeText(*bytes);
    }
    text = PrepareMemoText(std::move(text));
    if (text.size() > MaxLoadLength) tooLarge();
    try {
        FMemo.SetTextChecked(text);
    } catch (const EOutOfResources& e) {
        throw EOutOfResources(e.Message() + u"\nThe control did not take all of " + fileName + u".");
    }
}

void TMemoStrings::SetUpdateState(bool updating) {
    if (!FMemo.HandleAllocated()) return;
    SendMessageW(FMemo.Handle(), WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    if (!updating) InvalidateRect(FMemo.Handle(), nullptr, TRUE);
}

TStdCtrlsUnit::TStdCtrlsUnit() = default;
