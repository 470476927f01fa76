// TWinControl's side of accessibility: answering WM_GETOBJECT (MSAA and UI
// Automation), the debounced value-change event and posted default actions.
#include <windows.h>
#include <objbase.h>

#include "vcl/Accessible.h"
#include "vcl/Controls.h"
#include "vcl/UiaElement.h"

namespace {

// The pause after the last change of a value before the event goes out.
constexpr UINT kValueChangePauseMs = 100;

// Handing an object to another process marshals it through COM, which the
// UI thread joins (as a single-threaded apartment) the first time a client
// asks. It stays joined for the thread's life.
void JoinApartment() {
    thread_local bool joined = false;
    if (joined) return;
    joined = true;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

} // namespace

TAccessibleObject* TWinControl::AccessibleObject() {
    if (!FAccessible && !IsDestroying()) FAccessible = CreateAccessible();
    return FAccessible;
}

TUiaElement* TWinControl::UiaElement() {
    if (!FUiaElement && !IsDestroying()) FUiaElement = CreateUiaElement();
    return FUiaElement;
}

void TWinControl::AccessibleValueChanged() {
    if (FHandle) SetTimer(FHandle, TIMER_ACCESSIBLEVALUE, kValueChangePauseMs, nullptr);
}

void TWinControl::WMGetObject(TMessage& m) {
    const LONG id = msg::ObjectId(m.LParam);
    if (id == OBJID_QUERYCLASSNAMEIDX && FNativeClassIndex) {
        m.Result = FNativeClassIndex;
        return;
    }
    // UI Automation hands its element out itself, and calls it on this
    // thread (the element asks for no COM threading).
    if (id == UiaRootObjectId)
        if (TUiaElement* element = UiaElement()) {
            m.Result = uia::ReturnRawElementProvider(FHandle, m.WParam, m.LParam, element);
            return;
        }
    if (id == OBJID_CLIENT)
        if (TAccessibleObject* object = AccessibleObject()) {
            JoinApartment();
            m.Result = LresultFromObject(IID_IAccessible, m.WParam, object);
            return;
        }
    DefaultHandler(m);
}

void TWinControl::WMTimer(TMessage& m) {
    if (msg::TimerId(m.WParam) != TIMER_ACCESSIBLEVALUE) {
        DefaultHandler(m);
        return;
    }
    KillTimer(FHandle, TIMER_ACCESSIBLEVALUE);
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, FHandle, OBJID_CLIENT, CHILDID_SELF);
    m.Result = 0;
}

// The action may free the control: nothing follows it here.
void TWinControl::CMAccessibleAction(TMessage& m) {
    m.Result = 0;
    TAccessibleObject* object = FAccessible;
    if (!object || !object->Connected()) return;
    // Freeing the control releases its reference; this one keeps the object.
    object->AddRef();
    object->RunDefaultAction(msg::ChildId(m.WParam));
    object->Release();
}
