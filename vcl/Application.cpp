// The application object, the screen, the system locale and the message loop.
#include <windows.h>
#include <commctrl.h>
#include <imm.h>

#include "vcl/Forms.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TSysLocale SysLocale;

// ---------------------------------------------------------------- unit init

namespace {
int g_formsUnitUsers = 0;
}

TFormsUnitInit::TFormsUnitInit() {
    if (g_formsUnitUsers++ > 0) return;
    SysLocale.FarEast = GetSystemMetrics(SM_DBCSENABLED) != 0;
    SysLocale.MiddleEast = GetSystemMetrics(SM_MIDEASTENABLED) != 0;
    SysLocale.DefaultLCID = GetUserDefaultLCID();
    Application = new TApplication(nullptr);
    Screen = new TScreen(nullptr);
}

// Forms still owned by the application go with it, windows and all, while
// Application and Screen still answer their messages.
TFormsUnitInit::~TFormsUnitInit() {
    if (--g_formsUnitUsers > 0) return;
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
}

// ---------------------------------------------------------------- TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
    FDefaultKbLayout = GetKeyboardLayout(0);
    wchar_t name[256] = {};
    UINT n = ImmGetDescriptionW(FDefaultKbLayout, name, 255);
    if (n > 0 && n < 256) FDefaultIme = FromW(name, n);
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TCustomForm* TScreen::ActiveForm() const {
    return dynamic_cast<TCustomForm*>(TWinControl::FromHandle(GetActiveWindow()));
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {
    // The default title: the program file's name without its extension.
    wchar_t path[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    String file = FromW(path, n);
    size_t slash = file.find_last_of(u"\\/");
    if (slash != String::npos) file.erase(0, slash + 1);
    size_t dot = file.find_last_of(u'.');
    if (dot != String::npos && dot > 0) file.erase(dot);
    FTitle = file;
}

// The forms go first, while the error handling their windows' messages may
// need is whole.
TApplication::~TApplication() {
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
    Destroying();
    FMainForm = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    GetLocaleFormatSettings();
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent == FMainForm) FMainForm = nullptr;
    TComponent::Notification(AComponent, Operation);
}

// Without a main form there is nothing to run. The forms still owned when
// the loop ends are released here, while the program is whole, rather than
// among the static objects at exit.
void TApplication::Run() {
    if (!FMainForm) return;
    Guard([&] { FMainForm->Show(); });
    MSG m;
    while (!FTerminated) {
        BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            FTerminated = true;
            break;
        }
        ProcessMessage(m);
    }
    while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
}

void TApplication::ProcessMessages() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            FTerminated = true;
            break;
        }
        ProcessMessage(m);
    }
}

void TApplication::ProcessMessage(MSG& m) {
    Guard([&] {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    });
}

void TApplication::Terminate() {
    if (FTerminated) return;
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::HandleException(const std::exception& e) {
    try {
        if (OnException) {
            OnException(this, e);
            return;
        }
        ShowException(e);
    } catch (const std::exception& inner) {
        // The handler itself failed: show that, never let it loose.
        try {
            ShowException(inner);
        } catch (...) {
        }
    } catch (...) {
    }
}

void TApplication::ShowException(const std::exception& e) {
    String text;
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        text = ex->Message();
    else
        text = Utf8ToString(e.what());
    HWND owner = nullptr;
    if (FMainForm && FMainForm->HandleAllocated() && IsWindowVisible(FMainForm->Handle()))
        owner = FMainForm->Handle();
    else
        owner = GetActiveWindow();
    MessageBoxW(owner, WStr(text), WStr(FTitle), MB_ICONERROR | MB_OK | (owner ? 0 : MB_TASKMODAL));
}
