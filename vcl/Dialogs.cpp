/*
 * Shows the system's message box and open-file dialog and turns their outcome into the library's
 * own values. A message request has its buttons and kind folded into one style word, and the
 * identifier the box returns is mapped back to a modal result. An open request gets the dialog
 * functions on first use, fills a system structure from the stored properties and takes the chosen
 * path back only on success. Both use the active form's window as owner if it already exists, and
 * both throw for what they cannot show.
 */
#include "vcl/Dialogs.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vcl/core/FormReader.h"
#include "vcl/Forms.h"

namespace {

// Bits outside the seven buttons are dropped first; what remains must equal one of the six sets
// the system box offers. An empty set or mbYes | mbCancel matches none and throws.
UINT ButtonStyle(TMsgDlgButtons b) {
    b &= mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore;
    if (b == mbOK) return MB_OK;
    if (b == (mbOK | mbCancel)) return MB_OKCANCEL;
    if (b == (mbYes | mbNo)) return MB_YESNO;
    if (b == (mbYes | mbNo | mbCancel)) return MB_YESNOCANCEL;
    if (b == (mbRetry | mbCancel)) return MB_RETRYCANCEL;
    if (b == (mbAbort | mbRetry | mbIgnore)) return MB_ABORTRETRYIGNORE;
    throw Exception(u"MessageDlg: this set of buttons cannot be shown");
}

// The default also covers 0, which MessageBoxW returns when it fails.
int ModalResult(int id) {
    switch (id) {
    case IDOK: return mrOk;
    case IDCANCEL: return mrCancel;
    case IDABORT: return mrAbort;
    case IDRETRY: return mrRetry;
    case IDIGNORE: return mrIgnore;
    case IDYES: return mrYes;
    case IDNO: return mrNo;
    default: return mrNone;
    }
}

} // namespace

// The buttons are checked first, so an unsupported set throws before anything is shown. For
// example, mtWarning with mbYes | mbNo gives MB_YESNO | MB_ICONWARNING.
int MessageDlg(const String& msg, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpCtx*/) {
    UINT style = ButtonStyle(buttons);
    String caption;
    switch (type) {
    case TMsgDlgType::mtWarning:
        caption = u"Warning";
        style |= MB_ICONWARNING;
        break;
    case TMsgDlgType::mtError:
        caption = u"Error";
        style |= MB_ICONERROR;
        break;
    case TMsgDlgType::mtInformation:
        caption = u"Information";
        style |= MB_ICONINFORMATION;
        break;
    case TMsgDlgType::mtConfirmation:
        caption = u"Confirmation";
        style |= MB_ICONQUESTION;
        break;
    case TMsgDlgType::mtCustom: caption = Application ? Application->Title() : String(); break;
    }
    TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr;
    // HandleAllocated is tested first because Handle() would create a missing window.
    HWND owner = active && active->HandleAllocated() ? active->Handle() : nullptr;
    // With no owner to disable, MB_TASKMODAL blocks the thread's top-level windows instead.
    if (!owner) style |= MB_TASKMODAL;
    // The system centres its box on the screen, owned or not (checked under
    // Wine as well), so nothing moves it.
    return ModalResult(MessageBoxW(owner, WStr(msg), WStr(caption), style));
}

// ---------------------------------------------------------------- TOpenDialog

namespace {

// The file name buffer: room for the longest path the system takes.
constexpr size_t kFileNameBuffer = 32768;

// The common dialog library, loaded when a dialog is first shown rather
// than with the program: it brings the shell and printing libraries with it,
// a noticeable part of a start-up that shows no dialog. Loaded by its full
// system path, never from the program's folder.
struct CommonDialogs {
    BOOL(WINAPI* GetOpenFileName)(OPENFILENAMEW*) = nullptr;
    DWORD(WINAPI* ExtendedError)() = nullptr;
};

// A missing export stays null through the casts, so the caller can test for it. Nothing checks
// that F matches the export's real signature.
template <typename F>
F Proc(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// The static is filled once, and a failure is kept too: later calls throw again without another
// try. The module is never freed, since the kept pointers lead into it.
const CommonDialogs& LoadCommonDialogs() {
    static const CommonDialogs dialogs = [] {
        CommonDialogs d;
        wchar_t dir[MAX_PATH];
        const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
        // 0 means failure, and a value of MAX_PATH or more is the size needed, not a length
        // written.
        if (n == 0 || n >= MAX_PATH) return d;
        const std::wstring path = std::wstring(dir, n) + L"\\comdlg32.dll";
        if (HMODULE module = LoadLibraryW(path.c_str())) {
            d.GetOpenFileName = Proc<decltype(d.GetOpenFileName)>(module, "GetOpenFileNameW");
            d.ExtendedError = Proc<decltype(d.ExtendedError)>(module, "CommDlgExtendedError");
        }
        return d;
    }();
    if (!dialogs.GetOpenFileName || !dialogs.ExtendedError)
        throw EOSError(u"Cannot show the open dialog: the common dialog library (comdlg32.dll) is not available");
    return dialogs;
}

} // namespace

bool TOpenDialog::Execute() {
    const CommonDialogs& dialogs = LoadCommonDialogs();
    std::vector<wchar_t> file(kFileNameBuffer, L'\0');
    // At most 32767 characters are copied, so the last element stays a terminator.
    std::copy_n(FFileName.begin(), std::min(FFileName.size(), kFileNameBuffer - 1), file.begin());
    // "a|b|c|d" becomes "a\0b\0c\0d\0\0".
    String filter = FFilter;
    for (Char& c : filter)
        if (c == u'|') c = u'\0';
    filter.append(2, u'\0');

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr;
    if (!active && Application) active = Application->MainForm();
    ofn.hwndOwner = active && active->HandleAllocated() ? active->Handle() : nullptr;
    // Tests FFilter because filter is never empty once the two nulls are added.
    ofn.lpstrFilter = FFilter.empty() ? nullptr : WStr(filter);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = FInitialDir.empty() ? nullptr : WStr(FInitialDir);
    ofn.lpstrTitle = FTitle.empty() ? nullptr : WStr(FTitle);
    ofn.lpstrDefExt = FDefaultExt.empty() ? nullptr : WStr(FDefaultExt);
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    if (dialogs.GetOpenFileName(&ofn)) {
        FFileName = FromW(file.data());
        return true;
    }
    // A false return means either cancel or failure; the extended error is 0 for a cancel, which
    // leaves FFileName as it was.
    if (DWORD error = dialogs.ExtendedError())
        throw Exception(u"Cannot show the open dialog (error " + IntToStr(error) + u")");
    return false;
}

const TClassInfo TOpenDialog::StaticClass{
    u"TOpenDialog",
    &TComponent::StaticClass,
    {
        {u"FileName", Prop<&TOpenDialog::SetFileName>},
        {u"Filter", Prop<&TOpenDialog::SetFilter>},
        {u"DefaultExt", Prop<&TOpenDialog::SetDefaultExt>},
        {u"InitialDir", Prop<&TOpenDialog::SetInitialDir>},
        {u"Title", Prop<&TOpenDialog::SetTitle>},
    },
    VclFactory<TOpenDialog>};

TDialogsUnit::TDialogsUnit() = default;
