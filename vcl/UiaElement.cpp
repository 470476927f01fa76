// TUiaElement: the three element interfaces over the hooks of the element
// kinds, with the connection checked first on every call.
#include "vcl/UiaElement.h"

#include <oleauto.h>

#include "vcl/Controls.h"
#include "vcl/Messages.h"
#include "vcl/core/SysUtils.h"

namespace {

constexpr wchar_t kCallWindowClass[] = L"TUiaCallWindow";

LRESULT CALLBACK UiaCallWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == CM_UIACALL) return msg::UiaCallFunction(wParam)(msg::UiaCallContext(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
}

// The calling thread's window for calls sent from other threads, made the
// first time the thread makes an element; it lives as long as the thread.
HWND ThreadCallWindow() {
    thread_local HWND window = nullptr;
    if (window) return window;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    if (!GetClassInfoW(instance, kCallWindowClass, &wc)) {
        wc.lpfnWndProc = UiaCallWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kCallWindowClass;
        RegisterClassW(&wc);
    }
    window = CreateWindowExW(0, kCallWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (!window) throw EOutOfResources(u"Cannot create the UI Automation call window");
    return window;
}

template <class T>
HRESULT Null(T** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return S_OK;
}

} // namespace

// ---------------------------------------------------------------- life

TUiaElement::TUiaElement(TWinControl* control)
    : FControl(control), FThread(GetCurrentThreadId()), FCallWindow(ThreadCallWindow()) {}

TUiaElement::TUiaElement(TUiaElement* root) : FRoot(root), FThread(root->FThread), FCallWindow(root->FCallWindow) {
    FRoot->AddRef();
}

HRESULT TUiaElement::CallOnOwnThread(HRESULT (*call)(void* context) noexcept, void* context) const noexcept {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(FCallWindow, CM_UIACALL, msg::PackUiaCallFunction(call), msg::PackUiaCallContext(context),
                             SMTO_NORMAL | SMTO_ABORTIFHUNG, kCallTimeoutMs, &result))
        return GetLastError() == ERROR_TIMEOUT ? UIA_E_TIMEOUT : UIA_E_ELEMENTNOTAVAILABLE;
    return static_cast<HRESULT>(result);
}

TUiaElement::~TUiaElement() {
    if (FRoot) FRoot->Release();
}

TWinControl* TUiaElement::Control() const {
    TWinControl* c = Root()->FControl;
    return c && !c->IsDestroying() ? c : nullptr;
}

HWND TUiaElement::Window() const {
    TWinControl* c = Control();
    return c && c->HandleAllocated() ? c->Handle() : nullptr;
}

void TUiaElement::Disconnect() {
    FControl = nullptr;
    // The system then drops what it holds of the element; clients holding
    // it directly get UIA_E_ELEMENTNOTAVAILABLE from here on.
    uia::DisconnectProvider(static_cast<IRawElementProviderSimple*>(this));
}

void TUiaElement::RaiseEvent(EVENTID id) {
    if (Connected() && Exists()) uia::RaiseAutomationEvent(static_cast<IRawElementProviderSimple*>(this), id);
}

void TUiaElement::RaisePropertyChanged(PROPERTYID id, const VARIANT& oldValue, const VARIANT& newValue) {
    if (Connected() && Exists())
        uia::RaisePropertyChangedEvent(static_cast<IRawElementProviderSimple*>(this), id, oldValue, newValue);
}

// ---------------------------------------------------------------- IUnknown

HRESULT TUiaElement::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IRawElementProviderSimple))
        *out = static_cast<IRawElementProviderSimple*>(this);
    else if (IsEqualIID(iid, IID_IRawElementProviderFragment))
        *out = static_cast<IRawElementProviderFragment*>(this);
    else if (IsEqualIID(iid, IID_IRawElementProviderFragmentRoot) && IsRoot())
        *out = static_cast<IRawElementProviderFragmentRoot*>(this);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG TUiaElement::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&FRefCount)); }

ULONG TUiaElement::Release() {
    const LONG n = InterlockedDecrement(&FRefCount);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

// ---------------------------------------------------------------- IRawElementProviderSimple

HRESULT TUiaElement::get_ProviderOptions(ProviderOptions* out) {
    if (!out) return E_POINTER;
    *out = ProviderOptions_ServerSideProvider;
    return S_OK;
}

HRESULT TUiaElement::GetPatternProvider(PATTERNID id, IUnknown** out) {
    if (const HRESULT hr = Null(out); hr != S_OK) return hr;
    return Guarded([&] {
        *out = PatternObject(id);
        return S_OK;
    });
}

String TUiaElement::AutomationId() { return IsRoot() ? Control()->Name() : String(); }

bool TUiaElement::IsKeyboardFocusable() { return IsRoot() && Control()->CanFocus(); }

// Asked of the window's thread: Wine calls providers from another process on
// a thread of its own, where GetFocus knows nothing of the window.
bool TUiaElement::HasKeyboardFocus() {
    HWND window = IsRoot() ? Window() : nullptr;
    if (!window) return false;
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus == window;
}

HRESULT TUiaElement::GetPropertyValue(PROPERTYID id, VARIANT* out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    return Guarded([&] {
        switch (id) {
        case UIA_ControlTypePropertyId: uia::SetInt(*out, ControlType()); break;
        case UIA_NamePropertyId: {
            const String name = Name();
            if (!name.empty()) uia::SetText(*out, name);
            break;
        }
        case UIA_AutomationIdPropertyId: {
            const String automationId = AutomationId();
            if (!automationId.empty()) uia::SetText(*out, automationId);
            break;
        }
        case UIA_IsKeyboardFocusablePropertyId: uia::SetBool(*out, IsKeyboardFocusable()); break;
        case UIA_HasKeyboardFocusPropertyId: uia::SetBool(*out, HasKeyboardFocus()); break;
        case UIA_IsEnabledPropertyId: uia::SetBool(*out, Control()->Enabled()); break;
        default:
            if (!Property(id, *out)) VariantClear(out);
        }
        return S_OK;
    });
}

HRESULT TUiaElement::get_HostRawElementProvider(IRawElementProviderSimple** out) {
    if (const HRESULT hr = Null(out); hr != S_OK) return hr;
    if (!IsRoot()) return S_OK;
    return Guarded([&] {
        HWND window = Window();
        return window ? uia::HostProviderFromHwnd(window, out) : S_OK;
    });
}

// ---------------------------------------------------------------- IRawElementProviderFragment

HRESULT TUiaElement::Navigate(NavigateDirection dir, IRawElementProviderFragment** out) {
    if (const HRESULT hr = Null(out); hr != S_OK) return hr;
    return Guarded([&] {
        if (IsRoot() && dir != NavigateDirection_FirstChild && dir != NavigateDirection_LastChild) return S_OK;
        if (TUiaElement* e = NavigateTo(dir)) *out = static_cast<IRawElementProviderFragment*>(e);
        return S_OK;
    });
}

HRESULT TUiaElement::GetRuntimeId(SAFEARRAY** out) {
    if (const HRESULT hr = Null(out); hr != S_OK) return hr;
    if (IsRoot()) return S_OK;
    return Guarded([&] {
        std::vector<int> id{UiaAppendRuntimeId};
        for (int part : RuntimeIdPart()) id.push_back(part);
        SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(id.size()));
        if (!array) return E_OUTOFMEMORY;
        for (LONG i = 0; i < static_cast<LONG>(id.size()); ++i) SafeArrayPutElement(array, &i, &id[i]);
        *out = array;
        return S_OK;
    });
}

HRESULT TUiaElement::get_BoundingRectangle(UiaRect* out) {
    if (!out) return E_POINTER;
    *out = UiaRect{};
    if (IsRoot()) return S_OK;
    return Guarded([&] {
        RECT r{};
        if (Bounds(r))
            *out = UiaRect{double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
        return S_OK;
    });
}

HRESULT TUiaElement::GetEmbeddedFragmentRoots(SAFEARRAY** out) { return Null(out); }

HRESULT TUiaElement::SetFocus() {
    return Guarded([&] {
        Focus();
        return S_OK;
    });
}

HRESULT TUiaElement::get_FragmentRoot(IRawElementProviderFragmentRoot** out) {
    if (const HRESULT hr = Null(out); hr != S_OK) return hr;
    return Guarded([&] {
        TUiaElement* root = Root();
        root->AddRef();
        *out = static_cast<IRawElementProviderFragmentRoot*>(root);
        return S_OK;
    });
}

// ---------------------------------------------------------------- IRawElementProviderFragmentRoot

HRESULT TUiaElement::ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) {
    if (const HRESULT hr = Null(out); hr != S_OK) return hr;
    return Guarded([&] {
        TUiaElement* e = ElementAt(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
        if (!e) {
            e = this;
            AddRef();
        }
        *out = static_cast<IRawElementProviderFragment*>(e);
        return S_OK;
    });
}

HRESULT TUiaElement::GetFocus(IRawElementProviderFragment** out) {
    if (const HRESULT hr = Null(out); hr != S_OK) return hr;
    return Guarded([&] {
        if (TUiaElement* e = FocusedElement()) *out = static_cast<IRawElementProviderFragment*>(e);
        return S_OK;
    });
}

// ---------------------------------------------------------------- helpers

namespace uia {

SAFEARRAY* UnknownArray(const std::vector<IUnknown*>& elements) {
    LONG count = 0;
    for (IUnknown* e : elements) count += e != nullptr;
    SAFEARRAY* array = count ? SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(count)) : nullptr;
    LONG i = 0;
    for (IUnknown* e : elements) {
        if (!e) continue;
        // SafeArrayPutElement takes a reference of its own.
        if (array) SafeArrayPutElement(array, &i, e);
        e->Release();
        ++i;
    }
    return array;
}

SAFEARRAY* RectangleArray(const std::vector<RECT>& rectangles) {
    if (rectangles.empty()) return nullptr;
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(rectangles.size() * 4));
    if (!array) return nullptr;
    LONG i = 0;
    for (const RECT& r : rectangles) {
        double v[4] = {double(r.left), double(r.top), double(r.right - r.left), double(r.bottom - r.top)};
        for (double d : v) {
            SafeArrayPutElement(array, &i, &d);
            ++i;
        }
    }
    return array;
}

void SetText(VARIANT& out, const String& text) {
    VariantInit(&out);
    out.bstrVal = SysAllocStringLen(WStr(text), static_cast<UINT>(text.size()));
    if (out.bstrVal) out.vt = VT_BSTR;
}

void SetBool(VARIANT& out, bool value) {
    VariantInit(&out);
    out.vt = VT_BOOL;
    out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetInt(VARIANT& out, int value) {
    VariantInit(&out);
    out.vt = VT_I4;
    out.lVal = value;
}

} // namespace uia
