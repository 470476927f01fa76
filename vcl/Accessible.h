// Accessibility: the objects assistive tools (screen readers, magnifiers,
// test tools) are handed for a control, through WM_GETOBJECT.
//
// One object per control answers for its client area (the control's root
// object, made on the first request by the control's CreateAccessible and
// kept until the control goes). Parts that have children of their own (a
// grid's rows and cells) are objects too, made on request; each holds a
// reference to its root. Parts without children (an editor's button) are
// "simple children": child ids 1, 2 ... of the object that holds them.
//
// Lifetime. Objects are reference counted: a client may keep one after the
// control and its window are gone. The control's destructor disconnects its
// root; from then on every call on the root or on any part made from it
// answers CO_E_OBJNOTCONNECTED and touches nothing of the control. A control
// in its destructor already counts as gone (IsDestroying), so no call ever
// reaches a half-destroyed control.
//
// Threading. Calls of other processes arrive through COM on the UI thread
// while its message loop runs (the thread is a single-threaded apartment),
// the same thread the control lives on. Nothing here blocks: a default
// action is posted to the control's window and runs after the client's call
// has returned, so a handler that shows a modal box never holds the client.
//
// The control's UI Automation element (vcl/UiaElement.h) sits beside the
// root object: made, reference counted and disconnected the same way.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include "vcl/core/System.h"

class TWinControl;

class TAccessibleObject : public IAccessible {
public:
    // A root object answering for `control`'s client area.
    explicit TAccessibleObject(TWinControl* control);
    // A part of the root's control; keeps the root alive.
    explicit TAccessibleObject(TAccessibleObject* root);
    TAccessibleObject(const TAccessibleObject&) = delete;
    TAccessibleObject& operator=(const TAccessibleObject&) = delete;

    // The control while it is alive and not being destroyed, else null.
    TWinControl* Control() const;
    bool Connected() const { return Control() != nullptr; }
    // The control's window, null without one.
    HWND Window() const;
    // Called by the control as it goes (root objects only).
    void Disconnect();
    // Runs the default action of a simple child (or of the object itself,
    // CHILDID_SELF) on the UI thread; the control's window calls it when
    // the message that accDoDefaultAction posted arrives.
    virtual void RunDefaultAction(LONG child) { (void)child; }

    // ---- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ---- IDispatch: no type information; clients call IAccessible directly.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
    // ---- IAccessible: each checks the connection and the child id, then
    // asks the hooks below.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long dir, VARIANT start, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

protected:
    virtual ~TAccessibleObject();

    // ---- hooks. `child` is CHILDID_SELF or a simple child's id for which
    // IsChild holds; they run only while the object is connected.
    virtual LONG ChildCount() { return 0; }
    virtual bool IsChild(LONG child) { return child >= 1 && child <= ChildCount(); }
    // The object of a child that has one (a new reference), or null for a
    // simple child.
    virtual TAccessibleObject* ChildObject(LONG child) {
        (void)child;
        return nullptr;
    }
    // The parent object (a new reference). Root objects: the window's.
    virtual IDispatch* ParentObject();
    virtual String Name(LONG child) = 0;
    // False: the object has no value (get_accValue answers S_FALSE).
    virtual bool Value(LONG child, String& value) {
        (void)child;
        (void)value;
        return false;
    }
    virtual String Description(LONG child) {
        (void)child;
        return String();
    }
    virtual String KeyboardShortcut(LONG child) {
        (void)child;
        return String();
    }
    virtual LONG Role(LONG child) = 0;
    virtual LONG State(LONG child) = 0;
    // The screen rectangle; false when the object has none (no window).
    virtual bool Location(LONG child, RECT& screen) = 0;
    // Empty: no default action.
    virtual String DefaultAction(LONG child) {
        (void)child;
        return String();
    }
    // NAVDIR_*: what lies in that direction from `start` (self or a simple
    // child). The default walks the simple children: first and last from
    // self, next and previous between them.
    virtual HRESULT Navigate(LONG dir, LONG start, VARIANT* out);
    // The child at a screen point, self, or nothing (VT_EMPTY). The default
    // looks through the children's locations, then its own.
    virtual HRESULT HitTest(POINT screen, VARIANT* out);
    // The focused child or self (VT_EMPTY when neither has the focus).
    virtual HRESULT Focus(VARIANT* out);
    virtual HRESULT Selection(VARIANT* out);
    // accSelect with SELFLAG_* on self or a simple child. The default
    // selects nothing (DISP_E_MEMBERNOTFOUND).
    virtual HRESULT Select(LONG flags, LONG child) {
        (void)flags;
        (void)child;
        return DISP_E_MEMBERNOTFOUND;
    }

    // `child` as a VARIANT: its object when it has one, else its id.
    void ChildVariant(LONG child, VARIANT* out);
    // Posts the default action of `child` to the control's window.
    HRESULT PostDefaultAction(LONG child);
    TAccessibleObject* Root() const { return FRoot ? FRoot : const_cast<TAccessibleObject*>(this); }

private:
    LONG FRefCount = 1;
    TWinControl* FControl = nullptr;    // roots: null once disconnected
    TAccessibleObject* FRoot = nullptr; // parts: the root they hold
    // Checks the connection and reads a child id out of a VARIANT.
    HRESULT Resolve(const VARIANT& v, LONG& child);
    TAccessibleObject* PartOf(LONG child);
    template <class F>
    static HRESULT Forward(TAccessibleObject* part, F call);
};

// A BSTR copy of a text (null for an empty one); S_FALSE when empty.
HRESULT ReturnText(const String& text, BSTR* out);
// The index the system's proxies know a native window class by (for
// WM_GETOBJECT with OBJID_QUERYCLASSNAMEIDX), 0 for a class they do not.
LRESULT NativeClassIndex(const wchar_t* nativeClass);
// Screen rectangle of a rectangle in a window's client coordinates.
RECT ClientToScreenRect(HWND window, RECT r);
// What assistive tools call a control: its AccessibleName, else its
// caption, else its component Name.
String AccessibleNameOf(const TWinControl& control);
