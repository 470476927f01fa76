// TCustomMemo's painting: the rows in view, each piece by piece as the
// layout places them (TTextLayout::TPiece). A plain piece is drawn from the
// width table, character by character with the advances the layout measured;
// a shaped one (joined, reordered, from fallback fonts) from the analysis
// the layout keeps with its shape, with the selection drawn over the glyphs.
// Painting and hit-testing so agree to the pixel.
//
// The rows are drawn on a bitmap selected into the shaper's own memory DC:
// an analysis draws on the DC it was made on, so painting a shaped row that
// the layout has laid out analyses nothing.
#include "vcl/Memo.h"

#include <algorithm>
#include <string>

void TCustomMemo::WMEraseBkgnd(TMessage& m) { m.Result = 1; } // PaintWindow covers every pixel

// Drawn on a bitmap and copied to the window in one step: drawing on a
// window costs a trip to the display server per call under Wine (and
// flickers anywhere), drawing on a memory bitmap none.
void TCustomMemo::PaintWindow(HDC dc) {
    RECT client;
    GetClientRect(FHandle, &client);
    HDC mem = FShaper.DC();
    HBITMAP bitmap = mem ? CreateCompatibleBitmap(dc, std::max(1, static_cast<int>(client.right)),
                                                  std::max(1, static_cast<int>(client.bottom)))
                         : nullptr;
    if (!bitmap) {
        PaintText(dc, client);
        return;
    }
    // The DC outlives the paint: what the paint selects and sets into it
    // goes back afterwards.
    const int saved = SaveDC(mem);
    SelectObject(mem, bitmap);
    auto release = [&] {
        RestoreDC(mem, saved);
        DeleteObject(bitmap);
    };
    try {
        PaintText(mem, client);
    } catch (...) {
        release();
        throw;
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    release();
}

void TCustomMemo::PaintText(HDC dc, const RECT& client) {
    const RECT text = TextRect();
    const COLORREF back = ColorToRGB(FColor);
    HBRUSH brush = CreateSolidBrush(back);
    RECT margin{client.left, client.top, text.left, client.bottom};
    FillRect(dc, &margin, brush);
    margin = RECT{text.right, client.top, client.right, client.bottom};
    FillRect(dc, &margin, brush);
    margin = RECT{text.left, client.top, text.right, text.top};
    FillRect(dc, &margin, brush);
    margin = RECT{text.left, text.bottom, text.right, client.bottom};
    FillRect(dc, &margin, brush);

    // The font, the clipping and the colours go back after the paint.
    const int saved = SaveDC(dc);
    SelectObject(dc, FFontHandle ? FFontHandle : FFont.Handle());
    SetBkMode(dc, OPAQUE);
    IntersectClipRect(dc, text.left, text.top, text.right, text.bottom);
    TRowPaint paint;
    const bool focused = GetFocus() == FHandle;
    paint.SelFrom = focused ? SelMin() : 0;
    paint.SelTo = focused ? SelMax() : 0;
    paint.Back = back;
    paint.Fore = IsWindowEnabled(FHandle) ? ColorToRGB(FFont.Color()) : GetSysColor(COLOR_GRAYTEXT);
    TTextLayout::TRow row = TopRow();
    int y = text.top;
    bool more = true;
    while (more && y < text.bottom) {
        PaintRow(dc, row, y, text, paint);
        y += FLineHeight;
        more = FLayout.NextRow(row);
    }
    if (y < text.bottom) {
        RECT rest{text.left, y, text.right, text.bottom};
        FillRect(dc, &rest, brush);
    }
    RestoreDC(dc, saved);
    DeleteObject(brush);
}

// The pieces in view, left to right. A plain row fills its background as
// its runs draw; a row with shaped pieces is filled first, so that glyphs
// reaching past their piece stay whole.
void TCustomMemo::PaintRow(HDC dc, const TTextLayout::TRow& row, int y, const RECT& text, const TRowPaint& paint) {
    const int viewRight = FLeftPx + static_cast<int>(text.right - text.left);
    TTextLayout::TPiece piece = FLayout.PieceAtX(row, FLeftPx);
    const bool plain = !piece.Shape && piece.Start == row.Start && piece.End == row.End;
    RECT band{text.left, y, text.right, y + FLineHeight};
    SetBkColor(dc, paint.Back);
    if (!plain) ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &band, nullptr, 0, nullptr);
    int right = piece.X;
    for (;;) {
        right = piece.Shape ? PaintShapedPiece(dc, piece, y, text, paint) : PaintPlainPiece(dc, piece, y, text, paint);
        if (piece.End >= row.End || right >= viewRight) break;
        piece = FLayout.PieceAt(row, piece.End);
    }
    RECT rest{text.left - FLeftPx + right, y, text.right, y + FLineHeight};
    if (plain && rest.left < rest.right) {
        SetBkColor(dc, paint.Back);
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rest, nullptr, 0, nullptr);
    }
}

// In up to three runs (before, inside and after the selection), each drawn
// with the advances the layout measured; only the stretch in view.
int TCustomMemo::PaintPlainPiece(HDC dc, const TTextLayout::TPiece& piece, int y, const RECT& text,
                                 const TRowPaint& paint) {
    const int originX = text.left - FLeftPx;
    const int viewRight = FLeftPx + static_cast<int>(text.right - text.left);
    std::vector<wchar_t> chars;
    std::vector<INT> dx;
    int x = piece.X, start = -1, startX = piece.X, p = piece.Start;
    while (p < piece.End && x < viewRight) {
        Char c = FBuffer.At(p);
        int units = 1;
        int w;
        if (c == u'\t') {
            w = FLayout.NextTabStop(x) - x;
            c = u' ';
        } else {
            char32_t cp = TTextLayout::CodePointAt(FBuffer, p, piece.End, units);
            w = FWidths.Width(cp);
        }
        if (x + w > FLeftPx && start < 0) {
            start = p;
            startX = x;
        }
        if (start >= 0) {
            chars.push_back(static_cast<wchar_t>(c));
            dx.push_back(w);
            if (units == 2) {
                chars.push_back(static_cast<wchar_t>(FBuffer.At(p + 1)));
                dx.push_back(0);
            }
        }
        x += w;
        p += units;
    }
    if (start < 0) start = p, startX = x;

    auto run = [&](int from, int to, int fromX, bool selected) -> int {
        int runX = fromX;
        for (int i = from - start; i < to - start; ++i) runX += dx[static_cast<size_t>(i)];
        RECT cell{originX + fromX, y, originX + runX, y + FLineHeight};
        SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : paint.Back);
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : paint.Fore);
        ExtTextOutW(dc, cell.left, y, ETO_OPAQUE | ETO_CLIPPED, &cell, chars.data() + (from - start),
                    static_cast<UINT>(to - from), dx.data() + (from - start));
        return runX;
    };
    const int end = p;
    const int a = std::clamp(paint.SelFrom, start, end), b = std::clamp(paint.SelTo, start, end);
    int runX = startX;
    if (a > start) runX = run(start, a, runX, false);
    if (b > a) runX = run(a, b, runX, true);
    if (end > b) runX = run(b, end, runX, false);
    return runX;
}

// Drawn from the analysis kept with the piece's shape when the paint goes to
// the shaper's DC, else analysed on this DC; the row's band is filled.
int TCustomMemo::PaintShapedPiece(HDC dc, const TTextLayout::TPiece& piece, int y, const RECT& text,
                                  const TRowPaint& paint) {
    RECT band{text.left, y, text.right, y + FLineHeight};
    SetBkColor(dc, paint.Back);
    SetTextColor(dc, paint.Fore);
    const int a = std::clamp(paint.SelFrom, piece.Start, piece.End) - piece.Start;
    const int b = std::clamp(paint.SelTo, piece.Start, piece.End) - piece.Start;
    const int x = text.left - FLeftPx + piece.X;
    const TScriptString* drawing = FShaper.DrawingFor(*piece.Shape, dc);
    if (drawing && GetCurrentObject(dc, OBJ_FONT) == FShaper.Font()) {
        // Only the piece's own part of a longer stretch.
        RECT clip = band;
        if (piece.Shape->Stops.size() > static_cast<size_t>(piece.End - piece.Start))
            clip.right = std::min(clip.right, static_cast<LONG>(x + piece.Width));
        drawing->Out(x, y, ETO_CLIPPED, &clip, a, b);
    } else {
        const int n = piece.End - piece.Start;
        std::u16string chars(static_cast<size_t>(n), u'\0');
        FBuffer.CopyTo(piece.Start, n, chars.data());
        TFontShaper::Analyse(dc, chars.data(), n, FLayout.Tabs(), piece.X)->Out(x, y, ETO_CLIPPED, &band, a, b);
    }
    return piece.X + piece.Width;
}
