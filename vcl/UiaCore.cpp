// The UI Automation core's functions, looked up in uiautomationcore.dll the
// first time one is called.
#include "vcl/UiaCore.h"

namespace {

using ReturnRawElementProviderFn = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);
using HostProviderFromHwndFn = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using ClientsAreListeningFn = BOOL(WINAPI*)();
using RaiseAutomationEventFn = HRESULT(WINAPI*)(IRawElementProviderSimple*, EVENTID);
using RaisePropertyChangedEventFn = HRESULT(WINAPI*)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT);
using RaiseStructureChangedEventFn = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int*, int);
using DisconnectProviderFn = HRESULT(WINAPI*)(IRawElementProviderSimple*);
using ReservedValueFn = HRESULT(WINAPI*)(IUnknown**);

// Function pointers into the system library, filled once by Core and constant afterwards. A null
// member means the function is not available, so every wrapper in uia tests its pointer before
// calling.
struct TCore {
    ReturnRawElementProviderFn ReturnRawElementProvider = nullptr;
    HostProviderFromHwndFn HostProviderFromHwnd = nullptr;
    ClientsAreListeningFn ClientsAreListening = nullptr;
    RaiseAutomationEventFn RaiseAutomationEvent = nullptr;
    RaisePropertyChangedEventFn RaisePropertyChangedEvent = nullptr;
    RaiseStructureChangedEventFn RaiseStructureChangedEvent = nullptr;
    DisconnectProviderFn DisconnectProvider = nullptr;
    ReservedValueFn ReservedNotSupportedValue = nullptr;
    ReservedValueFn ReservedMixedAttributeValue = nullptr;
};

// Wine names itself in ntdll. Of the functions used here, Wine 8 exports
// UiaRaiseStructureChangedEvent as a stub that aborts the process, and
// UiaRaiseAutomationEvent and UiaRaiseAutomationPropertyChangedEvent as
// stubs that only log ("fixme: ... stub"): none of them is called there.
bool RunningOnWine() {
    // GetModuleHandleW takes no reference on the module, so there is nothing to release.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// F is deduced from the member passed in, so the pointer gets that member's type with no check
// against the real export; name and member must match at each call.
template <class F>
void Resolve(HMODULE module, const char* name, F& fn) {
    // GetProcAddress answers null for a missing export, and fn then becomes null too.
    fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const TCore& Core() {
    // A function-local static: the lambda runs once, on the first call, and the language makes
    // concurrent first callers wait for it. A failed load is therefore remembered and not tried
    // again.
    static const TCore core = [] {
        TCore c;
        // The module is never freed, because the stored pointers must stay valid for as long as
        // the process uses them.
        HMODULE module = LoadLibraryW(L"uiautomationcore.dll");
        if (!module) return c;
        Resolve(module, "UiaReturnRawElementProvider", c.ReturnRawElementProvider);
        Resolve(module, "UiaHostProviderFromHwnd", c.HostProviderFromHwnd);
        Resolve(module, "UiaClientsAreListening", c.ClientsAreListening);
        // Under Wine these three stay null, so their wrappers still inform the observer and then
        // answer E_NOTIMPL.
        if (!RunningOnWine()) {
            Resolve(module, "UiaRaiseAutomationEvent", c.RaiseAutomationEvent);
            Resolve(module, "UiaRaiseAutomationPropertyChangedEvent", c.RaisePropertyChangedEvent);
            Resolve(module, "UiaRaiseStructureChangedEvent", c.RaiseStructureChangedEvent);
        }
        Resolve(module, "UiaDisconnectProvider", c.DisconnectProvider);
        Resolve(module, "UiaGetReservedNotSupportedValue", c.ReservedNotSupportedValue);
        Resolve(module, "UiaGetReservedMixedAttributeValue", c.ReservedMixedAttributeValue);
        return c;
    }();
    return core;
}

// Null while nobody observes. Setting another observer replaces the previous one.
uia::TEventObserver gObserver = nullptr;

void Observe(IRawElementProviderSimple* element, EVENTID id) {
    if (gObserver) gObserver(element, id);
}

} // namespace

namespace uia {

LRESULT ReturnRawElementProvider(HWND window, WPARAM wp, LPARAM lp, IRawElementProviderSimple* element) {
    const auto fn = Core().ReturnRawElementProvider;
    // 0 is also what a window procedure commonly answers when it has no object to offer for
    // WM_GETOBJECT.
    return fn ? fn(window, wp, lp, element) : 0;
}

HRESULT HostProviderFromHwnd(HWND window, IRawElementProviderSimple** out) {
    // Checked before the write below. The output is then cleared, so a caller finds null there
    // when the function is unavailable.
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto fn = Core().HostProviderFromHwnd;
    return fn ? fn(window, out) : E_NOTIMPL;
}

bool ClientsAreListening() {
    // Tested first, so with an observer set the answer is true without loading the library, and
    // callers that ask before raising go on to raise.
    if (gObserver) return true;
    const auto fn = Core().ClientsAreListening;
    return fn && fn();
}

HRESULT RaiseAutomationEvent(IRawElementProviderSimple* element, EVENTID id) {
    // The observer is called before the pointer is looked up, so it sees the event even where the
    // system cannot raise it and the result is E_NOTIMPL.
    Observe(element, id);
    const auto fn = Core().RaiseAutomationEvent;
    return fn ? fn(element, id) : E_NOTIMPL;
}

HRESULT RaisePropertyChangedEvent(IRawElementProviderSimple* element, PROPERTYID id, const VARIANT& oldValue,
                                  const VARIANT& newValue) {
    // The observer learns only that some property changed: the general event id is passed, not the
    // property id or the values.
    Observe(element, UIA_AutomationPropertyChangedEventId);
    const auto fn = Core().RaisePropertyChangedEvent;
    // The platform function takes both VARIANTs by value, which copies the structures but not the
    // strings or objects they refer to; the caller still owns and clears them.
    return fn ? fn(element, id, oldValue, newValue) : E_NOTIMPL;
}

HRESULT RaiseStructureChangedEvent(IRawElementProviderSimple* element, TStructureChange change, int* runtimeId,
                                   int runtimeIdLength) {
    Observe(element, UIA_StructureChangedEventId);
    const auto fn = Core().RaiseStructureChangedEvent;
    // The enumerator's number goes to the system as it is, for example 5 for ChildrenReordered, so
    // the values of TStructureChange must not be renumbered.
    return fn ? fn(element, static_cast<int>(change), runtimeId, runtimeIdLength) : E_NOTIMPL;
}

HRESULT DisconnectProvider(IRawElementProviderSimple* element) {
    const auto fn = Core().DisconnectProvider;
    // Groups as (fn && element) ? ... : ..., so a null element gives E_NOTIMPL as well and never
    // reaches the system. The observer is not told, as this is no event.
    return fn && element ? fn(element) : E_NOTIMPL;
}

HRESULT ReservedNotSupportedValue(IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // On success the caller receives a reference and must release it.
    const auto fn = Core().ReservedNotSupportedValue;
    return fn ? fn(out) : E_NOTIMPL;
}

HRESULT ReservedMixedAttributeValue(IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    const auto fn = Core().ReservedMixedAttributeValue;
    return fn ? fn(out) : E_NOTIMPL;
}

// Takes effect with the next event raised; null turns observing off and makes ClientsAreListening
// ask the system again.
void SetEventObserver(TEventObserver observer) { gObserver = observer; }

} // namespace uia
