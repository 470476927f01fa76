// Controls: the window procedure path, mouse and keyboard operations, parents
// and children, bounds and alignment, painting.
//
// Message path. Every window the library creates runs one static window
// procedure, which finds the window's control and calls its virtual
// WndProc inside a try block (an exception never returns into Win32: it goes
// to Application's error handling). WndProc maps the messages the library
// cares about to small named virtual handlers (WMPaint, WMKeyDown ...);
// a handler that wants the platform's handling calls DefaultHandler, which
// for a control around a native window class (EDIT, LISTBOX ...) calls the
// native procedure through CallWindowProc, and otherwise DefWindowProc.
// Subclasses override WndProc to see messages first, or a named handler to
// change one message, calling the inherited handler where they want the
// inherited behaviour.
//
// Re-entrancy: a handler may free or reload a control (an event handler run
// from inside it can do anything). Code after a call that fires events holds
// a TComponentGuard across it and returns at once when the control is gone;
// when it is still there, it re-checks the state the handler may have
// changed before touching members.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "vcl/core/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/Messages.h"

class TWinControl;
class TCustomForm;
class TAccessibleObject;
class TUiaElement;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : uint32_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};
using TShiftState = uint32_t;
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };

template <>
struct TEnumNames<TAlign> {
    static constexpr TIdentValue<TAlign> Values[] = {{u"alNone", TAlign::alNone},     {u"alTop", TAlign::alTop},
                                                     {u"alBottom", TAlign::alBottom}, {u"alLeft", TAlign::alLeft},
                                                     {u"alRight", TAlign::alRight},   {u"alClient", TAlign::alClient}};
};
template <>
struct TEnumNames<TBiDiMode> {
    static constexpr TIdentValue<TBiDiMode> Values[] = {
        {u"bdLeftToRight", TBiDiMode::bdLeftToRight},
        {u"bdRightToLeft", TBiDiMode::bdRightToLeft},
        {u"bdRightToLeftNoAlign", TBiDiMode::bdRightToLeftNoAlign},
        {u"bdRightToLeftReadingOnly", TBiDiMode::bdRightToLeftReadingOnly}};
};
enum class TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
                      imChinese, imSHanguel, imHanguel };
using TImeName = String;

// Shift and Ctrl from the current keyboard state; Alt from bit 29 of the key
// data (the context code).
TShiftState KeyDataToShiftState(LPARAM keyData);
// From the MK_ flags of a mouse message, plus Alt from the keyboard state.
TShiftState KeysToShiftState(WPARAM keys);

using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = TEvent<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, Char& Key)>;

// What CreateParams fills in and CreateWnd uses. WinClassName names the
// window class the library registers for the control; for a control around a
// native class, CreateSubClass(params, L"EDIT") makes that class a copy of
// the native one whose procedure is the library's (the native procedure is
// kept for DefaultHandler).
struct TCreateParams {
    String Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    HWND WndParent = nullptr;
    WNDCLASSEXW WindowClass{};
    String WinClassName;
    String NativeClassName; // empty for a window class of the library's own
};

class TControl : public TComponent {
    VCL_CLASS_INFO
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* parent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return RECT{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    virtual RECT ClientRect() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int v);
    void SetClientHeight(int v);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v);
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool v);
    TColor Color() const { return FColor; }
    virtual void SetColor(TColor v);
    TFont& Font() { return FFont; }
    void SetFont(const TFont& f) { FFont.Assign(f); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool v);
    const String& Hint() const { return FHint; }
    void SetHint(const String& v) { FHint = v; }
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    // A mode set on the control itself ends its following the parent's.
    virtual void SetBiDiMode(TBiDiMode v);
    // Set (the default): the control has its parent's mode, from the
    // moment it is given a parent and whenever the parent's changes.
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool v);
    // True when the control lays itself out from the right.
    virtual bool UseRightToLeftAlignment() const;
    bool UseRightToLeftReading() const;

    // Resolution. A control's positions, sizes and fonts are in the pixels of
    // CurrentPPI: 96 (the resolution of form resources and of sizes given
    // in code) until its form is scaled to its monitor's resolution. A
    // control given a parent of another resolution after loading is scaled
    // to the parent's, so sizes set before parenting are read as 96-dpi
    // sizes and sizes set afterwards as pixels.
    int CurrentPPI() const { return FCurrentPPI; }
    // Scales from CurrentPPI to `ppi` (a windowed control with its
    // children); nothing happens when they are equal, so nothing is scaled
    // twice.
    void ScaleForPPI(int ppi);
    // A size given at 96 pixels per inch, in the control's pixels.
    int ScaleFrom96(int value) const { return ScaleValue(value, FCurrentPPI); }

    POINT ClientToScreen(POINT p) const;
    POINT ScreenToClient(POINT p) const;
    virtual void Invalidate();
    virtual void Update();
    void Repaint();
    bool MouseCapture() const;
    void SetMouseCapture(bool v);

    // Delivers a message straight to WndProc, as SendMessage would.
    LRESULT Perform(UINT msg, WPARAM wp, LPARAM lp);
    virtual void WndProc(TMessage& message);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DefaultHandler(TMessage& message);
    // The platform's handling of mouse messages: for left presses
    // CM_CANCELMODE to the form's active control first (before a native
    // control takes the focus), then the default handling, then the
    // operations.
    virtual void WMLButtonDown(TMessage& m);
    virtual void WMLButtonDblClk(TMessage& m);
    virtual void WMLButtonUp(TMessage& m);
    virtual void WMRButtonDown(TMessage& m);
    virtual void WMRButtonUp(TMessage& m);
    virtual void WMMButtonDown(TMessage& m);
    virtual void WMMButtonUp(TMessage& m);
    virtual void WMMouseMove(TMessage& m);
    virtual void CMCancelMode(TMessage& m);
    // Tells the form that the left button went down on `sender`.
    void SendCancelMode(TControl* sender);
    virtual void FontChanged();
    virtual void BoundsUpdated() {}
    void Loaded() override;
    // Takes the parent's font while ParentFont is set.
    void ParentFontChanged();
    // Takes the parent's mode while ParentBiDiMode is set.
    void ParentBiDiModeChanged();
    // After the mode changed, by either way. A window already made keeps
    // the styles it was made with unless an override says otherwise.
    virtual void BiDiModeChanged() {}
    // Asks the parent to lay out its aligned children again.
    void RequestAlign();
    // Scales by M / D; CurrentPPI is already the new resolution. Overrides
    // scale what they add (a grid its row heights ...) and call the
    // inherited one.
    virtual void ChangeScale(int M, int D);
    // The part of ChangeScale that moves and sizes the control.
    virtual void ScaleBounds(int M, int D);
    // Takes `ppi` as the resolution the control's sizes are in, without
    // scaling anything (a form resource read at its design resolution).
    virtual void SetDesignPPI(int ppi);

    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = TAlign::alNone;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clWindow;
    TFont FFont;
    bool FParentFont = true;
    String FHint;
    TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;
    bool FParentBiDiMode = true;
    bool FClicked = false;
    int FCurrentPPI = kDefaultPixelsPerInch;

private:
    bool FTakingParentFont = false;
    void TakeBiDiMode(TBiDiMode v);
    // The right and middle buttons' handlers.
    void OtherButtonDown(TMessage& m, TMouseButton button);
    void OtherButtonUp(TMessage& m, TMouseButton button);
    // A parent sets and reads its children's parent link and font.
    friend class TWinControl;
};

// A control with a window of its own.
class TWinControl : public TControl {
    VCL_CLASS_INFO
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    // Creates the window (and its parent's first) when it does not exist.
    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded() { Handle(); }
    // Destroys the window and makes it again, keeping the control's state.
    void RecreateWnd();

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl* Controls(int index) const { return FControls.at(static_cast<size_t>(index)); }
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);

    // The position among the parent's windowed children in tab order; moving
    // one control moves the others up or down. Without a parent, the position
    // it will take when it gets one (-1: last).
    int TabOrder() const;
    void SetTabOrder(int v);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool v);
    const String& Caption() const { return FText; }
    void SetCaption(const String& v) { SetText(v); }
    // The name assistive tools give the control where its kind has no
    // label of its own to tell (a grid's table); empty: its caption, else
    // its Name (AccessibleNameOf).
    const String& AccessibleName() const { return FAccessibleName; }
    void SetAccessibleName(const String& v) { FAccessibleName = v; }
    virtual String Text() const;
    virtual void SetText(const String& v);

    bool Focused() const;
    bool CanFocus() const;
    virtual void SetFocus();
    void SetImeCompositionWindow(TFont& font, int x, int y);
    // The control a form makes active while this one has the focus: itself,
    // or, for a control that is part of another (a grid's cell editor), that
    // other control.
    virtual TWinControl* FocusOwner() { return this; }
    const TImeName& ImeName() const { return FImeName; }
    void SetImeName(const TImeName& v) { FImeName = v; }
    TImeMode ImeMode() const { return FImeMode; }
    void SetImeMode(TImeMode v) { FImeMode = v; }

    void SetBounds(int left, int top, int width, int height) override;
    RECT ClientRect() const override;
    void SetVisible(bool v) override;
    void SetEnabled(bool v) override;
    void SetColor(TColor v) override;
    void Invalidate() override;
    void Update() override;
    void WndProc(TMessage& message) override;

    // Lays out the children with an Align other than alNone.
    void Realign();

    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

    // The control whose window this is, or null.
    static TWinControl* FromHandle(HWND wnd);

    // The object assistive tools get for the client area (vcl/Accessible.h):
    // made by CreateAccessible on the first request and held until the
    // control goes, which disconnects it. Null for a control that leaves the
    // answer to its native class or the system's proxy.
    TAccessibleObject* AccessibleObject();
    // The UI Automation element of the window (vcl/UiaElement.h): made by
    // CreateUiaElement on the first request, held and disconnected like the
    // accessible object. Null for a control that leaves UI Automation to
    // the system's proxies.
    TUiaElement* UiaElement();

protected:
    virtual void CreateParams(TCreateParams& params);
    // Registers the class when needed and creates the window from the params.
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Called after the window exists, before children get theirs.
    virtual void CreateHandleDone() {}
    void CreateSubClass(TCreateParams& params, const wchar_t* nativeClass);
    // The accessible object of the control's kind (a new reference), or null.
    virtual TAccessibleObject* CreateAccessible() { return nullptr; }
    // The root UI Automation element of the control's kind (a new
    // reference), or null.
    virtual TUiaElement* CreateUiaElement() { return nullptr; }
    // Tells assistive tools that the control's value changed, once changes
    // have paused: a load or a typing run makes one event.
    void AccessibleValueChanged();

    void DefaultHandler(TMessage& message) override;
    // Key operations. Setting Key to 0 in KeyDown/KeyUp or Key to #0 in
    // KeyPress consumes the key: the default handling does not see it.
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    virtual void KeyPress(Char& Key);
    // Paints through PaintWindow between BeginPaint and EndPaint (or on the
    // DC that WM_PAINT carries in wParam).
    void PaintHandler(TMessage& message);
    // The default paints a native control: WM_PAINT with the DC in wParam to
    // the native procedure.
    virtual void PaintWindow(HDC dc);

    virtual void WMPaint(TMessage& m);
    virtual void WMEraseBkgnd(TMessage& m);
    virtual void WMSetFocus(TMessage& m);
    virtual void WMKillFocus(TMessage& m);
    virtual void WMCancelMode(TMessage& m);
    // A press on the non-client area (frame, caption, scroll bar): tells the
    // form first, then the default handling (which may start a modal loop).
    virtual void WMNCLButtonDown(TMessage& m);
    virtual void WMSetCursor(TMessage& m);
    virtual void WMKeyDown(TMessage& m);
    virtual void WMKeyUp(TMessage& m);
    virtual void WMSysKeyDown(TMessage& m);
    virtual void WMSysKeyUp(TMessage& m);
    virtual void WMChar(TMessage& m);
    virtual void WMSize(TMessage& m);
    virtual void WMMove(TMessage& m);
    virtual void WMGetDlgCode(TMessage& m);
    virtual void WMMouseWheel(TMessage& m);
    virtual void WMHScroll(TMessage& m);
    virtual void WMVScroll(TMessage& m);
    // OBJID_CLIENT: the accessible object, when the control has one;
    // UiaRootObjectId: the UI Automation element, when it has one;
    // OBJID_QUERYCLASSNAMEIDX: for a renamed native class, the index the
    // system's proxies know the native class by, so they serve the window
    // as that class.
    virtual void WMGetObject(TMessage& m);
    virtual void WMTimer(TMessage& m);
    void CMAccessibleAction(TMessage& m);
    // WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM and WM_CTLCOLOR*
    // from a child window: reflected to the child's control as CN_* unless a
    // subclass handles them itself.
    virtual void WMCommand(TMessage& m);
    virtual void WMNotify(TMessage& m);
    virtual void WMCtlColor(TMessage& m);
    virtual void WMOwnerDraw(TMessage& m);
    virtual void CNCommand(TMessage& m);
    virtual void CNNotify(TMessage& m);
    // CN_CTLCOLOR*: colours the native control from Color and Font.
    virtual void CNCtlColor(TMessage& m);

    void FontChanged() override;
    // Scales the control, then its children, then lays the aligned ones out
    // once.
    void ChangeScale(int M, int D) override;
    void SetDesignPPI(int ppi) override;
    // The children that follow the mode take the new one.
    void BiDiModeChanged() override;
    void BoundsUpdated() override;
    void Loaded() override;
    // Reads the window's position back after the system moved or sized it.
    void UpdateBoundsFromWindow();
    // The width and height that the frame, caption and borders of the
    // control's styles add to its client area at resolution `ppi`.
    SIZE FrameSize(int ppi) const;

    HWND FHandle = nullptr;
    WNDPROC FDefWndProc = nullptr;
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
    bool FTabStop = false;
    String FText;
    TImeName FImeName;
    TImeMode FImeMode = TImeMode::imDontCare;
    HBRUSH FBrush = nullptr;

    // The windowed children in tab order.
    std::vector<TWinControl*> FTabList;

private:
    bool FAligning = false;
    TAccessibleObject* FAccessible = nullptr;
    TUiaElement* FUiaElement = nullptr;
    String FAccessibleName;
    LRESULT FNativeClassIndex = 0;
    void CreateHandle();
    void DestroyHandle();
    void InsertTab(TWinControl* c);
    // Key handling shared by WM_KEYDOWN and WM_SYSKEYDOWN.
    void DoKeyDown(TMessage& m);
    friend LRESULT CALLBACK VclWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend class TCustomForm;
};

// A windowed control of the library's own that paints itself on its Canvas.
class TCustomControl : public TWinControl {
    VCL_CLASS_INFO
public:
    explicit TCustomControl(TComponent* AOwner);
    TCanvas& Canvas() { return FCanvas; }

protected:
    // Draws the control on Canvas; never changes the control's state.
    virtual void Paint() {}
    void PaintWindow(HDC dc) override;

private:
    TCanvas FCanvas;
};

// The form a control sits on (walking up its parents), or null.
TCustomForm* GetParentForm(const TControl* control);

// Reader of colours (clBtnFace or a number) for the property tables of the
// controls.
TColor ReadColor(TReader& r, const TValue& v);
