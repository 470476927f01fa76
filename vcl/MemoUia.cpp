// The memo's UI Automation element, its Value and Text patterns, what they
// read of the view, and the memo's text events (see vcl/MemoUia.h).
#include "vcl/MemoUia.h"

#include <oleauto.h>

#include <algorithm>

namespace {

// The string is allocated at its final length and filled in place, so the text is copied once. A
// null result means the allocation failed; a length of 0 still gives a valid empty string.
BSTR CopyText(const TTextBuffer& text, int pos, int length) {
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(length));
    if (out) text.CopyTo(pos, length, reinterpret_cast<Char*>(out));
    return out;
}

ITextRangeProvider* NewRange(TUiaElement* element, int start, int end) {
    return new TMemoTextRange(element, start, end);
}

// Each getter clears its out value before entering Guarded, so a call that fails inside still
// leaves the caller a defined result.
class TMemoValue final : public TUiaObject<IValueProvider> {
public:
    using TUiaObject::TUiaObject;

    // As WM_SETTEXT: the text is replaced and Change runs (its handler may
    // free the memo; nothing is touched after it).
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override {
        return Guarded([&] {
            TCustomMemo& memo = TMemoUia::Memo(Element());
            // Only a null pointer is refused; an empty string passes and goes on to SetText like
            // any other value.
            if (!value) return E_INVALIDARG;
            if (!memo.Enabled()) return UIA_E_ELEMENTNOTENABLED;
            if (memo.ReadOnly()) return UIA_E_INVALIDOPERATION;
            memo.SetText(FromW(value));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Guarded([&] {
            const TTextBuffer& text = TMemoUia::Memo(Element()).Buffer();
            *out = CopyText(text, 0, text.Length());
            // An empty memo gives an empty string, not null, so null here stands only for a failed
            // allocation.
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* out) override {
        if (!out) return E_POINTER;
        *out = FALSE;
        return Guarded([&] {
            *out = TMemoUia::Memo(Element()).ReadOnly();
            return S_OK;
        });
    }
};

class TMemoText final : public TUiaObject<ITextProvider> {
public:
    using TUiaObject::TUiaObject;

    // The selection, or a degenerate range at the caret.
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** out) override {
        return Ranges(out, [&](TCustomMemo& memo) {
            const int start = memo.SelStart();
            // The end is exclusive: a start of 5 and a length of 3 give [5, 8). With nothing
            // selected the length is 0 and both ends meet.
            return std::vector<std::pair<int, int>>{{start, start + memo.SelLength()}};
        });
    }
    HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** out) override {
        return Ranges(out, [&](TCustomMemo& memo) { return TMemoUia::VisibleRanges(memo); });
    }
    // The memo has no embedded objects.
    HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple*, ITextRangeProvider** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Guarded([] { return E_INVALIDARG; });
    }
    HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point, ITextRangeProvider** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Guarded([&] {
            // The point comes in fractional screen pixels and is cut towards zero, so 10.9 becomes
            // 10. The answer is a range with both ends at the position found.
            const POINT screen{static_cast<LONG>(point.x), static_cast<LONG>(point.y)};
            const int pos = TMemoUia::PosAt(TMemoUia::Memo(Element()), screen);
            *out = NewRange(Element(), pos, pos);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Guarded([&] {
            *out = NewRange(Element(), 0, TMemoUia::Memo(Element()).Buffer().Length());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(SupportedTextSelection* out) override {
        if (!out) return E_POINTER;
        *out = SupportedTextSelection_None;
        // None stands until the guarded part runs, so a failed call does not claim a selection.
        // Single agrees with the ranges, which refuse to add to or remove from the selection.
        return Guarded([&] {
            *out = SupportedTextSelection_Single;
            return S_OK;
        });
    }

private:
    // Turns the position pairs that the callable reads from the memo into an array of range
    // objects. The callable runs inside Guarded, after the memo has been looked up.
    template <class F>
    HRESULT Ranges(SAFEARRAY** out, F&& ranges) {
        if (!out) return E_POINTER;
        *out = nullptr;
        return Guarded([&] {
            std::vector<IUnknown*> list;
            // Each new range goes into the list as a plain pointer, and nothing in this method
            // releases it after uia::UnknownArray has been called. An empty list becomes an array
            // of no elements, which keeps null for failure.
            for (const auto& [start, end] : ranges(TMemoUia::Memo(Element())))
                list.push_back(NewRange(Element(), start, end));
            *out = list.empty() ? SafeArrayCreateVector(VT_UNKNOWN, 0, 0) : uia::UnknownArray(list);
            return *out ? S_OK : E_OUTOFMEMORY;
        });
    }
};

class TMemoUiaElement final : public TUiaElement {
public:
    explicit TMemoUiaElement(TCustomMemo* memo) : TUiaElement(memo) {}

protected:
    CONTROLTYPEID ControlType() override {
        // Read afresh on each call, so the answer follows a change of ReadOnly.
        return TMemoUia::Memo(this).ReadOnly() ? UIA_DocumentControlTypeId : UIA_EditControlTypeId;
    }
    bool Property(PROPERTYID id, VARIANT& out) override {
        // False tells the caller that the id was not filled in here; only the password property is
        // answered, and true then means that out holds the value.
        if (id != UIA_IsPasswordPropertyId) return false;
        uia::SetBool(out, false);
        return true;
    }
    // Makes a new pattern object on each request. The objects hold no text of their own and read
    // the memo through the element, so several can exist side by side.
    IUnknown* PatternObject(PATTERNID id) override {
        if (id == UIA_ValuePatternId) return new TMemoValue(this);
        if (id == UIA_TextPatternId) return new TMemoText(this);
        return nullptr;
    }
};

} // namespace

// ---------------------------------------------------------------- the memo's side

TUiaElement* TCustomMemo::CreateUiaElement() {
    TUiaElement* element = new TMemoUiaElement(this);
    // RaiseUiaEvent tests this field, so no event is raised before the element has been created.
    FUiaRoot = element;
    return element;
}

// Only once a client has asked for the element, and only while one
// listens (under Wine none ever does).
void TCustomMemo::RaiseUiaEvent(int eventId) {
    if (FUiaRoot && uia::ClientsAreListening()) FUiaRoot->RaiseEvent(eventId);
}

// ---------------------------------------------------------------- the view

TLayoutRows TMemoUia::Rows(TCustomMemo& memo) {
    // The row object serves one request, but the anchored rows are passed by address from the memo
    // and so outlast it.
    return TLayoutRows(memo.FLayout, memo.FBuffer, memo.VisibleRows(), memo.FTopPos, &memo.FUiaRows);
}

// Walks the rows shown from the top one down, cuts the range to each row and then to the text
// area. Without a window there are no screen positions and the result is empty.
std::vector<RECT> TMemoUia::Rectangles(TCustomMemo& memo, int from, int to) {
    std::vector<RECT> out;
    if (!memo.FHandle) return out;
    const RECT text = memo.TextRect();
    TTextLayout& layout = memo.FLayout;
    // Two rows can meet at one position. Comparing with this single row gives a caret one
    // rectangle instead of one on each.
    const TTextLayout::TRow caretRow = layout.RowAt(from);
    TTextLayout::TRow row = memo.TopRow();
    const int shown = memo.VisibleRows();
    for (int k = 0; k < shown; ++k) {
        // For the range [10, 30), a row [20, 40) leaves [20, 30); a row [30, 50) leaves nothing,
        // as a and b are then both 30.
        const int a = std::max(from, row.Start), b = std::min(to, row.End);
        if (from == to ? row == caretRow : a < b) {
            // Across a change of direction the two edges may stand either way round.
            const int x1 = layout.X(row, a), x2 = layout.X(row, b);
            RECT r;
            // Text columns are shifted by the scroll offset and cut to the view. With text.left 4
            // and FLeftPx 130, columns 120 to 150 become -6 to 24, and the left edge is then
            // raised to 4.
            r.left = std::max(text.left, text.left - memo.FLeftPx + std::min(x1, x2));
            r.right = std::min(text.right, text.left - memo.FLeftPx + std::max(x1, x2));
            r.top = text.top + k * memo.FLineHeight;
            r.bottom = r.top + memo.FLineHeight;
            // A part scrolled out sideways ends up with its right edge at or before its left one
            // and is dropped. Equal edges count only for a caret, whose rectangle has no width.
            if (r.left < r.right || (from == to && r.left == r.right)) {
                // The rectangle's two corners are converted together from client to screen
                // coordinates.
                MapWindowPoints(memo.FHandle, nullptr, reinterpret_cast<POINT*>(&r), 2);
                out.push_back(r);
            }
        }
        // Tested after the row is handled: a caret at the start of a row has row.Start equal to
        // `to` and must still get its rectangle.
        if (row.Start >= to || !layout.NextRow(row)) break;
    }
    return out;
}

std::vector<std::pair<int, int>> TMemoUia::VisibleRanges(TCustomMemo& memo) {
    std::vector<std::pair<int, int>> out;
    if (!memo.FHandle) return out;
    TTextLayout& layout = memo.FLayout;
    TTextLayout::TRow row = memo.TopRow();
    const int shown = memo.VisibleRows();
    if (memo.FWordWrap) {
        const int first = row.Start;
        // Takes at most shown - 1 steps, so three rows shown need two. When the text ends sooner,
        // row stays on the last one reached, whose end closes the range.
        for (int k = 1; k < shown && layout.NextRow(row); ++k) {}
        out.emplace_back(first, row.End);
        return out;
    }
    const RECT text = memo.TextRect();
    for (int k = 0; k < shown; ++k) {
        // Without wrapping, text beyond the side edges is hidden, so each row gives its own range
        // and one range over all of them would take in hidden text.
        out.emplace_back(layout.PosAtX(row, memo.FLeftPx), layout.PosAtX(row, memo.FLeftPx + (text.right - text.left)));
        if (!layout.NextRow(row)) break;
    }
    return out;
}

int TMemoUia::PosAt(TCustomMemo& memo, POINT screen) {
    if (!memo.FHandle) return 0;
    ScreenToClient(memo.FHandle, &screen);
    return memo.PointToPos(screen.x, screen.y);
}

void TMemoUia::ScrollIntoView(TCustomMemo& memo, int from, int to, bool alignToTop) {
    if (!memo.FHandle) return;
    TTextLayout& layout = memo.FLayout;
    if (alignToTop) {
        memo.SetTopPos(layout.RowAt(from).Start, false);
    } else {
        // The flag is set only for a range that holds text, since its end is exclusive and may
        // also be the start of the following row.
        TTextLayout::TRow row = layout.RowAt(to, to > from);
        // With 10 rows shown, nine steps back make the row of `to` the tenth. Reaching the start
        // of the text ends the walk early.
        for (int k = 1; k < memo.VisibleRows() && layout.PrevRow(row); ++k) {}
        memo.SetTopPos(row.Start, false);
    }
    if (!memo.FWordWrap) {
        // The start's column, with a third of the view before it.
        const RECT text = memo.TextRect();
        const int page = static_cast<int>(text.right - text.left);
        const int x = layout.X(layout.RowAt(from), from);
        // Scrolls sideways only if the start is out of view. ScrollHorz takes a distance: with
        // page 300, x 1000 and FLeftPx 0 it is 900; with x 50 and FLeftPx 400 the target is held
        // at 0 and the distance is -400.
        if (x < memo.FLeftPx || x >= memo.FLeftPx + page)
            memo.ScrollHorz(std::max(0, x - page / 3) - memo.FLeftPx, false);
    }
}

// The same choice as PaintText makes, so the font attributes describe the font the rows are drawn
// with.
HFONT TMemoUia::Font(TCustomMemo& memo) { return memo.FFontHandle ? memo.FFontHandle : memo.Font().Handle(); }
