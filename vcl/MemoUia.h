// The memo's UI Automation provider: its root element (control type Edit,
// Document when read-only) serves the Value pattern (the whole text) and
// the Text pattern, whose ranges (TMemoTextRange) move over the units of
// vcl/core/TextUnits.h. vcl/MemoUia.cpp: the element, the patterns and what
// they read of the memo's view; vcl/MemoUiaRange.cpp: the ranges.
//
// A range holds two positions and a reference to the element. The text may
// change under it: every call first brings the positions within the text as
// it stands (never inside a CR LF pair or a surrogate pair), and once the
// memo is gone every call answers UIA_E_ELEMENTNOTAVAILABLE. Nothing copies
// more text than a call answers with, and each call makes the rows it moves
// over afresh from the layout (TLayoutRows), so a move costs the distance
// moved.
#pragma once

#include <utility>
#include <vector>

#include "vcl/Memo.h"
#include "vcl/UiaElement.h"
#include "vcl/core/LayoutRows.h"

// What the provider reads of the memo's view and does to it (the memo keeps
// these private). Positions are the buffer's; rectangles and points are on
// the screen.
struct TMemoUia {
    static TCustomMemo& Memo(TUiaElement* element) { return *static_cast<TCustomMemo*>(element->Control()); }
    // The rows of one request: the layout's, with the view's page and top
    // row, and the anchored rows the memo keeps.
    static TLayoutRows Rows(TCustomMemo& memo);
    // pos within the text, moved off the inside of a CR LF or surrogate pair.
    static int Clamp(const TCustomMemo& memo, int pos) { return memo.ClampPos(pos); }
    // One rectangle for each part of [from, to) on a row shown; a caret's
    // zero-width rectangle on the row that shows it.
    static std::vector<RECT> Rectangles(TCustomMemo& memo, int from, int to);
    // What the view shows: one range over the rows shown when it wraps,
    // else the part of each row between the view's left and right edges.
    static std::vector<std::pair<int, int>> VisibleRanges(TCustomMemo& memo);
    // The boundary a click at the point would put the caret at.
    static int PosAt(TCustomMemo& memo, POINT screen);
    // Scrolls as little as needed for the row of `from` to stand at the top
    // (alignToTop) or that of `to` at the bottom.
    static void ScrollIntoView(TCustomMemo& memo, int from, int to, bool alignToTop);
    static void Select(TCustomMemo& memo, int from, int to) { memo.Select(from, to); }
    // The font the text is drawn in.
    static HFONT Font(TCustomMemo& memo);
};

class TMemoTextRange final : public TUiaObject<ITextRangeProvider> {
public:
    TMemoTextRange(TUiaElement* element, int start, int end) : TUiaObject(element), FStart(start), FEnd(end) {}

    // Also answers the interface that tells the provider's own ranges from
    // others (ranges from another element or provider are not compared).
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

    HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** out) override;
    HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* out) override;
    HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                                               TextPatternRangeEndpoint targetEndpoint, int* out) override;
    HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) override;
    HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID id, VARIANT value, BOOL backward,
                                            ITextRangeProvider** out) override;
    HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignoreCase, ITextRangeProvider** out) override;
    HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID id, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** out) override;
    HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** out) override;
    HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* out) override;
    HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit, int count,
                                                 int* out) override;
    HRESULT STDMETHODCALLTYPE MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                                                  TextPatternRangeEndpoint targetEndpoint) override;
    HRESULT STDMETHODCALLTYPE Select() override;
    HRESULT STDMETHODCALLTYPE AddToSelection() override;
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override;
    HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) override;
    HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** out) override;

private:
    // The memo, with the endpoints brought within its text as it stands.
    TCustomMemo& Memo();
    // The provider's own range behind `range` on the same element, or null
    // (borrowed: the caller holds it).
    TMemoTextRange* Own(ITextRangeProvider* range) const;
    int& Endpoint(TextPatternRangeEndpoint endpoint) {
        return endpoint == TextPatternRangeEndpoint_Start ? FStart : FEnd;
    }
    // Sets one endpoint; the other follows when it would be crossed.
    void SetEndpoint(TextPatternRangeEndpoint endpoint, int pos);

    int FStart;
    int FEnd;
};
