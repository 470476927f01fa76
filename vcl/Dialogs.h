// The modal message box and the open dialog.
#pragma once

#include <cstdint>

#include "vcl/core/Classes.h"
#include "vcl/core/System.h"

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// A set of buttons: combine with |.
using TMsgDlgButtons = uint32_t;
constexpr TMsgDlgButtons mbYes = 1u << 0;
constexpr TMsgDlgButtons mbNo = 1u << 1;
constexpr TMsgDlgButtons mbOK = 1u << 2;
constexpr TMsgDlgButtons mbCancel = 1u << 3;
constexpr TMsgDlgButtons mbAbort = 1u << 4;
constexpr TMsgDlgButtons mbRetry = 1u << 5;
constexpr TMsgDlgButtons mbIgnore = 1u << 6;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// Shows `msg` in the system's message box, centred on the screen, owned by
// the active form (task-modal when there is none), with the caption of its
// type ("Warning", "Error", "Information", "Confirmation"; the application
// title for mtCustom) and its symbol. The buttons must be one of the sets the
// system box offers: OK; OK, Cancel; Yes, No; Yes, No, Cancel; Retry,
// Cancel; Abort, Retry, Ignore — any other set raises Exception. Returns the
// modal result of the button chosen; Escape and the close box give mrCancel
// when Cancel is offered (and mrOk for OK alone). `helpCtx` is accepted for
// the callers' sake; there is no help.
int MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpCtx);

// The system's open dialog, choosing one file. Options are the system's
// defaults for a single selection (read-only box hidden, resizable,
// explorer style); no filter, default extension, initial folder or title
// unless set.
class TOpenDialog : public TComponent {
    VCL_CLASS_INFO
public:
    explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

    // Shows the dialog, modal to the active form, seeded with FileName.
    // True when the user confirmed a file (FileName then holds it with its
    // path); false when cancelled (FileName unchanged). A failure of the
    // dialog itself raises Exception "Cannot show the open dialog (error %s)".
    bool Execute();

    const String& FileName() const { return FFileName; }
    void SetFileName(const String& value) { FFileName = value; }
    // Pairs of description and pattern, all separated by "|":
    // "Text files (*.txt)|*.txt|All files|*.*".
    const String& Filter() const { return FFilter; }
    void SetFilter(const String& value) { FFilter = value; }
    // Without a dot; added to a typed name that has no extension.
    const String& DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const String& value) { FDefaultExt = value; }
    const String& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const String& value) { FInitialDir = value; }
    // Empty: the system's title.
    const String& Title() const { return FTitle; }
    void SetTitle(const String& value) { FTitle = value; }

private:
    String FFileName;
    String FFilter;
    String FDefaultExt;
    String FInitialDir;
    String FTitle;
};

// A program that includes this header links this unit, whose class table
// registers TOpenDialog for form resources (see TStdCtrlsUnit).
struct TDialogsUnit {
    TDialogsUnit();
};
static const TDialogsUnit vclDialogsUnit;
