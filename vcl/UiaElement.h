// UI Automation elements: what UI Automation clients (screen readers,
// test tools) are handed for a control that draws itself.
//
// One root element per control answers for its window: the control makes it
// with CreateUiaElement on the first WM_GETOBJECT with UiaRootObjectId and
// holds one reference. The system's provider of the window (its host) adds
// the window's own properties (bounds, runtime id, process); the root adds
// the control's kind, name and patterns, and its parts (a grid's cells) are
// fragments below it, made on request, each holding a reference to the root.
// Pattern objects and text ranges are TUiaObjects: small COM objects holding
// a reference to their element.
//
// Lifetime. A client may hold any of these after the control is gone. The
// control's destructor disconnects its root; from then on every call on the
// root, on a part or on an object made from them answers
// UIA_E_ELEMENTNOTAVAILABLE and touches nothing of the control. A control in
// its destructor already counts as gone.
//
// Threading. Elements do not ask for COM threading (Wine deadlocks with it).
// Windows then calls them on the thread of their window; Wine calls them
// from other processes on a thread of its own. Either way the work runs on
// the element's own thread (the one that made it, the control's): a call
// arriving elsewhere is sent there (CM_UIACALL to a message-only window of
// that thread) and waits, at most kCallTimeoutMs, while the UI thread runs
// it between messages; the UI thread itself never waits for a client.
// No exception leaves a call: one becomes E_FAIL (E_OUTOFMEMORY for a
// failed allocation).
#pragma once

#include <new>
#include <type_traits>
#include <vector>

#include "vcl/ComObject.h"
#include "vcl/UiaCore.h"
#include "vcl/core/System.h"

class TWinControl;

class TUiaElement : public IRawElementProviderSimple,
                    public IRawElementProviderFragment,
                    public IRawElementProviderFragmentRoot {
public:
    // The root element answering for `control`'s window.
    explicit TUiaElement(TWinControl* control);
    // A part of the root's control; keeps the root alive.
    explicit TUiaElement(TUiaElement* root);
    TUiaElement(const TUiaElement&) = delete;
    TUiaElement& operator=(const TUiaElement&) = delete;

    // The control while it is alive and not being destroyed, else null.
    TWinControl* Control() const;
    bool Connected() const { return Control() != nullptr; }
    // The control's window, null without one.
    HWND Window() const;
    bool IsRoot() const { return FRoot == nullptr; }
    TUiaElement* Root() const { return FRoot ? FRoot : const_cast<TUiaElement*>(this); }
    // Called by the control as it goes (roots only).
    void Disconnect();

    // Raise an event on this element; nothing once disconnected. Callers
    // ask uia::ClientsAreListening first (UiaCore.h).
    void RaiseEvent(EVENTID id);
    void RaisePropertyChanged(PROPERTYID id, const VARIANT& oldValue, const VARIANT& newValue);

    // Runs `call` (returning an HRESULT) when the element is connected and
    // exists, and turns exceptions into failures; UIA_E_ELEMENTNOTAVAILABLE
    // otherwise.
    // Every COM method of an element or of its objects goes through here.
    // A call arriving on another thread is run on the element's thread.
    template <class F>
    HRESULT Guarded(F&& call) const noexcept {
        if (GetCurrentThreadId() != FThread) {
            struct TCall {
                const TUiaElement* Self;
                std::remove_reference_t<F>* Call;
            } c{this, &call};
            return CallOnOwnThread(
                [](void* context) noexcept {
                    auto* c = static_cast<TCall*>(context);
                    return c->Self->Guarded(*c->Call);
                },
                &c);
        }
        if (!Connected() || !Exists()) return UIA_E_ELEMENTNOTAVAILABLE;
        try {
            return call();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    // ---- IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // ---- IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* out) override;
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID id, IUnknown** out) override;
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID id, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override;
    // ---- IRawElementProviderFragment
    HRESULT STDMETHODCALLTYPE Navigate(NavigateDirection dir, IRawElementProviderFragment** out) override;
    HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override;
    HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override;
    HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override;
    HRESULT STDMETHODCALLTYPE SetFocus() override;
    HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override;
    // ---- IRawElementProviderFragmentRoot (answered by roots only)
    HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override;
    HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override;

protected:
    virtual ~TUiaElement();

    // ---- hooks; they run only while the element is connected.
    // Parts: false once what the part stands for is gone while its control
    // stays (a grid's cell after its row was removed); the part then answers
    // as a disconnected one does.
    virtual bool Exists() const { return true; }
    virtual CONTROLTYPEID ControlType() = 0;
    virtual String Name() { return String(); }
    // Roots: the control's Name; parts: none (empty).
    virtual String AutomationId();
    // Roots: the control's; parts: false.
    virtual bool IsKeyboardFocusable();
    virtual bool HasKeyboardFocus();
    // Any other property: true with `out` set, false for none (VT_EMPTY).
    virtual bool Property(PROPERTYID id, VARIANT& out) {
        (void)id;
        (void)out;
        return false;
    }
    // The object serving a pattern (a new reference), or null.
    virtual IUnknown* PatternObject(PATTERNID id) {
        (void)id;
        return nullptr;
    }
    // The element in that direction (a new reference), or null. Roots are
    // asked for their first and last child only: their parent and siblings
    // are the host's.
    virtual TUiaElement* NavigateTo(NavigateDirection dir) {
        (void)dir;
        return nullptr;
    }
    // Parts: what tells this part from the root's other parts (appended to
    // the window's runtime id). Roots have the host's.
    virtual std::vector<int> RuntimeIdPart() { return {}; }
    // Parts: the screen rectangle; false when off the window or unknown.
    // Roots have the host's.
    virtual bool Bounds(RECT& screen) {
        (void)screen;
        return false;
    }
    virtual void Focus() {}
    // Roots: the part at a screen point (a new reference), or null for the
    // root itself.
    virtual TUiaElement* ElementAt(POINT screen) {
        (void)screen;
        return nullptr;
    }
    // Roots: the part that has the focus (a new reference), or null.
    virtual TUiaElement* FocusedElement() { return nullptr; }

private:
    // How long a call from another thread waits for the element's thread.
    static constexpr UINT kCallTimeoutMs = 10000;
    HRESULT CallOnOwnThread(HRESULT (*call)(void* context) noexcept, void* context) const noexcept;

    LONG FRefCount = 1;
    TWinControl* FControl = nullptr; // roots: null once disconnected
    TUiaElement* FRoot = nullptr;    // parts: the root they hold
    // The element's thread and its message-only window for CM_UIACALL; set
    // when the element is made and never changed, so any thread reads them.
    DWORD FThread;
    HWND FCallWindow;
};

// A COM object handed out on behalf of an element (a pattern object, a text
// range): one interface, a reference to the element, and its methods run
// through Guarded so they stop answering when the element's control goes.
template <class Interface>
class TUiaObject : public TComObject<Interface> {
public:
    explicit TUiaObject(TUiaElement* element) : FElement(element) { FElement->AddRef(); }

    TUiaElement* Element() const { return FElement; }

protected:
    ~TUiaObject() override { FElement->Release(); }
    template <class F>
    HRESULT Guarded(F&& call) const noexcept {
        return FElement->Guarded(static_cast<F&&>(call));
    }

private:
    TUiaElement* FElement;
};

namespace uia {

// A safe array of VT_UNKNOWN holding `elements` (the array takes their
// references; null elements are skipped). Null for none.
SAFEARRAY* UnknownArray(const std::vector<IUnknown*>& elements);
// A safe array of doubles: left, top, width, height of each rectangle.
SAFEARRAY* RectangleArray(const std::vector<RECT>& rectangles);
// A VT_BSTR variant of a text (VT_EMPTY when the copy fails).
void SetText(VARIANT& out, const String& text);
void SetBool(VARIANT& out, bool value);
void SetInt(VARIANT& out, int value);

} // namespace uia
