// The memo's text ranges (see vcl/MemoUia.h): positions moved by the
// window-free units over the request's rows, text copied as asked, the
// attributes the memo has one value of throughout.
#include "vcl/MemoUia.h"

#include <oleauto.h>

#include <algorithm>
#include <vector>

#include "vcl/core/TextUnits.h"

namespace {

// Asked for by TMemoTextRange::Own: answered only by the memo's ranges.
const IID kMemoTextRangeIid = {0xe1ff8aa1, 0x86aa, 0x4ad2, {0x91, 0x32, 0x40, 0x10, 0xbc, 0x40, 0x31, 0x4d}};

// Units are cast to TTextUnit by number, so a value outside the enumeration has to be refused
// before the cast.
bool ValidUnit(TextUnit unit) { return unit >= TextUnit_Character && unit <= TextUnit_Document; }

// Endpoint() takes anything other than Start as End; without this check an unknown value would
// quietly act on the end.
bool ValidEndpoint(TextPatternRangeEndpoint e) {
    return e == TextPatternRangeEndpoint_Start || e == TextPatternRangeEndpoint_End;
}

// Every UTF-16 unit's upper-case form, for searches that ignore case.
const Char* CaseFold() {
    // Built on the first search that ignores case and kept for the life of the process, so the
    // pointer returned stays valid.
    static const std::vector<Char> fold = [] {
        // Each entry starts as its own index and is then upper-cased in place, so the entry for
        // 'a' (0x61) holds 'A' (0x41).
        std::vector<Char> f(0x10000);
        for (size_t c = 0; c < f.size(); ++c) f[c] = static_cast<Char>(c);
        // Unit by unit: surrogates and NUL stay as they are.
        CharUpperBuffW(reinterpret_cast<wchar_t*>(f.data()), static_cast<DWORD>(f.size()));
        return f;
    }();
    return fold.data();
}

// The units and rows of one call.
struct TRequest {
    // Rows must be declared before Units: members are initialised in the order of declaration, and
    // Units is constructed from Rows.
    TLayoutRows Rows;
    TTextUnits Units;
    explicit TRequest(TCustomMemo& memo) : Rows(TMemoUia::Rows(memo)), Units(memo.Buffer(), Rows) {}
};

} // namespace

HRESULT TMemoTextRange::QueryInterface(REFIID iid, void** out) {
    // Own casts the pointer back from void* to TMemoTextRange*, so it has to be stored as exactly
    // that type and not as one of the interfaces. The reference added here is the one Own gives
    // back.
    if (out && IsEqualIID(iid, kMemoTextRangeIid)) {
        AddRef();
        *out = this;
        return S_OK;
    }
    return TUiaObject::QueryInterface(iid, out);
}

// Changes the range itself, so it must run before FStart or FEnd is read. If the text shrinks to
// 15, [10, 20) becomes [10, 15); if it shrinks to 5, [5, 5). The max keeps the end from falling
// before the start.
TCustomMemo& TMemoTextRange::Memo() {
    TCustomMemo& memo = TMemoUia::Memo(Element());
    FStart = TMemoUia::Clamp(memo, FStart);
    FEnd = std::max(FStart, TMemoUia::Clamp(memo, FEnd));
    return memo;
}

TMemoTextRange* TMemoTextRange::Own(ITextRangeProvider* range) const {
    void* own = nullptr;
    if (!range || FAILED(range->QueryInterface(kMemoTextRangeIid, &own)) || !own) return nullptr;
    auto* r = static_cast<TMemoTextRange*>(own);
    // The reference from QueryInterface is dropped at once; the caller's own reference to `range`
    // keeps the object alive while the result is used.
    r->Release();
    // Positions mean something only within one memo, so a range under another root is treated like
    // a foreign one.
    return r->Element()->Root() == Element()->Root() ? r : nullptr;
}

void TMemoTextRange::SetEndpoint(TextPatternRangeEndpoint endpoint, int pos) {
    Endpoint(endpoint) = pos;
    // Setting the start of [5, 10) to 12 gives [12, 12), and setting its end to 3 gives [3, 3), so
    // FStart never exceeds FEnd.
    if (FStart > FEnd) (endpoint == TextPatternRangeEndpoint_Start ? FEnd : FStart) = pos;
}

// ---------------------------------------------------------------- comparing

HRESULT TMemoTextRange::Clone(ITextRangeProvider** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
        // Called for its effect on the endpoints, so the copy starts from positions that fit the
        // present text.
        Memo();
        *out = new TMemoTextRange(Element(), FStart, FEnd);
        return S_OK;
    });
}

HRESULT TMemoTextRange::Compare(ITextRangeProvider* range, BOOL* out) {
    if (!out) return E_POINTER;
    *out = FALSE;
    return Guarded([&] {
        TMemoTextRange* other = Own(range);
        // A foreign range is simply not equal, and the FALSE already stored is the answer; only a
        // null argument is an error.
        if (!other) return range ? S_OK : E_INVALIDARG;
        Memo();
        // Both ranges are adjusted before comparing. Otherwise, after the text shrinks, one that
        // was already adjusted would differ from one still holding its old positions.
        other->Memo();
        *out = other->FStart == FStart && other->FEnd == FEnd;
        return S_OK;
    });
}

HRESULT TMemoTextRange::CompareEndpoints(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                                         TextPatternRangeEndpoint targetEndpoint, int* out) {
    if (!out) return E_POINTER;
    *out = 0;
    return Guarded([&] {
        TMemoTextRange* other = Own(target);
        // Unlike Compare, a foreign range is an error here, as there is no distance between
        // positions in different texts.
        if (!other || !ValidEndpoint(endpoint) || !ValidEndpoint(targetEndpoint)) return E_INVALIDARG;
        Memo();
        // The result is this endpoint minus the target's: 3 against 8 gives -5, negative when this
        // one comes first.
        other->Memo();
        *out = Endpoint(endpoint) - other->Endpoint(targetEndpoint);
        return S_OK;
    });
}

// ---------------------------------------------------------------- moving

HRESULT TMemoTextRange::ExpandToEnclosingUnit(TextUnit unit) {
    return Guarded([&] {
        if (!ValidUnit(unit)) return E_INVALIDARG;
        // Memo() runs while the request is built, so the endpoints have been adjusted by the time
        // Expand receives and changes them.
        TRequest request(Memo());
        request.Units.Expand(static_cast<TTextUnit>(unit), FStart, FEnd);
        return S_OK;
    });
}

HRESULT TMemoTextRange::Move(TextUnit unit, int count, int* out) {
    if (!out) return E_POINTER;
    *out = 0;
    return Guarded([&] {
        if (!ValidUnit(unit)) return E_INVALIDARG;
        // Units.Move changes both endpoints in place, and its result is passed on as the count.
        TRequest request(Memo());
        *out = request.Units.Move(static_cast<TTextUnit>(unit), FStart, FEnd, count);
        return S_OK;
    });
}

HRESULT TMemoTextRange::MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit, int count, int* out) {
    if (!out) return E_POINTER;
    *out = 0;
    return Guarded([&] {
        if (!ValidUnit(unit) || !ValidEndpoint(endpoint)) return E_INVALIDARG;
        TRequest request(Memo());
        // The move works on a copy, and SetEndpoint stores it, so that the other endpoint is taken
        // along if the moved one passes it.
        int pos = Endpoint(endpoint);
        *out = request.Units.MoveEndpoint(static_cast<TTextUnit>(unit), pos, count);
        SetEndpoint(endpoint, pos);
        return S_OK;
    });
}

HRESULT TMemoTextRange::MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                                            TextPatternRangeEndpoint targetEndpoint) {
    return Guarded([&] {
        TMemoTextRange* other = Own(target);
        if (!other || !ValidEndpoint(endpoint) || !ValidEndpoint(targetEndpoint)) return E_INVALIDARG;
        Memo();
        // The target is adjusted too, since its endpoint is copied into this range and must lie
        // within the present text.
        other->Memo();
        SetEndpoint(endpoint, other->Endpoint(targetEndpoint));
        return S_OK;
    });
}

// ---------------------------------------------------------------- text and attributes

HRESULT TMemoTextRange::GetText(int maxLength, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
        // -1 means no limit and 0 asks for an empty string; anything lower is refused.
        if (maxLength < -1) return E_INVALIDARG;
        const TTextBuffer& text = Memo().Buffer();
        int length = FEnd - FStart;
        // For two letters followed by a surrogate pair, a limit of 3 would end on the pair's first
        // half, so 2 units are returned.
        if (maxLength >= 0 && maxLength < length) {
            length = maxLength;
            // Never half a surrogate pair.
            if (length > 0 && IsHighSurrogate(text.At(FStart + length - 1))) --length;
        }
        BSTR s = SysAllocStringLen(nullptr, static_cast<UINT>(length));
        if (!s) return E_OUTOFMEMORY;
        text.CopyTo(FStart, length, reinterpret_cast<Char*>(s));
        *out = s;
        return S_OK;
    });
}

HRESULT TMemoTextRange::FindText(BSTR text, BOOL backward, BOOL ignoreCase, ITextRangeProvider** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
        // The length comes from the string's own count, not from a terminator, so embedded NULs
        // are part of the search. Empty and null strings are refused.
        const UINT length = text ? SysStringLen(text) : 0;
        if (length == 0) return E_INVALIDARG;
        const TTextBuffer& buffer = Memo().Buffer();
        // A view over the caller's string, which is enough because the search ends within this
        // call.
        const StringView what(reinterpret_cast<const Char*>(text), length);
        // The leading :: is needed, as the method of the same name hides the free function. A null
        // table asks for an exact search. Folding replaces one unit by one unit, so a match is as
        // long as the text sought. Finding nothing succeeds with a null range.
        const int at = ::FindText(buffer, FStart, FEnd, what, backward != FALSE, ignoreCase ? CaseFold() : nullptr);
        if (at >= 0) *out = new TMemoTextRange(Element(), at, at + static_cast<int>(length));
        return S_OK;
    });
}

// The memo draws all its text one way: every attribute served has one
// value over any range. Others answer the reserved not-supported value.
HRESULT TMemoTextRange::GetAttributeValue(TEXTATTRIBUTEID id, VARIANT* out) {
    if (!out) return E_POINTER;
    VariantInit(out);
    return Guarded([&] {
        TCustomMemo& memo = Memo();
        LOGFONTW font{};
        // The font is described only when a font attribute is asked for. If that fails, the id
        // becomes 0, which matches no case and falls to the default.
        const bool fontAttribute = id == UIA_FontNameAttributeId || id == UIA_FontSizeAttributeId ||
                                   id == UIA_FontWeightAttributeId || id == UIA_IsItalicAttributeId;
        // Without the font's description its attributes are not served.
        if (fontAttribute && !GetObjectW(TMemoUia::Font(memo), sizeof font, &font)) id = 0;
        switch (id) {
        case UIA_IsReadOnlyAttributeId: uia::SetBool(*out, memo.ReadOnly()); break;
        case UIA_IsHiddenAttributeId: uia::SetBool(*out, false); break;
        case UIA_IsItalicAttributeId: uia::SetBool(*out, font.lfItalic != 0); break;
        case UIA_FontWeightAttributeId:
            // A weight of 0 means "don't care" in a LOGFONT and is reported as normal, 400.
            uia::SetInt(*out, font.lfWeight ? static_cast<int>(font.lfWeight) : FW_NORMAL);
            break;
        case UIA_FontNameAttributeId: uia::SetText(*out, FromW(font.lfFaceName)); break;
        case UIA_FontSizeAttributeId:
            out->vt = VT_R8;
            // Pixels to points, with the sign dropped because a negative lfHeight gives the
            // character height: -16 at 96 PPI and -20 at 120 PPI are both 12 points.
            out->dblVal = std::abs(font.lfHeight) * 72.0 / memo.CurrentPPI();
            break;
        default: {
            IUnknown* notSupported = nullptr;
            // If the reserved value cannot be had, the variant stays VT_EMPTY, which FindAttribute
            // also treats as no match.
            if (SUCCEEDED(uia::ReservedNotSupportedValue(&notSupported)) && notSupported) {
                out->vt = VT_UNKNOWN;
                out->punkVal = notSupported;
            }
        }
        }
        return S_OK;
    });
}

// Every attribute served is the same throughout: the whole range matches
// the value asked for, or nothing does.
HRESULT TMemoTextRange::FindAttribute(TEXTATTRIBUTEID id, VARIANT value, BOOL, ITextRangeProvider** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    VARIANT actual;
    VariantInit(&actual);
    // Besides fetching the value, this call adjusts the endpoints through Memo(), so the emptiness
    // test below sees current positions.
    HRESULT hr = GetAttributeValue(id, &actual);
    if (FAILED(hr)) return hr;
    // VT_UNKNOWN marks an attribute that is not supported. VarCmp reports its outcome as a success
    // code, with less-than being 0 and equal 1, so the result must be compared with VARCMP_EQ and
    // not just tested for success.
    if (actual.vt != VT_UNKNOWN && actual.vt != VT_EMPTY && FEnd > FStart &&
        VarCmp(&actual, &value, LOCALE_USER_DEFAULT, 0) == static_cast<HRESULT>(VARCMP_EQ))
        hr = Clone(out);
    // Frees what the fetched value holds, such as the font name's string or the reserved object.
    VariantClear(&actual);
    return hr;
}

// ---------------------------------------------------------------- the view

HRESULT TMemoTextRange::GetBoundingRectangles(SAFEARRAY** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
        TCustomMemo& memo = Memo();
        const std::vector<RECT> rectangles = TMemoUia::Rectangles(memo, FStart, FEnd);
        *out = rectangles.empty() ? SafeArrayCreateVector(VT_R8, 0, 0) : uia::RectangleArray(rectangles);
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT TMemoTextRange::GetEnclosingElement(IRawElementProviderSimple** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return Guarded([&] {
        // The caller receives a counted reference and releases it later, so one is added for it
        // here.
        Element()->AddRef();
        *out = static_cast<IRawElementProviderSimple*>(Element());
        return S_OK;
    });
}

HRESULT TMemoTextRange::GetChildren(SAFEARRAY** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The memo's text has no embedded objects, so the answer is an array of no elements.
    return Guarded([&] {
        *out = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
        return *out ? S_OK : E_OUTOFMEMORY;
    });
}

HRESULT TMemoTextRange::Select() {
    return Guarded([&] {
        // Adjusting first keeps the selection within the text; a range with equal ends selects
        // nothing.
        TCustomMemo& memo = Memo();
        TMemoUia::Select(memo, FStart, FEnd);
        return S_OK;
    });
}

// One selection only.
HRESULT TMemoTextRange::AddToSelection() {
    // Passing through Guarded lets a range whose memo is gone report that, instead of this
    // refusal.
    return Guarded([] { return UIA_E_INVALIDOPERATION; });
}

HRESULT TMemoTextRange::RemoveFromSelection() {
    return Guarded([] { return UIA_E_INVALIDOPERATION; });
}

HRESULT TMemoTextRange::ScrollIntoView(BOOL alignToTop) {
    return Guarded([&] {
        // The reference is taken in a statement of its own, so FStart and FEnd are adjusted before
        // they are read as arguments below.
        TCustomMemo& memo = Memo();
        TMemoUia::ScrollIntoView(memo, FStart, FEnd, alignToTop != FALSE);
        return S_OK;
    });
}
