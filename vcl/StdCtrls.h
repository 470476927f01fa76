// Edit controls: the single-line edit around the native EDIT class and the
// multi-line memo with its Lines.
#pragma once

#include <windows.h>

#include "vcl/Controls.h"

enum class TBorderStyle { bsNone, bsSingle };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// An edit control around the native "EDIT" class.
//
// Change contract: Change() runs
//  - when the program sets the text as a whole (SetText) and the new text
//    differs from the one shown, exactly once per such call (whatever the
//    native control notifies while the text is being set is not reported a
//    second time);
//  - when the native control reports EN_CHANGE (typing, pasting,
//    EM_REPLACESEL), which reaches the control as CN_COMMAND when its parent
//    reflects WM_COMMAND. A parent that handles WM_COMMAND itself without
//    reflecting it (a grid committing its editor's text) keeps those changes
//    from the control.
// Without a window the text, selection and flags are stored and applied
// when the window is made; RecreateWnd keeps them.
class TCustomEdit : public TWinControl {
    VCL_CLASS_INFO
public:
    explicit TCustomEdit(TComponent* AOwner);

    String Text() const override;
    void SetText(const String& v) override;

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);                   // EM_SETREADONLY
    // 0: no limit beyond the control's maximum.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int v);                   // EM_LIMITTEXT
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v);        // remakes the window
    // Selects the whole text when the control gets the focus by keyboard
    // (not when a mouse press gives it the focus).
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool v) { FAutoSelect = v; }
    // The user changed the text since it was last set as a whole.
    bool Modified() const;
    void SetModified(bool v);

    // Selection in UTF-16 code units from the start of the text.
    int SelStart() const;
    void SetSelStart(int v);                    // collapses the selection there
    int SelLength() const;
    void SetSelLength(int v);                   // from SelStart
    // EM_SETSEL: selects [selStart, selEnd); selStart -1 removes the selection.
    void SetSel(int selStart, int selEnd);
    String SelText() const;
    void SetSelText(const String& v);           // replaces the selection
    void SelectAll();
    void ClearSelection() { SetSelText(String()); }
    void Clear() { SetText(String()); }

    TNotifyEvent OnChange;

protected:
    // Fires OnChange; overrides call the inherited Change where they want
    // the event.
    virtual void Change();

    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void DestroyWnd() override;
    void CNCommand(TMessage& m) override;
    void WMSetFocus(TMessage& m) override;

    bool FReadOnly = false;
    int FMaxLength = 0;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FAutoSelect = true;
    // Kept while there is no window (and across RecreateWnd).
    int FSelStart = 0, FSelLength = 0;
    bool FModified = false;
    // Set while the whole text is written to the window: the native
    // control's own change notices are not reported then (the writer
    // reports the change once).
    int FSettingText = 0;
};

class TCustomMemo;

// The Lines of a memo: its logical lines, separated by CR LF in the text
// (never the display rows the control wraps them into). A text ending in a
// line break has no empty last line: "a\r\nb\r\n" and "a\r\nb" both hold
// two lines; Text() is the memo's text as it stands. The lines live in the
// window when it exists and in the memo's stored text before.
class TMemoStrings : public TStrings {
    VCL_CLASS_INFO
public:
    explicit TMemoStrings(TCustomMemo& memo) : FMemo(memo) {}

    int Count() const override;
    String Get(int index) const override;
    void Put(int index, const String& s) override;
    void Insert(int index, const String& s) override;
    void Delete(int index) override;
    void Clear() override;
    String Text() const override;
    // Line breaks (CR LF, LF or CR) are stored as CR LF.
    void SetText(StringView text) override;
    // Replaces the whole text in one piece. On failure the memo's text stays
    // as it was and the error names the file: EFOpenError when it cannot be
    // read (see ReadFileBytes), EOutOfResources "Text exceeds memo capacity",
    // the file and the limit on a second line, when its text is longer than MaxLoadLength or the control does not
    // take all of it. NUL characters in the file are shown as U+FFFD (the
    // edit control would end the text at the first one).
    void LoadFromFile(const String& fileName) override;

    // The most characters (after line breaks become CR LF) a file may give.
    // The edit control lays its whole text out again on every load. Under
    // Wine that takes seconds per million characters of ordinary lines, and
    // a wrapped line costs the square of its length (30,000 characters take
    // 10 s, so 50 MB on one line would never finish). 16 Mi characters keep
    // ordinary 10 MB files loadable; a file that cannot fit is refused before
    // it is read, so a huge one neither stalls the program nor fills memory
    // with copies of its text.
    static constexpr size_t MaxLoadLength = size_t{16} << 20;

protected:
    void SetUpdateState(bool updating) override;

private:
    TCustomMemo& FMemo;
};

// A multi-line edit. WordWrap (default true) wraps long lines at the
// control's width; without it the control scrolls horizontally.
class TCustomMemo : public TCustomEdit {
    VCL_CLASS_INFO
public:
    explicit TCustomMemo(TComponent* AOwner);
    ~TCustomMemo() override;

    TStrings& Lines() { return FLines; }
    void SetLines(const TStrings& v) { FLines.Assign(v); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle v);
    // Return inserts a line break (true) or is left to the form.
    bool WantReturns() const { return FWantReturns; }
    void SetWantReturns(bool v) { FWantReturns = v; }
    // Tab inserts a tab (true) or moves the focus (false).
    bool WantTabs() const { return FWantTabs; }
    void SetWantTabs(bool v) { FWantTabs = v; }

    // Sets the whole text as one WM_SETTEXT. Raises EOutOfResources "Text
    // exceeds memo capacity" when the control did not take all of it, with
    // the previous text put back. Fires Change like SetText.
    void SetTextChecked(const String& v);

protected:
    void CreateParams(TCreateParams& params) override;
    void WMGetDlgCode(TMessage& m) override;
    void KeyPress(Char& Key) override;

private:
    TMemoStrings FLines{*this};
    bool FWordWrap = true;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
    bool FWantReturns = true;
    bool FWantTabs = false;
    friend class TMemoStrings;
};

class TMemo : public TCustomMemo {
    VCL_CLASS_INFO
public:
    explicit TMemo(TComponent* AOwner) : TCustomMemo(AOwner) {}
};

class TEdit : public TCustomEdit {
    VCL_CLASS_INFO
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// A program that includes this header links this unit, whose class tables
// register TEdit and TMemo for form resources (a static library member that
// nothing calls would otherwise be left out, and the reader would not find
// the classes).
struct TStdCtrlsUnit {
    TStdCtrlsUnit();
};
static const TStdCtrlsUnit vclStdCtrlsUnit;
