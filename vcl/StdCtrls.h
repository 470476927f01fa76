// Edit controls: the single-line edit around the native EDIT class, and the
// multi-line memo with its Lines (vcl/Memo.h, a view of the library's own).
#pragma once

#include <windows.h>

#include "vcl/Controls.h"

enum class TBorderStyle { bsNone, bsSingle };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

template <>
struct TEnumNames<TBorderStyle> {
    static constexpr TIdentValue<TBorderStyle> Values[] = {{u"bsNone", TBorderStyle::bsNone},
                                                           {u"bsSingle", TBorderStyle::bsSingle}};
};
template <>
struct TEnumNames<TScrollStyle> {
    static constexpr TIdentValue<TScrollStyle> Values[] = {{u"ssNone", TScrollStyle::ssNone},
                                                           {u"ssHorizontal", TScrollStyle::ssHorizontal},
                                                           {u"ssVertical", TScrollStyle::ssVertical},
                                                           {u"ssBoth", TScrollStyle::ssBoth}};
};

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
    virtual bool Modified() const;
    virtual void SetModified(bool v);

    // Selection in UTF-16 code units from the start of the text.
    virtual int SelStart() const;
    void SetSelStart(int v);                    // collapses the selection there
    virtual int SelLength() const;
    void SetSelLength(int v);                   // from SelStart
    // EM_SETSEL: selects [selStart, selEnd); selStart -1 removes the selection.
    virtual void SetSel(int selStart, int selEnd);
    virtual String SelText() const;
    virtual void SetSelText(const String& v);   // replaces the selection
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

class TEdit : public TCustomEdit {
    VCL_CLASS_INFO
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

#include "vcl/Memo.h"

// A program that includes this header links this unit, whose class tables
// register TEdit and TMemo for form resources (a static library member that
// nothing calls would otherwise be left out, and the reader would not find
// the classes).
struct TStdCtrlsUnit {
    TStdCtrlsUnit();
};
static const TStdCtrlsUnit vclStdCtrlsUnit;
