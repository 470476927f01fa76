// TCustomMemo's view: measuring its font, scrolling, and positions on
// screen (the rows are painted in MemoPaint.cpp). Only the rows in view are
// laid out.
//
// Vertical position: FTopPos, where the first shown row starts. Without
// wrapping the vertical scroll bar counts lines, exactly. With wrapping it
// counts characters: the number of rows above a point would need the whole
// text wrapped, so the thumb stands at the top row's offset in the text,
// which costs nothing to know and is exact at both ends. Scrolling, paging,
// Ctrl+End and dragging the thumb work on rows and land exactly.
#include "vcl/Memo.h"

#include <algorithm>

namespace {

// Selected into a DC for the length of a scope.
class TSelectFont {
public:
    TSelectFont(HDC dc, HFONT font) : FDC(dc), FOld(SelectObject(dc, font)) {}
    ~TSelectFont() { SelectObject(FDC, FOld); }
    TSelectFont(const TSelectFont&) = delete;
    TSelectFont& operator=(const TSelectFont&) = delete;

private:
    HDC FDC;
    HGDIOBJ FOld;
};

// Where the thumb is being dragged: the full 32-bit position.
int TrackPos(HWND window, int bar) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(window, bar, &si);
    return si.nTrackPos;
}

class TScreenDC {
public:
    TScreenDC() : FDC(GetDC(nullptr)) {}
    ~TScreenDC() { ReleaseDC(nullptr, FDC); }
    TScreenDC(const TScreenDC&) = delete;
    TScreenDC& operator=(const TScreenDC&) = delete;
    operator HDC() const { return FDC; }

private:
    HDC FDC;
};

} // namespace

// ---------------------------------------------------------------- widths

// The block's characters side by side in one call; a character's width is
// the step between the extents before and after it. Surrogates alone are
// not characters: they measure as the replacement glyph they show as.
void TMemoCharWidths::MeasureBlock(char32_t first, uint16_t* out) {
    TScreenDC dc;
    TSelectFont use(dc, FFont);
    wchar_t chars[256];
    for (int i = 0; i < 256; ++i) {
        char32_t c = first + static_cast<char32_t>(i);
        chars[i] = IsSurrogate(c) ? L'\uFFFD' : static_cast<wchar_t>(c);
    }
    INT extents[256];
    SIZE size;
    if (!GetTextExtentExPointW(dc, chars, 256, 0, nullptr, extents, &size)) {
        std::fill(out, out + 256, uint16_t{0});
        return;
    }
    int before = 0;
    for (int i = 0; i < 256; ++i) {
        out[i] = static_cast<uint16_t>(std::clamp(extents[i] - before, 0, 0xFFFF));
        before = extents[i];
    }
}

void TMemoCharWidths::ClassifyBlock(char32_t first, bool* needs) {
    TScreenDC dc;
    TSelectFont use(dc, FFont);
    ClassifyCharBlock(dc, first, needs);
}

int TMemoCharWidths::MeasureOne(char32_t c) {
    TScreenDC dc;
    TSelectFont use(dc, FFont);
    wchar_t pair[2] = {static_cast<wchar_t>(HighSurrogateOf(c)), static_cast<wchar_t>(LowSurrogateOf(c))};
    SIZE size{};
    GetTextExtentPoint32W(dc, pair, 2, &size);
    return size.cx;
}

// ---------------------------------------------------------------- metrics

void TCustomMemo::MeasureFont() {
    HFONT font = FFontHandle ? FFontHandle : FFont.Handle();
    FWidths.SetFont(font);
    FShaper.SetFont(font);
    FLayout.SetShaper(&FShaper);
    TScreenDC dc;
    TSelectFont use(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    FLineHeight = std::max(1, static_cast<int>(tm.tmHeight));
    FAveCharWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth));
    // Dialog units are measured on the letters, not taken from the font's
    // own average (which counts narrow characters in).
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    SIZE letters{};
    FBaseUnitX = GetTextExtentPoint32W(dc, kLetters, 52, &letters)
                     ? std::max(1, static_cast<int>((letters.cx / 26 + 1) / 2))
                     : FAveCharWidth;
    // Outline fonts leave half a base unit on either side of the text;
    // bitmap fonts none.
    FFontMargin = (tm.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE)) ? FBaseUnitX / 2 : 0;
    ApplyTabStops();
    FLayout.Invalidate();
}

namespace {
// The edit control's default: a tab stop every 32 dialog template units.
constexpr int kDefaultTabDialogUnits = 32;
} // namespace

// Dialog template units across are quarters of the base unit. One stop is
// the distance between all of them; several stand where they say, and
// past the last the default's interval goes on.
void TCustomMemo::ApplyTabStops() {
    auto pixels = [&](int dialogUnits) { return dialogUnits * FBaseUnitX / 4; };
    if (FTabStops.size() == 1) {
        FLayout.SetTabStops({}, pixels(FTabStops[0]));
        return;
    }
    std::vector<int> stops;
    for (int stop : FTabStops) stops.push_back(pixels(stop));
    std::sort(stops.begin(), stops.end());
    FLayout.SetTabStops(std::move(stops), pixels(kDefaultTabDialogUnits));
}

bool TCustomMemo::SetTabStops(const std::vector<int>& stops) {
    FTabStops = stops;
    ApplyTabStops();
    LayoutChanged();
    return true;
}

// The edit control's formatting rectangle: a pixel inside a sunken edge
// (above and below only when a row fits between), the font's margins
// across when the window is wide enough for them, and whole rows down (at
// least one), so that a page is the rows shown whole.
RECT TCustomMemo::TextRect() const {
    RECT r{0, 0, 0, 0};
    if (FHandle) GetClientRect(FHandle, &r);
    const int margin = r.right - r.left >= 2 * FFontMargin + 2 * FBaseUnitX ? FFontMargin : 0;
    if (FBorderStyle == TBorderStyle::bsSingle) {
        InflateRect(&r, -1, 0);
        if (r.bottom - r.top >= FLineHeight + 2) InflateRect(&r, 0, -1);
    }
    r.left += margin;
    r.right = std::max(r.left, r.right - margin);
    r.bottom = r.top + std::max(1, static_cast<int>(r.bottom - r.top) / FLineHeight) * FLineHeight;
    return r;
}

int TCustomMemo::VisibleRows() const {
    RECT r = TextRect();
    return std::max(1, static_cast<int>(r.bottom - r.top) / FLineHeight);
}

// After the size, the wrapping or the whole text changed (the font too,
// once MeasureFont has run).
void TCustomMemo::LayoutChanged() {
    FRowsBefore.clear();
    if (!FHandle) return;
    RECT r = TextRect();
    FLayout.SetWrapWidth(FWordWrap ? std::max(1, static_cast<int>(r.right - r.left)) : 0);
    // Rewrapped, the top may fall inside a row; grown, the view may show
    // space below the last row. (At the top nothing needs it, so a new
    // text costs no layout of its end.)
    FTopPos = TopRow().Start;
    if (FTopPos > 0) FTopPos = std::min(FTopPos, LastPageTop());
    UpdateScrollBars();
    InvalidateText();
    UpdateCaret();
}

void TCustomMemo::InvalidateText() {
    if (FHandle) InvalidateRect(FHandle, nullptr, FALSE);
}

// ---------------------------------------------------------------- scrolling

TTextLayout::TRow TCustomMemo::TopRow() { return FLayout.RowAt(FTopPos); }

// Where the top row stands when the last row is at the bottom.
int TCustomMemo::LastPageTop() {
    TTextLayout::TRow row = FLayout.LastRow(FBuffer.LineCount() - 1);
    for (int i = 1; i < VisibleRows() && FLayout.PrevRow(row); ++i) {}
    return row.Start;
}

// The edit control keeps the number of its top row across an edit (so text
// put in at the top row's start shows at the top, and text taken out above
// it brings up the rows below). Only the edit's lines can change row
// numbers: the top row is counted from the first row of the edit's first
// line, -1 when it stands in an earlier line, where nothing moves it.
int TCustomMemo::TopRowsFromLine(int line) {
    if (!FHandle) return -1;
    const TTextLayout::TRow top = TopRow();
    if (top.Line < line) return -1;
    int rows = top.Index;
    for (int l = line; l < top.Line; ++l) rows += FLayout.RowCount(l);
    return rows;
}

void TCustomMemo::SetTopRowsFromLine(int line, int rows) {
    if (rows < 0) return;
    TTextLayout::TRow row = FLayout.FirstRow(line);
    for (; rows > 0 && FLayout.NextRow(row); --rows) {}
    FTopPos = row.Start;
}

// After an edit that left fewer rows from the top down than the view shows,
// the top moves up until the last row is at the bottom, as the edit control
// scrolls back. Looks at the view's rows only, unless it must move.
void TCustomMemo::KeepLastPageFull() {
    if (FTopPos == 0) return;
    TTextLayout::TRow row = TopRow();
    int rows = 1;
    while (rows < VisibleRows() && FLayout.NextRow(row)) ++rows;
    if (rows < VisibleRows()) FTopPos = LastPageTop();
}

// Moving down, the top goes at most as far as leaves the last row at the
// bottom.
void TCustomMemo::SetTopPos(int pos, bool notify) {
    int top = FLayout.RowAt(pos).Start;
    if (pos > FTopPos) top = std::min(top, LastPageTop());
    if (top == FTopPos) return;
    FTopPos = top;
    UpdateScrollBars();
    InvalidateText();
    UpdateCaret();
    if (notify) Notify(EN_VSCROLL);
}

void TCustomMemo::ScrollRows(int rows, bool notify) {
    TTextLayout::TRow row = TopRow();
    for (; rows > 0 && FLayout.NextRow(row); --rows) {}
    for (; rows < 0 && FLayout.PrevRow(row); ++rows) {}
    SetTopPos(row.Start, notify);
}

void TCustomMemo::ScrollHorz(int pixels, bool notify) {
    if (FWordWrap) return;
    RECT r = TextRect();
    const int page = static_cast<int>(r.right - r.left);
    const int left = std::clamp(FLeftPx + pixels, 0, std::max(0, FWidestRow - page + 1));
    if (left == FLeftPx) return;
    FLeftPx = left;
    UpdateScrollBars();
    InvalidateText();
    UpdateCaret();
    if (notify) Notify(EN_HSCROLL);
}

// The caret's row into view, with as little movement as possible; without
// wrapping, its column too.
void TCustomMemo::ScrollToCaret() {
    if (!FHandle) return;
    TTextLayout::TRow caret = FLayout.RowAt(FCaret, FCaretAtRowEnd);
    TTextLayout::TRow top = TopRow();
    int newTop = FTopPos;
    if (caret.Start < top.Start) {
        newTop = caret.Start;
    } else {
        TTextLayout::TRow row = top;
        int k = 0;
        const int visible = VisibleRows();
        while (k < visible - 1 && !(row == caret) && FLayout.NextRow(row)) ++k;
        if (!(row == caret)) {
            row = caret;
            for (int i = 1; i < visible && FLayout.PrevRow(row); ++i) {}
            newTop = row.Start;
        }
    }
    if (newTop != FTopPos) {
        FTopPos = newTop;
        InvalidateText();
        UpdateScrollBars();
    }
    if (!FWordWrap) {
        RECT r = TextRect();
        const int page = static_cast<int>(r.right - r.left);
        const int x = FLayout.X(caret, FCaret);
        FWidestRow = std::max(FWidestRow, x + 1);
        int left = FLeftPx;
        if (x < left) left = std::max(0, x - page / 3);
        else if (x >= left + page) left = x - page * 2 / 3;
        if (left != FLeftPx) {
            FLeftPx = left;
            InvalidateText();
            UpdateScrollBars();
        }
    }
}

void TCustomMemo::UpdateScrollBars() {
    if (!FHandle) return;
    const LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
    if (style & WS_VSCROLL) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        const int visible = VisibleRows();
        if (!FWordWrap) {
            si.nMax = FBuffer.LineCount() - 1;
            si.nPage = static_cast<UINT>(visible);
            si.nPos = FBuffer.LineFromPos(FTopPos);
        } else {
            // The thumb covers the characters shown; at the last page it
            // reaches the end.
            TTextLayout::TRow row = TopRow();
            for (int i = 1; i < visible; ++i)
                if (!FLayout.NextRow(row)) break;
            TTextLayout::TRow probe = row;
            const bool atEnd = !FLayout.NextRow(probe);
            const bool atTop = FTopPos == 0;
            si.nMax = FBuffer.Length();
            si.nPos = FTopPos;
            const int shown = std::max(1, (atEnd ? FBuffer.Length() + 1 : probe.Start) - FTopPos);
            si.nPage = atTop && atEnd ? static_cast<UINT>(si.nMax + 1) : static_cast<UINT>(shown);
        }
        SetScrollInfo(FHandle, SB_VERT, &si, TRUE);
    }
    if ((style & WS_HSCROLL) && !FWordWrap) {
        RECT r = TextRect();
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMax = std::max(FWidestRow, static_cast<int>(r.right - r.left));
        si.nPage = static_cast<UINT>(r.right - r.left);
        si.nPos = FLeftPx;
        SetScrollInfo(FHandle, SB_HORZ, &si, TRUE);
    }
}

// A page is the rows shown whole, as the caret's Page Down moves.
void TCustomMemo::VScrollCommand(int code, bool notify) {
    const int page = VisibleRows();
    switch (code) {
    case SB_LINEUP: ScrollRows(-1, notify); break;
    case SB_LINEDOWN: ScrollRows(1, notify); break;
    case SB_PAGEUP: ScrollRows(-page, notify); break;
    case SB_PAGEDOWN: ScrollRows(page, notify); break;
    case SB_TOP: SetTopPos(0, notify); break;
    case SB_BOTTOM: SetTopPos(FBuffer.Length(), notify); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        const int track = TrackPos(FHandle, SB_VERT);
        SetTopPos(FWordWrap ? track : FBuffer.LineStart(std::clamp(track, 0, FBuffer.LineCount() - 1)), notify);
        break;
    }
    default: break;
    }
}

void TCustomMemo::HScrollCommand(int code) {
    RECT r = TextRect();
    const int page = static_cast<int>(r.right - r.left);
    switch (code) {
    case SB_LINELEFT: ScrollHorz(-FAveCharWidth, true); break;
    case SB_LINERIGHT: ScrollHorz(FAveCharWidth, true); break;
    case SB_PAGELEFT: ScrollHorz(-page, true); break;
    case SB_PAGERIGHT: ScrollHorz(page, true); break;
    case SB_LEFT: ScrollHorz(-FLeftPx, true); break;
    case SB_RIGHT: ScrollHorz(FWidestRow, true); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollHorz(TrackPos(FHandle, SB_HORZ) - FLeftPx, true); break;
    default: break;
    }
}

// ---------------------------------------------------------------- positions

POINT TCustomMemo::PosToPoint(int pos, bool atRowEnd, int maxRows) {
    RECT r = TextRect();
    TTextLayout::TRow target = FLayout.RowAt(pos, atRowEnd);
    TTextLayout::TRow row = TopRow();
    int k = 0;
    if (target.Start < row.Start) {
        while (!(row == target) && (maxRows < 0 || -k <= maxRows) && FLayout.PrevRow(row)) --k;
    } else {
        while (!(row == target) && (maxRows < 0 || k <= maxRows) && FLayout.NextRow(row)) ++k;
    }
    if (!(row == target)) return POINT{-0x4000, -0x4000};
    return POINT{r.left - FLeftPx + FLayout.X(target, pos), r.top + k * FLineHeight};
}

int TCustomMemo::NextCaretStop(int pos) {
    if (pos >= FBuffer.Length()) return FBuffer.Length();
    const int line = FBuffer.LineFromPos(pos);
    if (pos >= FBuffer.LineEnd(line)) return line + 1 < FBuffer.LineCount() ? FBuffer.LineStart(line + 1) : pos;
    return FLayout.NextCaretStop(pos);
}

int TCustomMemo::PrevCaretStop(int pos) {
    if (pos <= 0) return 0;
    const int line = FBuffer.LineFromPos(pos);
    if (pos <= FBuffer.LineStart(line)) return line > 0 ? FBuffer.LineEnd(line - 1) : 0;
    return FLayout.PrevCaretStop(pos);
}

int TCustomMemo::PointToPos(int x, int y, bool* atRowEnd) {
    RECT r = TextRect();
    TTextLayout::TRow row = TopRow();
    int k = (y - r.top) >= 0 ? (y - r.top) / FLineHeight : -1 - (r.top - y - 1) / FLineHeight;
    for (; k > 0 && FLayout.NextRow(row); --k) {}
    for (; k < 0 && FLayout.PrevRow(row); ++k) {}
    const int pos = FLayout.PosAtX(row, x - r.left + FLeftPx);
    if (atRowEnd) *atRowEnd = pos == row.End && row.End < FBuffer.LineEnd(row.Line);
    return pos;
}

// ---------------------------------------------------------------- display rows

// The rows of the lines before `line`, summed as far as asked and kept:
// an edit drops only the sums after the line it changed.
int TCustomMemo::RowsBefore(int line) {
    if (FRowsBefore.empty()) FRowsBefore.push_back(0);
    while (static_cast<int>(FRowsBefore.size()) <= line) {
        const int done = static_cast<int>(FRowsBefore.size()) - 1;
        FRowsBefore.push_back(FRowsBefore.back() + FLayout.RowCount(done));
    }
    return FRowsBefore[static_cast<size_t>(line)];
}

int TCustomMemo::DisplayRowCount() {
    if (!FWordWrap) return FBuffer.LineCount();
    const int last = FBuffer.LineCount() - 1;
    return RowsBefore(last) + FLayout.RowCount(last);
}

int TCustomMemo::DisplayRowOfPos(int pos) {
    TTextLayout::TRow row = FLayout.RowAt(pos);
    if (!FWordWrap) return row.Line;
    return RowsBefore(row.Line) + row.Index;
}

// -1 past the last row.
int TCustomMemo::DisplayRowStart(int index) {
    if (index < 0) return -1;
    if (!FWordWrap) return index < FBuffer.LineCount() ? FBuffer.LineStart(index) : -1;
    if (index >= DisplayRowCount()) return -1;
    // The line whose rows hold it: the last whose sum before is <= index.
    const auto it = std::upper_bound(FRowsBefore.begin(), FRowsBefore.end(), index);
    const int line = static_cast<int>(it - FRowsBefore.begin()) - 1;
    TTextLayout::TRow row = FLayout.FirstRow(line);
    for (int k = index - FRowsBefore[static_cast<size_t>(line)]; k > 0; --k) FLayout.NextRow(row);
    return row.Start;
}

// ---------------------------------------------------------------- messages

bool TCustomMemo::ViewMessage(TMessage& m) {
    switch (m.Msg) {
    case WM_SETFONT:
        FFontHandle = msg::Font(m.WParam);
        MeasureFont();
        LayoutChanged();
        // The caret takes the new row height.
        if (FCaretShown) {
            DestroyCaret();
            FCaretShown = false;
            UpdateCaret();
        }
        m.Result = 0;
        return true;
    case WM_GETFONT: m.Result = reinterpret_cast<LRESULT>(FFontHandle); return true;
    case WM_SIZE:
        if (m.WParam != SIZE_MINIMIZED) LayoutChanged();
        m.Result = 0;
        return true;
    case WM_VSCROLL: VScrollCommand(msg::ScrollCode(m.WParam), true); m.Result = 0; return true;
    case WM_HSCROLL: HScrollCommand(msg::ScrollCode(m.WParam)); m.Result = 0; return true;
    case WM_MOUSEWHEEL: {
        UINT lines = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        FWheelDelta += msg::WheelDelta(m.WParam);
        const int notches = FWheelDelta / WHEEL_DELTA;
        FWheelDelta -= notches * WHEEL_DELTA;
        if (notches != 0) {
            const int step = lines == WHEEL_PAGESCROLL ? std::max(1, VisibleRows() - 1) : static_cast<int>(lines);
            ScrollRows(-notches * step, true);
        }
        m.Result = 0;
        return true;
    }
    case EM_GETLINECOUNT: m.Result = DisplayRowCount(); return true;
    case EM_LINEINDEX: {
        const int index = static_cast<int>(m.WParam);
        m.Result = DisplayRowStart(index < 0 ? DisplayRowOfPos(FCaret) : index);
        return true;
    }
    case EM_LINEFROMCHAR: {
        const int pos = static_cast<int>(m.WParam);
        m.Result = DisplayRowOfPos(pos < 0 ? SelMin() : pos);
        return true;
    }
    case EM_LINELENGTH: {
        const int pos = static_cast<int>(m.WParam);
        if (pos < 0) {
            // The characters on the selection's rows that are not selected.
            TTextLayout::TRow first = FLayout.RowAt(SelMin()), last = FLayout.RowAt(SelMax());
            m.Result = (SelMin() - first.Start) + (last.End - SelMax());
        } else {
            TTextLayout::TRow row = FLayout.RowAt(std::min(pos, FBuffer.Length()));
            m.Result = row.End - row.Start;
        }
        return true;
    }
    case EM_GETLINE: {
        const int start = DisplayRowStart(static_cast<int>(m.WParam));
        if (start < 0 || !m.LParam) {
            m.Result = 0;
            return true;
        }
        TTextLayout::TRow row = FLayout.RowAt(start);
        const int n = std::min(row.End - row.Start, msg::GetLineBufferSize(m.LParam));
        FBuffer.CopyTo(row.Start, n, msg::TextOut(m.LParam));
        m.Result = n;
        return true;
    }
    case EM_GETFIRSTVISIBLELINE: m.Result = DisplayRowOfPos(FTopPos); return true;
    case EM_SCROLL: {
        const int code = static_cast<int>(m.WParam);
        if (code != SB_LINEUP && code != SB_LINEDOWN && code != SB_PAGEUP && code != SB_PAGEDOWN) {
            m.Result = FALSE;
            return true;
        }
        const int before = DisplayRowOfPos(FTopPos);
        VScrollCommand(code, false);
        m.Result = msg::PackRowsScrolled(DisplayRowOfPos(FTopPos) - before);
        return true;
    }
    case EM_SCROLLCARET: ScrollToCaret(); UpdateCaret(); m.Result = TRUE; return true;
    case EM_LINESCROLL:
        ScrollHorz(static_cast<int>(m.WParam) * FAveCharWidth, false);
        ScrollRows(static_cast<int>(m.LParam), false);
        m.Result = TRUE;
        return true;
    case EM_POSFROMCHAR: {
        const int pos = static_cast<int>(m.WParam);
        if (pos < 0 || pos >= FBuffer.Length()) {
            m.Result = -1;
            return true;
        }
        POINT p = PosToPoint(pos);
        m.Result = static_cast<LRESULT>(msg::PackPoint(p.x, p.y));
        return true;
    }
    case EM_CHARFROMPOS: {
        const int pos = PointToPos(msg::XPos(m.LParam), msg::YPos(m.LParam));
        m.Result = msg::PackCharAndRow(pos, DisplayRowOfPos(pos));
        return true;
    }
    case EM_GETRECT: {
        if (m.LParam) *msg::Out<RECT>(m.LParam) = TextRect();
        m.Result = 0;
        return true;
    }
    default: return false;
    }
}
