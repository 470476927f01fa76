// Forms, the application object and the screen.
#pragma once

#include <windows.h>

#include <utility>

#include "vcl/Controls.h"

enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                       poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

template <>
struct TEnumNames<TPosition> {
    static constexpr TIdentValue<TPosition> Values[] = {{u"poDesigned", TPosition::poDesigned},
                                                        {u"poDefault", TPosition::poDefault},
                                                        {u"poDefaultPosOnly", TPosition::poDefaultPosOnly},
                                                        {u"poDefaultSizeOnly", TPosition::poDefaultSizeOnly},
                                                        {u"poScreenCenter", TPosition::poScreenCenter},
                                                        {u"poDesktopCenter", TPosition::poDesktopCenter},
                                                        {u"poMainFormCenter", TPosition::poMainFormCenter},
                                                        {u"poOwnerFormCenter", TPosition::poOwnerFormCenter}};
};

using TCloseEvent = TEvent<void(TObject* Sender, TCloseAction& Action)>;
using TShortCut = uint16_t; // virtual key | scCtrl / scShift / scAlt
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(WORD key, TShiftState shift);

// Something on a form that executes keyboard shortcuts (an action list, a
// menu). The form asks each one it owns, in creation order.
class IShortCutHandler {
public:
    virtual ~IShortCutHandler() = default;
    virtual bool IsShortCut(TShortCut shortCut) = 0;
};

// A top-level window read from its form resource. Left/Top/Width/Height are
// the outer bounds. The active control is the focused control, or for a
// control that belongs to another (a grid's cell editor) the control it
// belongs to (TWinControl::FocusOwner).
class TCustomForm : public TWinControl {
    VCL_CLASS_INFO
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    // Reads the form resource named after the class in capitals (RCDATA,
    // UTF-8 text) from the program, when there is one, then fires OnCreate.
    // Called by TApplication::CreateForm right after construction (a base
    // constructor cannot see the derived class's published tables).
    void InitializeForm();
    // Same, from the text of a resource (tests, forms built in code).
    void InitializeFormFromText(StringView text);

    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* c);
    // Called by controls when they receive the focus.
    void FocusChanged(TWinControl* focused);
    // Sends CM_CANCELMODE to the active control, naming `sender`.
    void SendCancelMode(TControl* sender);
    bool IsShortCut(WORD key, TShiftState shift);
    // Makes `c` the active control and gives it the focus when the form is
    // showing; raises "Cannot focus a disabled or invisible window" when it
    // cannot take it.
    void FocusControl(TWinControl* c);
    // Called when `c` leaves the form: the active control must not be it or
    // lie inside it.
    void DefocusControl(TWinControl* c);
    // Gives the focus to the next (or previous) control in tab order after
    // `current` that has TabStop and can take the focus, wrapping around.
    void SelectNext(TWinControl* current, bool forward);

    // Shows the window; the first time, a poScreenCenter form is centred on
    // the screen first.
    void Show();
    void SetVisible(bool v) override;
    // Asks OnClose what to do (caHide by default); closing the main form
    // ends the application's message loop.
    void Close();
    // Deletes the form once the message being handled is done.
    void Release();
    int ModalResult() const { return FModalResult; }
    // Set (the default): the form and its controls are scaled from the
    // resolution the resource was made at (its PixelsPerInch, 96 when it
    // names none) to the resolution of the monitor the form shows on, and
    // again whenever the window moves to a monitor of another resolution.
    bool Scaled() const { return FScaled; }
    void SetScaled(bool v) { FScaled = v; }
    // The resolution the resource's sizes are given at.
    void SetDesignPixelsPerInch(int v);

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TCloseEvent OnClose;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void WndProc(TMessage& message) override;
    virtual void DoCreate();
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Image lists the form owns take the new resolution first (toolbars size
    // their buttons from them), then the controls scale.
    void ChangeScale(int M, int D) override;
    // The client area scales; the frame and caption are the system's at the
    // new resolution. Left and Top are screen positions and stay.
    void ScaleBounds(int M, int D) override;

private:
    TPosition FPosition = TPosition::poDesigned;
    TWinControl* FActiveControl = nullptr;
    int FModalResult = 0;
    bool FCreated = false;
    bool FShownOnce = false;
    bool FScaled = true;
    // While the window takes the rectangle WM_DPICHANGED suggests.
    bool FTakingSuggestedRect = false;
    // Reads the resource, then scales to the system's resolution.
    void ReadForm(StringView text);
    // Takes `ppi` as the resolution of every size without scaling; before
    // the window exists the client area stays as it is.
    void TakePPIKeepingClient(int ppi);
    void WMClose(TMessage& m);
    void WMDpiChanged(TMessage& m);
    void WMGetDpiScaledSize(TMessage& m);
    void UpdateIcons();
    void WMActivate(TMessage& m);
    void ApplyPosition();
};

class TForm : public TCustomForm {
    VCL_CLASS_INFO
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The screen. Width and Height of the primary display, the IME and keyboard
// layout in force when the program started.
class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);
    int Width() const;
    int Height() const;
    const String& DefaultIme() const { return FDefaultIme; }
    HKL DefaultKbLayout() const { return FDefaultKbLayout; }
    TCustomForm* ActiveForm() const;

private:
    String FDefaultIme;
    HKL FDefaultKbLayout = nullptr;
};

struct TSysLocale {
    bool FarEast = false;
    bool MiddleEast = false;
    LCID DefaultLCID = 0;
};
extern TSysLocale SysLocale;

using TExceptionEvent = TEvent<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Reads the locale settings, initialises the common controls.
    void Initialize();
    template <class T>
    void CreateForm(T*& reference) {
        T* form = new T(this);
        reference = form;
        if (!FMainForm) FMainForm = form;
        form->InitializeForm();
    }
    // Shows the main form and processes messages until it is closed.
    void Run();
    // Processes the messages waiting in the queue, then returns.
    void ProcessMessages();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    TCustomForm* MainForm() const { return FMainForm; }
    const String& Title() const { return FTitle; }
    void SetTitle(const String& v) { FTitle = v; }

    // The application-wide error handling: OnException when assigned, else a
    // message box with the error's message. The program goes on.
    void HandleException(const std::exception& e);
    void ShowException(const std::exception& e);
    // Runs `f`, routing any exception to HandleException; used by the
    // window procedure and by the message loop.
    template <class F>
    void Guard(F&& f) noexcept {
        try {
            f();
        } catch (const std::exception& e) {
            HandleException(e);
        } catch (...) {
            HandleException(Exception(u"Unknown error"));
        }
    }

    TExceptionEvent OnException;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TCustomForm* FMainForm = nullptr;
    bool FTerminated = false;
    String FTitle;
    void ProcessMessage(MSG& m);
};

extern TApplication* Application;
extern TScreen* Screen;

// How every window procedure of the library runs its work: through
// Application->Guard, so that no exception unwinds into Win32 and each one
// reaches the error box. Only while the program ends, when no application
// is left to report to, is an error dropped.
template <class F>
void GuardWindowMessage(F&& f) noexcept {
    if (Application) {
        Application->Guard(std::forward<F>(f));
        return;
    }
    try {
        f();
    } catch (...) {
    }
}

// Makes Application, Screen and SysLocale before the static objects of any
// unit that includes this header, and releases them after the last of them.
struct TFormsUnitInit {
    TFormsUnitInit();
    ~TFormsUnitInit();
    TFormsUnitInit(const TFormsUnitInit&) = delete;
    TFormsUnitInit& operator=(const TFormsUnitInit&) = delete;
};
static const TFormsUnitInit vclFormsUnitInit;
