// The masked edit: an edit control whose text follows an edit mask.
#pragma once

#include <windows.h>

#include "vcl/core/MaskUtils.h"
#include "vcl/StdCtrls.h"

// An edit with an EditMask (syntax in vcl/core/MaskUtils.h). With a mask:
//  - the window shows the display text (EditText): literals in place, the
//    blank character in unfilled positions; Text() is the value, unfilled
//    positions as spaces and literals kept or dropped as the mask says;
//  - typed characters go through the mask (overwrite, literals skipped,
//    rejected ones beep); Backspace and Delete blank positions; Left, Right,
//    Home and End move between editable positions; paste, cut and any text
//    set from outside (SetText, WM_SETTEXT) are fitted to the mask;
//  - the control's own KeyPress (OnKeyPress) runs before the mask sees a
//    character, and a character it turns into #0 reaches nothing.
// Without a mask it is a plain TCustomEdit.
class TCustomMaskEdit : public TCustomEdit {
    VCL_CLASS_INFO
public:
    explicit TCustomMaskEdit(TComponent* AOwner);

    const String& EditMask() const { return FEditMask; }
    // The current value is kept and fitted to the new mask (an entry that
    // was empty under the old mask stays empty).
    void SetEditMask(const String& v);
    bool IsMasked() const { return !FMask.IsEmpty(); }
    const TEditMask& Mask() const { return FMask; }

    String Text() const override;
    void SetText(const String& v) override;
    // The text as the window shows it.
    String EditText() const { return TCustomEdit::Text(); }
    void SetEditText(const String& v);

protected:
    // Whether the text may change at all; a subclass can refuse edits.
    virtual bool EditCanModify() { return true; }

    void WndProc(TMessage& m) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;

private:
    String FEditMask;
    TEditMask FMask;
    // Set while the control writes its own masked text into the window, so
    // that the WM_SETTEXT it sends is not fitted again.
    int FWritingMask = 0;

    bool CanModify() { return !ReadOnly() && EditCanModify(); }
    TMaskState State() const;
    // Shows the state; the native control reports the text change (EN_CHANGE)
    // as for typing.
    void ApplyState(const TMaskState& s);
    void ApplyResult(const TMaskEditResult& r);
    void WriteWindowText(const String& text);
    void PasteFromClipboard();
    void CutToClipboard();
};

class TMaskEdit : public TCustomMaskEdit {
    VCL_CLASS_INFO
public:
    explicit TMaskEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {}
};
