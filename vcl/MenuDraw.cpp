#include "vcl/MenuDraw.h"

#include <algorithm>

#include "vcl/ScriptText.h"

namespace {

// Space around the text of an owner-drawn item, in pixels at 96 dpi.
constexpr int kTextGap = 4;       // after the check column, and at the right end
constexpr int kShortCutGap = 24;  // between caption and shortcut text

constexpr int kMinCheckSize = 13;
constexpr int kMinLineHeight = 4;
constexpr int kItemPadding = 6;   // above and below the caption together
constexpr int kCheckPenWidth = 2;

// The menu font as the user set it, at `ppi`; the caller deletes it.
HFONT CreateMenuFont(int ppi) {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    if (SystemParametersInfoForPPI(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, ppi))
        if (HFONT font = CreateFontIndirectW(&ncm.lfMenuFont)) return font;
    return nullptr; // the DC's own font serves
}

// Selects the menu font into a DC for the lifetime of the object.
class MenuFontSelection {
public:
    MenuFontSelection(HDC dc, int ppi) : FDC(dc), FFont(CreateMenuFont(ppi)) {
        if (FFont) FOld = SelectObject(FDC, FFont);
    }
    ~MenuFontSelection() {
        if (FFont) {
            SelectObject(FDC, FOld);
            DeleteObject(FFont);
        }
    }
    MenuFontSelection(const MenuFontSelection&) = delete;
    MenuFontSelection& operator=(const MenuFontSelection&) = delete;

private:
    HDC FDC;
    HFONT FFont;
    HGDIOBJ FOld = nullptr;
};

UINT PrefixFlags(const TMenuItem& item, UINT state) {
    if (!item.ShowAccelChar()) return DT_NOPREFIX;
    // The system hides access-key underlines until the keyboard is used.
    return (state & ODS_NOACCEL) ? DT_HIDEPREFIX : 0;
}

// A caption as drawn: "&&" shows "&", "&x" shows x underlined (accel its
// index, -1 for none or when the underline is hidden).
String DrawnCaption(const String& text, UINT prefixFlags, int& accel) {
    accel = -1;
    if (prefixFlags & DT_NOPREFIX) return text;
    String shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&' && accel < 0 && !(prefixFlags & DT_HIDEPREFIX)) accel = static_cast<int>(shown.size());
        }
        shown += text[i];
    }
    return shown;
}

// Text the menu font cannot show plainly (a complex script, characters it
// lacks) is measured and drawn shaped, with fallback fonts; other text the
// way the system draws menu text.
bool NeedsShaping(HDC dc, const String& text) {
    return NeedsScriptProcessing(dc, WStr(text), static_cast<int>(text.size()));
}

SIZE TextExtent(HDC dc, const String& text, UINT flags) {
    if (NeedsShaping(dc, text)) {
        int accel;
        const String shown = DrawnCaption(text, flags, accel);
        return ScriptTextExtent(dc, WStr(shown), static_cast<int>(shown.size()));
    }
    RECT r{0, 0, 0, 0};
    String measured = text.empty() ? String(u" ") : text; // an empty caption keeps a line's height
    DrawTextW(dc, WStr(measured), static_cast<int>(measured.size()), &r, flags | DT_CALCRECT | DT_SINGLELINE);
    SIZE s{r.right - r.left, r.bottom - r.top};
    if (text.empty()) s.cx = 0;
    return s;
}

// One line of text in `r`, vertically centred, left or right aligned (flags
// as DrawTextW's), in the DC's text colour.
void DrawItemText(HDC dc, const String& text, RECT r, UINT flags) {
    if (!NeedsShaping(dc, text)) {
        DrawTextW(dc, WStr(text), static_cast<int>(text.size()), &r, flags | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    int accel;
    const String shown = DrawnCaption(text, flags, accel);
    TScriptString line(dc, WStr(shown), static_cast<int>(shown.size()));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    const int x = (flags & DT_RIGHT) ? static_cast<int>(r.right) - line.Width() : static_cast<int>(r.left);
    const int y = static_cast<int>(r.top + r.bottom - tm.tmHeight) / 2;
    line.Out(x, y, ETO_CLIPPED, &r);
    if (accel >= 0) {
        const int a = line.CPtoX(accel, false), b = line.CPtoX(accel, true);
        RECT under{x + std::min(a, b), y + tm.tmAscent + 1, x + std::max(a, b), y + tm.tmAscent + 2};
        HBRUSH brush = CreateSolidBrush(GetTextColor(dc));
        FillRect(dc, &under, brush);
        DeleteObject(brush);
    }
}

int CheckColumnWidth(int ppi) {
    return std::max(GetSystemMetricsForPPI(SM_CXMENUCHECK, ppi), ScaleValue(kMinCheckSize, ppi)) +
           ScaleValue(kTextGap, ppi);
}

// A check mark in the text colour, centred in `box`.
void DrawCheckMark(HDC dc, const RECT& box, COLORREF color, int ppi) {
    int size = std::min<int>(box.right - box.left, box.bottom - box.top) / 2;
    if (size < 4) size = 4;
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, ScaleValue(kCheckPenWidth, ppi), color);
    HGDIOBJ old = SelectObject(dc, pen);
    POINT pts[3] = {{cx - size / 2, cy}, {cx - size / 6, cy + size / 3}, {cx + size / 2, cy - size / 3}};
    Polyline(dc, pts, 3);
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace

String NativeMenuItemText(const TMenuItem& item) {
    String text;
    if (item.ShowAccelChar()) {
        text = item.Caption();
    } else {
        text.reserve(item.Caption().size() + 4);
        for (Char c : item.Caption()) {
            text += c;
            if (c == u'&') text += u'&';
        }
    }
    String shortCut = ShortCutToText(item.ShortCut());
    if (!shortCut.empty()) text += u"\t" + shortCut;
    return text;
}

Char MenuItemAccelChar(const TMenuItem& item) {
    if (!item.ShowAccelChar()) return 0;
    const String& c = item.Caption();
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        if (c[i] != u'&') continue;
        if (c[i + 1] == u'&') {
            ++i; // "&&" is a literal "&"
            continue;
        }
        wchar_t ch[2] = {static_cast<wchar_t>(c[i + 1]), 0};
        CharUpperW(ch);
        return static_cast<Char>(ch[0]);
    }
    return 0;
}

void MeasureMenuItem(const TMenuItem& item, int ppi, UINT& width, UINT& height) {
    HDC dc = GetDC(nullptr);
    {
        MenuFontSelection font(dc, ppi);
        SIZE caption = TextExtent(dc, item.Caption(), PrefixFlags(item, 0));
        if (item.IsLine()) {
            width = 0;
            height = static_cast<UINT>(std::max<int>(caption.cy / 2, ScaleValue(kMinLineHeight, ppi)));
        } else {
            int w = CheckColumnWidth(ppi) + caption.cx + ScaleValue(kTextGap, ppi);
            String shortCut = ShortCutToText(item.ShortCut());
            if (!shortCut.empty()) w += ScaleValue(kShortCutGap, ppi) + TextExtent(dc, shortCut, DT_NOPREFIX).cx;
            width = static_cast<UINT>(w);
            height = static_cast<UINT>(std::max<int>(caption.cy + ScaleValue(kItemPadding, ppi),
                                                     GetSystemMetricsForPPI(SM_CYMENUCHECK, ppi)));
        }
    }
    ReleaseDC(nullptr, dc);
}

void DrawMenuItem(const TMenuItem& item, int ppi, HDC dc, const RECT& rect, UINT state) {
    const bool selected = (state & ODS_SELECTED) != 0;
    const bool disabled = (state & (ODS_GRAYED | ODS_DISABLED)) != 0;

    RECT r = rect;
    if (item.IsLine()) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
        RECT line{r.left + 2, (r.top + r.bottom) / 2 - 1, r.right - 2, (r.top + r.bottom) / 2 + 1};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }

    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    COLORREF textColor = GetSysColor(disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (disabled && selected && textColor == GetSysColor(COLOR_HIGHLIGHT)) textColor = GetSysColor(COLOR_MENU);

    MenuFontSelection font(dc, ppi);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, textColor);

    const int checkWidth = CheckColumnWidth(ppi), gap = ScaleValue(kTextGap, ppi);
    if (item.Checked()) DrawCheckMark(dc, RECT{r.left, r.top, r.left + checkWidth - gap, r.bottom}, textColor, ppi);

    RECT text{r.left + checkWidth, r.top, r.right - gap, r.bottom};
    const String& caption = item.Caption();
    DrawItemText(dc, caption, text, DT_LEFT | PrefixFlags(item, state));
    String shortCut = ShortCutToText(item.ShortCut());
    if (!shortCut.empty()) DrawItemText(dc, shortCut, text, DT_RIGHT | DT_NOPREFIX);
    // Images (ImageIndex) are left out until the library has an image list.

    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}
