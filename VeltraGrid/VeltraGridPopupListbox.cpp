#include "VeltraGrid/VeltraGridPopupListbox.h"

#include "VeltraGrid/VeltraGridInplaceEdit.h"

const TClassInfo TVeltraGridPopupListbox::StaticClass{u"TVeltraGridPopupListbox", &TCustomListBox::StaticClass};

namespace {
constexpr int kSearchPauseMs = 2000;
constexpr size_t kMaxSearchText = 32;

// Every character that prints takes part in the search, in whatever script:
// not the C0 and C1 control codes nor DEL. A character outside the basic
// plane arrives as two surrogate halves, both of which belong to the text.
bool IsSearchCharacter(Char c) {
    constexpr Char kFirstPrintable = 0x20, kDelete = 0x7F, kLastC1 = 0x9F;
    return c >= kFirstPrintable && !(c >= kDelete && c <= kLastC1);
}
} // namespace

uint32_t (*TVeltraGridPopupListbox::Clock)() = [] { return static_cast<uint32_t>(GetTickCount()); };

TVeltraGridPopupListbox::TVeltraGridPopupListbox(TComponent* AOwner) : TCustomListBox(AOwner) {}

TVeltraGridInplaceEdit* TVeltraGridPopupListbox::Editor() const {
    return dynamic_cast<TVeltraGridInplaceEdit*>(Owner());
}

// A plain one-pixel border instead of the list's sunken edge; a topmost
// tool window that saves what it covers.
void TVeltraGridPopupListbox::CreateParams(TCreateParams& params) {
    TCustomListBox::CreateParams(params);
    params.Style |= WS_BORDER;
    params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
    // Then the right-to-left styles, as every control of the library gets them.
    if (UseRightToLeftReading()) params.ExStyle |= WS_EX_RTLREADING;
    if (UseRightToLeftAlignment()) params.ExStyle |= WS_EX_LEFTSCROLLBAR;
    params.WindowClass.style = CS_SAVEBITS;
}

// Made top-level, placed in screen coordinates; the native list is told it
// has the focus, so it draws its selection as focused while the keyboard
// focus stays in the editor. Believing it has the focus, its own press
// handling never calls SetFocus: a click in the list leaves the focus (and
// so the list) with the editor.
void TVeltraGridPopupListbox::CreateWnd() {
    TCustomListBox::CreateWnd();
    ::SetParent(FHandle, nullptr);
    CallWindowProcW(FDefWndProc, FHandle, WM_SETFOCUS, 0, 0);
}

void TVeltraGridPopupListbox::BiDiModeChanged() {
    TCustomListBox::BiDiModeChanged();
    if (HandleAllocated()) RecreateWnd();
}

void TVeltraGridPopupListbox::KeyPress(Char& Key) {
    if (Key == u'\b' || Key == u'\x1B') {
        FSearchText.clear();
    } else if (IsSearchCharacter(Key)) {
        const int32_t now = static_cast<int32_t>(Clock());
        if (static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(FLastKeyTime)) > kSearchPauseMs)
            FSearchText.clear();
        FLastKeyTime = now;
        if (FSearchText.size() < kMaxSearchText) FSearchText += Key;
        // From the first item, letter case ignored; no match keeps the selection.
        SendMessageW(Handle(), LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(WStr(FSearchText)));
        Key = 0;
    }
    TCustomListBox::KeyPress(Key);
}

void TVeltraGridPopupListbox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TComponentGuard alive(this);
    TCustomListBox::MouseUp(Button, Shift, X, Y);
    if (!alive) return;
    if (TVeltraGridInplaceEdit* editor = Editor())
        editor->ClosePickList(X >= 0 && X < Width() && Y >= 0 && Y < Height());
}

// A click does not activate the list's top-level window, which would
// deactivate the form and take the focus from the editor.
void TVeltraGridPopupListbox::WndProc(TMessage& m) {
    if (m.Msg == WM_MOUSEACTIVATE) {
        m.Result = MA_NOACTIVATE;
        return;
    }
    TCustomListBox::WndProc(m);
}
