// TAccessibleObject: IAccessible over the hooks of the object kinds, with
// the connection checked first on every call.
#include "vcl/Accessible.h"

#include <algorithm>
#include <cwchar>

#include "vcl/Controls.h"
#include "vcl/Messages.h"

namespace {

// Writes only the tag and the number, with no clearing first, so `out` must not hold a string or
// an object at that point. The callers pass a VARIANT that SetEmpty has just prepared.
void SetChildId(VARIANT* out, LONG child) {
    out->vt = VT_I4;
    out->lVal = child;
}

// Sets the tag without VariantClear: an out parameter may arrive uninitialised, and clearing it
// could free whatever the garbage seems to point to.
void SetEmpty(VARIANT* out) { out->vt = VT_EMPTY; }

// The id used when a call is handed on to a child's own object: what was child 3 to its parent is
// CHILDID_SELF to the object itself.
VARIANT Self() {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = CHILDID_SELF;
    return v;
}

} // namespace

// `*out` is nulled before anything can fail, so the caller never sees a stale pointer. The copy is
// made by length, so a null character inside the text does not cut it short, and the caller owns
// the BSTR.
HRESULT ReturnText(const String& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (text.empty()) return S_FALSE;
    *out = SysAllocStringLen(WStr(text), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Case is ignored, so both "Edit" and "EDIT" give 65536 + 4 = 65540. The base keeps ListBox, whose
// index is 0, apart from the 0 that means an unknown class.
LRESULT NativeClassIndex(const wchar_t* nativeClass) {
    // The system's own numbering of the classes its proxies serve.
    constexpr LRESULT kBase = 65536;
    static const struct {
        const wchar_t* Name;
        LRESULT Index;
    } kClasses[] = {{L"ListBox", 0},
                    {L"Button", 2},
                    {L"Static", 3},
                    {L"Edit", 4},
                    {L"ComboBox", 5},
                    {L"ScrollBar", 10},
                    {L"msctls_statusbar32", 11},
                    {L"ToolbarWindow32", 12}};
    for (const auto& c : kClasses)
        if (_wcsicmp(c.Name, nativeClass) == 0) return kBase + c.Index;
    return 0;
}

// A RECT has the layout of two POINTs, so both corners are mapped in one call; the null target
// window stands for the screen. With the client origin at (100, 50), {10, 10, 30, 20} becomes
// {110, 60, 130, 70}.
RECT ClientToScreenRect(HWND window, RECT r) {
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    // A mirrored window maps the corners swapped.
    if (r.left > r.right) std::swap(r.left, r.right);
    return r;
}

String AccessibleNameOf(const TWinControl& control) {
    if (!control.AccessibleName().empty()) return control.AccessibleName();
    if (!control.Caption().empty()) return control.Caption();
    return control.Name();
}

// ---------------------------------------------------------------- life

TAccessibleObject::TAccessibleObject(TWinControl* control) : FControl(control) {}

// `root` must be a root object, not another part: Root() goes up one step only, and the FControl
// of a part stays null, so a part made from a part would always look disconnected.
TAccessibleObject::TAccessibleObject(TAccessibleObject* root) : FRoot(root) { FRoot->AddRef(); }

// A part gives back the reference its constructor took. This may be the last one, in which case
// the root is deleted here too.
TAccessibleObject::~TAccessibleObject() {
    if (FRoot) FRoot->Release();
}

// Always read through the root, so one Disconnect there cuts off every part at once. The result is
// not to be kept across calls, since the control may go in between.
TWinControl* TAccessibleObject::Control() const {
    TWinControl* c = Root()->FControl;
    return c && !c->IsDestroying() ? c : nullptr;
}

// HandleAllocated is asked first, so a mere query from a client reaches Handle only when there is
// a window. A control can therefore be connected and still give null here.
HWND TAccessibleObject::Window() const {
    TWinControl* c = Control();
    return c && c->HandleAllocated() ? c->Handle() : nullptr;
}

// Clears the pointer and leaves the reference count alone: clients may still hold the object, and
// it stays valid memory until their last Release.
void TAccessibleObject::Disconnect() { FControl = nullptr; }

// ---------------------------------------------------------------- IUnknown, IDispatch

HRESULT TAccessibleObject::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    // IAccessible derives from IDispatch, and that from IUnknown, so one pointer serves all three.
    // Asking for IUnknown thus gives the same address each time, as COM's identity rule demands.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IAccessible)) {
        *out = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG TAccessibleObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&FRefCount)); }

// The new count is kept in a local because the object may be deleted before the return, when
// FRefCount can no longer be read. The destructor is protected, so outside code has to end an
// object's life through here.
ULONG TAccessibleObject::Release() {
    const LONG n = InterlockedDecrement(&FRefCount);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

// A count of 0 is a successful answer meaning no type information, which agrees with the E_NOTIMPL
// of GetTypeInfo.
HRESULT TAccessibleObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TAccessibleObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT TAccessibleObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT TAccessibleObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

// ---------------------------------------------------------------- IAccessible

// A child with an object of its own answers for itself: calls naming it by
// its id on its parent go on to the object.
TAccessibleObject* TAccessibleObject::PartOf(LONG child) {
    // The result is a new reference, which Forward releases. Null for CHILDID_SELF is what ends
    // the forwarding: the child's object is called with Self() and so answers from its own hooks.
    return child == CHILDID_SELF ? nullptr : ChildObject(child);
}

// Uses up the caller's reference: `part` may be gone after this returns and must not be touched
// again. The result of the call is passed back unchanged.
template <class F>
HRESULT TAccessibleObject::Forward(TAccessibleObject* part, F call) {
    const HRESULT hr = call(part);
    part->Release();
    return hr;
}

// The gate for calls that carry a child id. The connection comes first because IsChild is a hook
// and may reach into the control. With the default IsChild and three children, ids 0 (self) to 3
// pass, while 4 and -1 give E_INVALIDARG. `child` may be used only after S_OK.
HRESULT TAccessibleObject::Resolve(const VARIANT& v, LONG& child) {
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    if (v.vt != VT_I4) return E_INVALIDARG;
    child = v.lVal;
    if (child != CHILDID_SELF && !IsChild(child)) return E_INVALIDARG;
    return S_OK;
}

// Asks the system for its object of the whole window, which is the parent of the client area this
// object answers for. Without a window the result is null, and get_accParent turns that into
// S_FALSE.
IDispatch* TAccessibleObject::ParentObject() {
    IDispatch* parent = nullptr;
    if (HWND h = Window())
        AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                   reinterpret_cast<void**>(&parent));
    return parent;
}

HRESULT TAccessibleObject::get_accParent(IDispatch** parent) {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    *parent = ParentObject();
    return *parent ? S_OK : S_FALSE;
}

HRESULT TAccessibleObject::get_accChildCount(long* count) {
    if (!count) return E_POINTER;
    *count = 0;
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    *count = ChildCount();
    return S_OK;
}

HRESULT TAccessibleObject::get_accChild(VARIANT v, IDispatch** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    // Handing out this object creates another holder, hence the AddRef. ChildObject below already
    // returns a new reference, so adding one there would leak the object.
    if (child == CHILDID_SELF) {
        AddRef();
        *out = this;
        return S_OK;
    }
    *out = ChildObject(child);
    // S_FALSE with a null pointer marks a simple child: the client goes on asking this object,
    // using the child's id.
    return *out ? S_OK : S_FALSE;
}

HRESULT TAccessibleObject::get_accName(VARIANT v, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->get_accName(Self(), out); });
    return ReturnText(Name(child), out);
}

HRESULT TAccessibleObject::get_accValue(VARIANT v, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->get_accValue(Self(), out); });
    String value;
    // Not passed through ReturnText, which would answer S_FALSE for an empty text and so make an
    // empty value look like no value.
    if (!Value(child, value)) return S_FALSE;
    // An empty value is still a value: an empty string, not none.
    *out = SysAllocStringLen(WStr(value), static_cast<UINT>(value.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT TAccessibleObject::get_accDescription(VARIANT v, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->get_accDescription(Self(), out); });
    return ReturnText(Description(child), out);
}

HRESULT TAccessibleObject::get_accRole(VARIANT v, VARIANT* out) {
    if (!out) return E_POINTER;
    // Emptied before Resolve, so that a client that clears the VARIANT after a failure finds
    // nothing to free.
    SetEmpty(out);
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->get_accRole(Self(), out); });
    // SetChildId serves here just as a way to store a number: a role travels as VT_I4, as a child
    // id does. get_accState does the same with the state bits.
    SetChildId(out, Role(child));
    return S_OK;
}

HRESULT TAccessibleObject::get_accState(VARIANT v, VARIANT* out) {
    if (!out) return E_POINTER;
    SetEmpty(out);
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->get_accState(Self(), out); });
    SetChildId(out, State(child));
    return S_OK;
}

HRESULT TAccessibleObject::get_accHelp(VARIANT v, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    LONG child;
    // The id is still checked, so a bad one gives an error and a good one S_FALSE, meaning there
    // is no help text.
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    return S_FALSE;
}

HRESULT TAccessibleObject::get_accHelpTopic(BSTR* file, VARIANT v, long* topic) {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    return S_FALSE;
}

HRESULT TAccessibleObject::get_accKeyboardShortcut(VARIANT v, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->get_accKeyboardShortcut(Self(), out); });
    return ReturnText(KeyboardShortcut(child), out);
}

HRESULT TAccessibleObject::get_accFocus(VARIANT* out) {
    if (!out) return E_POINTER;
    SetEmpty(out);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    // Focus may leave the VARIANT empty and still return S_OK, which tells the client that nothing
    // here has the focus.
    return Focus(out);
}

HRESULT TAccessibleObject::get_accSelection(VARIANT* out) {
    if (!out) return E_POINTER;
    SetEmpty(out);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    return Selection(out);
}

HRESULT TAccessibleObject::get_accDefaultAction(VARIANT v, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->get_accDefaultAction(Self(), out); });
    return ReturnText(DefaultAction(child), out);
}

HRESULT TAccessibleObject::accSelect(long flags, VARIANT v) {
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->accSelect(flags, Self()); });
    return Select(flags, child);
}

HRESULT TAccessibleObject::accLocation(long* left, long* top, long* width, long* height, VARIANT v) {
    // All four pointers are checked before any is written, so a call with one null pointer changes
    // nothing.
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->accLocation(left, top, width, height, Self()); });
    RECT r{};
    // The hook gives edges, while the client wants a corner and a size: {100, 50, 180, 75} is
    // returned as left 100, top 50, width 80, height 25.
    if (!Location(child, r)) return S_FALSE;
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
}

HRESULT TAccessibleObject::accNavigate(long dir, VARIANT v, VARIANT* out) {
    if (!out) return E_POINTER;
    SetEmpty(out);
    LONG start;
    if (HRESULT hr = Resolve(v, start); hr != S_OK) return hr;
    // Not forwarded to a child's own object: the next and previous of a child are known to the
    // object that holds it, which is this one.
    return Navigate(dir, start, out);
}

HRESULT TAccessibleObject::accHitTest(long x, long y, VARIANT* out) {
    if (!out) return E_POINTER;
    SetEmpty(out);
    if (!Connected()) return CO_E_OBJNOTCONNECTED;
    return HitTest(POINT{x, y}, out);
}

HRESULT TAccessibleObject::accDoDefaultAction(VARIANT v) {
    LONG child;
    if (HRESULT hr = Resolve(v, child); hr != S_OK) return hr;
    if (TAccessibleObject* o = PartOf(child))
        return Forward(o, [&](TAccessibleObject* p) { return p->accDoDefaultAction(Self()); });
    // Nothing is posted for a child without an action. S_OK from the post below means the action
    // is queued, not that it has run.
    if (DefaultAction(child).empty()) return DISP_E_MEMBERNOTFOUND;
    return PostDefaultAction(child);
}

HRESULT TAccessibleObject::put_accName(VARIANT, BSTR) { return Connected() ? E_NOTIMPL : CO_E_OBJNOTCONNECTED; }
HRESULT TAccessibleObject::put_accValue(VARIANT, BSTR) { return Connected() ? E_NOTIMPL : CO_E_OBJNOTCONNECTED; }

// ---------------------------------------------------------------- default hooks

void TAccessibleObject::ChildVariant(LONG child, VARIANT* out) {
    // The reference from ChildObject passes into the VARIANT, and the client releases it by
    // clearing that. Self is always given as an id, so no object is asked for.
    if (child != CHILDID_SELF)
        if (TAccessibleObject* object = ChildObject(child)) {
            out->vt = VT_DISPATCH;
            out->pdispVal = object;
            return;
        }
    SetChildId(out, child);
}

// Ids are taken to run from 1 to ChildCount without gaps, and target 0 means nothing lies that
// way. With three children, first and last from self give 1 and 3; next from 2 gives 3, and next
// from 3 gives 0 and so S_FALSE. An object whose ids are not consecutive must override this.
HRESULT TAccessibleObject::Navigate(LONG dir, LONG start, VARIANT* out) {
    const LONG count = ChildCount();
    LONG target = 0;
    if (start == CHILDID_SELF) {
        if (dir == NAVDIR_FIRSTCHILD)
            target = count > 0 ? 1 : 0;
        else if (dir == NAVDIR_LASTCHILD)
            target = count;
        else
            return S_FALSE; // among the parent's children: the parent knows
    } else {
        if (dir == NAVDIR_NEXT || dir == NAVDIR_DOWN || dir == NAVDIR_RIGHT)
            target = start < count ? start + 1 : 0;
        else if (dir == NAVDIR_PREVIOUS || dir == NAVDIR_UP || dir == NAVDIR_LEFT)
            target = start > 1 ? start - 1 : 0;
        else
            return E_INVALIDARG; // a simple child has no children
    }
    if (target == 0) return S_FALSE;
    ChildVariant(target, out);
    return S_OK;
}

HRESULT TAccessibleObject::HitTest(POINT p, VARIANT* out) {
    RECT r;
    // Children are tried before self because they normally lie inside its rectangle, which would
    // otherwise hide them. Where children overlap, the lowest id wins. PtInRect leaves out the
    // right and bottom edges, so a point on a shared border belongs to one child only.
    for (LONG child = 1, n = ChildCount(); child <= n; ++child)
        if (Location(child, r) && PtInRect(&r, p)) {
            ChildVariant(child, out);
            return S_OK;
        }
    if (Location(CHILDID_SELF, r) && PtInRect(&r, p)) {
        SetChildId(out, CHILDID_SELF);
        return S_OK;
    }
    return S_FALSE;
}

HRESULT TAccessibleObject::Focus(VARIANT* out) {
    HWND h = Window();
    // GetFocus knows only the calling thread's focus, so this relies on running on the thread that
    // owns the window.
    if (h && GetFocus() == h) SetChildId(out, CHILDID_SELF);
    return S_OK;
}

// Leaves the VT_EMPTY that get_accSelection has set: nothing is selected.
HRESULT TAccessibleObject::Selection(VARIANT*) { return S_OK; }

// The child id travels packed in the message's wParam, so whoever handles CM_ACCESSIBLEACTION has
// to unpack it the same way before it calls RunDefaultAction.
HRESULT TAccessibleObject::PostDefaultAction(LONG child) {
    HWND h = Window();
    if (!h) return E_FAIL;
    return PostMessageW(h, CM_ACCESSIBLEACTION, msg::PackChildId(child), 0) ? S_OK : E_FAIL;
}
