/*
 * Drives the native EDIT control by window messages while a window exists, and imitates it in
 * fields while there is none. CreateHandleDone moves the stored state into a new window and
 * DestroyWnd takes selection and modified flag back, so both must handle the same state. Setting
 * the whole text raises a counter that mutes the control's EN_CHANGE, then reports the change
 * once; edits made inside the window are reported through CNCommand. The class tables map property
 * names from form data to the setters, and memo lines are joined into one text first.
 */
#include "vcl/StdCtrls.h"

#include "vcl/core/FormReader.h"

namespace {

// Counts nested writes of the whole text, so that the native control's
// change notices during them are not reported a second time.
struct SettingText {
    int& Depth;
    explicit SettingText(int& d) : Depth(d) { ++Depth; }
    ~SettingText() { --Depth; }
};
} // namespace

// ---------------------------------------------------------------- tables

const TClassInfo TCustomEdit::StaticClass{
    u"TCustomEdit",
    &TWinControl::StaticClass,
    {
        {u"Text", Prop<&TCustomEdit::SetText>},
        {u"ReadOnly", Prop<&TCustomEdit::SetReadOnly>},
        {u"MaxLength", Prop<&TCustomEdit::SetMaxLength>},
        {u"AutoSelect", Prop<&TCustomEdit::SetAutoSelect>},
        {u"BorderStyle", Prop<&TCustomEdit::SetBorderStyle>},
        {u"OnChange", Prop<&TCustomEdit::OnChange>},
    }};

// Only the tables of TEdit and TMemo pass a factory; the TCustom classes supply properties for
// them to inherit.
const TClassInfo TEdit::StaticClass{u"TEdit", &TCustomEdit::StaticClass, {}, VclFactory<TEdit>};

const TClassInfo TMemoStrings::StaticClass{
    u"TMemoStrings",
    &TStrings::StaticClass,
    {
        // The lines go in as one text, set once, not as one edit per line as
        // the inherited entry would add them.
        {u"Strings",
         [](TPersistent& o, const TValue& v, TReader& r) {
             // Each string gets its own line break, the last one too: "a" and "b" become
             // "a\r\nb\r\n". An empty list sets an empty text.
             String text;
             for (const String& s : r.Strings(v)) text += s + u"\r\n";
             static_cast<TMemoStrings&>(o).SetText(text);
         }},
    }};

const TClassInfo TCustomMemo::StaticClass{
    u"TCustomMemo",
    &TCustomEdit::StaticClass,
    {
        {u"Lines", nullptr, [](TPersistent& o) -> TPersistent* { return &static_cast<TCustomMemo&>(o).Lines(); }},
        {u"WordWrap", Prop<&TCustomMemo::SetWordWrap>},
        {u"ScrollBars", Prop<&TCustomMemo::SetScrollBars>},
        {u"WantReturns", Prop<&TCustomMemo::SetWantReturns>},
        {u"WantTabs", Prop<&TCustomMemo::SetWantTabs>},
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
    // A new window takes read-only from its style, so CreateHandleDone has no message to send for
    // it.
    if (FReadOnly) p.Style |= ES_READONLY;
    if (FBorderStyle == TBorderStyle::bsSingle) p.ExStyle |= WS_EX_CLIENTEDGE;
}

// The order matters: the selection can only be placed in text that is already there, and the
// modified flag goes last because setting the text resets it.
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
        // Read before the inherited call, after which there is no window left to ask.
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
    // An equal text leaves selection and modified flag untouched and fires no event.
    if (v == TCustomEdit::Text()) return;
    FText = v;
    if (FHandle) {
        SettingText guard(FSettingText);
        SendMessageW(FHandle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(WStr(v)));
        SendMessageW(FHandle, EM_SETMODIFY, FALSE, 0);
    } else {
        // A new text starts with the caret at 0 and unmodified, as it would in a window.
        FSelStart = FSelLength = 0;
        FModified = false;
    }
    // The guard has ended by now, so edits that an OnChange handler makes through the control are
    // reported again.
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
    // A non-negative key state means the left button is up. Multi-line edits keep their caret.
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
    // Text already longer than the new limit is not cut; the limit holds for further input.
    if (FHandle) SendMessageW(FHandle, EM_LIMITTEXT, static_cast<WPARAM>(v), 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
    if (v == FBorderStyle) return;
    FBorderStyle = v;
    RecreateWnd();
}

bool TCustomEdit::Modified() const {
    // Typing changes only the control's flag; FModified catches up in DestroyWnd.
    return FHandle ? SendMessageW(FHandle, EM_GETMODIFY, 0, 0) != 0 : FModified;
}

void TCustomEdit::SetModified(bool v) {
    FModified = v;
    if (FHandle) SendMessageW(FHandle, EM_SETMODIFY, v ? TRUE : FALSE, 0);
}

int TCustomEdit::SelStart() const {
    if (!FHandle) return FSelStart;
    // Both ends come back through pointers because the message's return value packs them into 16
    // bits each, too few for long texts.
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
    // A start of -1 drops the selection and leaves the caret at its old end.
    if (selStart < 0) {
        FSelStart = std::min(FSelStart + FSelLength, len);
        FSelLength = 0;
        return;
    }
    // With 5 characters, (2, -1) selects 2 to 5, (4, 1) is turned round to start 1 and length 3,
    // and (9, 12) gives an empty selection at 5.
    if (selEnd < 0 || selEnd > len) selEnd = len;
    selStart = std::min(selStart, len);
    if (selEnd < selStart) std::swap(selStart, selEnd);
    FSelStart = selStart;
    FSelLength = selEnd - selStart;
}

String TCustomEdit::SelText() const {
    String t = TCustomEdit::Text();
    size_t start = static_cast<size_t>(std::max(0, SelStart()));
    // substr throws for a start past the end, hence the test; an excessive length it clips itself.
    if (start >= t.size()) return String();
    return t.substr(start, static_cast<size_t>(std::max(0, SelLength())));
}

// Through the control the change is reported by its EN_CHANGE.
void TCustomEdit::SetSelText(const String& v) {
    if (FHandle) {
        SendMessageW(FHandle, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(WStr(v)));
        return;
    }
    // For "hello" with start 1 and length 3, inserting "XY" gives "hXYo" and puts the caret at 3,
    // behind the new text.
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

// Kept out of line on purpose: an inline body would give including programs no symbol that pulls
// in this unit.
TStdCtrlsUnit::TStdCtrlsUnit() = default;
