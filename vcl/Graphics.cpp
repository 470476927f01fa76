/*
 * Turns colour names and numbers into GDI colours, answers resolution queries with fallbacks for
 * older systems, and keeps the GDI objects behind fonts, brushes, pens and a canvas. Fonts,
 * brushes and pens hold plain settings and make their GDI object on the first call to Handle(). A
 * change clears that cached object, runs OnChange and then deletes the old one. The canvas listens
 * to OnChange on its own three objects, so it can put the DC's originals back before the deletion.
 * Drawing methods first call the Require methods, which check the DC and select what is needed.
 */
#include "vcl/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <iterator>
#include <utility>

#include "vcl/ScriptText.h"
#include "vcl/core/FormReader.h"

// ---------------------------------------------------------------- colours

namespace {

struct ColorName {
    const char16_t* Name;
    TColor Value;
};

// Plain colours have red in the low byte, so clRed is 0x0000FF and clBlue 0xFF0000. Two names may
// share a value, as clGray and clDkGray do; the lookup goes from name to value only.
constexpr ColorName kColorNames[] = {
    {u"clBlack", clBlack},
    {u"clMaroon", 0x000080},
    {u"clGreen", 0x008000},
    {u"clOlive", 0x008080},
    {u"clNavy", 0x800000},
    {u"clPurple", 0x800080},
    {u"clTeal", 0x808000},
    {u"clGray", 0x808080},
    {u"clSilver", 0xC0C0C0},
    {u"clRed", 0x0000FF},
    {u"clLime", 0x00FF00},
    {u"clYellow", 0x00FFFF},
    {u"clBlue", 0xFF0000},
    {u"clFuchsia", 0xFF00FF},
    {u"clAqua", 0xFFFF00},
    {u"clLtGray", 0xC0C0C0},
    {u"clDkGray", 0x808080},
    {u"clWhite", clWhite},
    {u"clNone", clNone},
    {u"clDefault", clDefault},
    {u"clScrollBar", clScrollBar},
    {u"clBackground", clBackground},
    {u"clActiveCaption", clSystemColor | COLOR_ACTIVECAPTION},
    {u"clInactiveCaption", clSystemColor | COLOR_INACTIVECAPTION},
    {u"clMenu", clMenu},
    {u"clWindow", clWindow},
    {u"clWindowFrame", clSystemColor | COLOR_WINDOWFRAME},
    {u"clMenuText", clMenuText},
    {u"clWindowText", clWindowText},
    {u"clCaptionText", clSystemColor | COLOR_CAPTIONTEXT},
    {u"clActiveBorder", clSystemColor | COLOR_ACTIVEBORDER},
    {u"clInactiveBorder", clSystemColor | COLOR_INACTIVEBORDER},
    {u"clAppWorkSpace", clSystemColor | COLOR_APPWORKSPACE},
    {u"clHighlight", clHighlight},
    {u"clHighlightText", clHighlightText},
    {u"clBtnFace", clBtnFace},
    {u"clBtnShadow", clBtnShadow},
    {u"clGrayText", clGrayText},
    {u"clBtnText", clBtnText},
    {u"clInactiveCaptionText", clSystemColor | COLOR_INACTIVECAPTIONTEXT},
    {u"clBtnHighlight", clBtnHighlight},
    {u"cl3DDkShadow", clSystemColor | COLOR_3DDKSHADOW},
    {u"cl3DLight", clSystemColor | COLOR_3DLIGHT},
    {u"clInfoText", clSystemColor | COLOR_INFOTEXT},
    {u"clInfoBk", clInfoBk},
};

// Decimal, or hexadecimal after "$" or "0x", with an optional minus sign;
// the whole text must be the number and fit 32 bits.
bool ParseColorNumber(StringView s, TColor& color) {
    bool negative = false;
    size_t i = 0;
    if (i < s.size() && s[i] == u'-') {
        negative = true;
        ++i;
    }
    int base = 10;
    if (i < s.size() && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Rejects text with no digits after the prefix: an empty string, "-", "$" or "0x".
    if (i >= s.size()) return false;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        Char c = s[i];
        int d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else return false;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checking after each digit keeps the value within 32 bits, so the next multiplication by
        // 10 or 16 cannot overflow the 64-bit variable, however long the text is.
        if (value > 0xFFFFFFFFull) return false;
    }
    // Hexadecimal colours are written as unsigned 32-bit patterns
    // ("$FF00000F" is a system colour); decimal ones as signed numbers.
    if (base == 10 && value > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
    // The sign is applied in unsigned arithmetic, which wraps without overflow. "-16777201"
    // becomes 0xFF00000F, the same colour as "$FF00000F".
    uint32_t bits = static_cast<uint32_t>(value);
    if (negative) bits = 0u - bits;
    color = static_cast<TColor>(bits);
    return true;
}

} // namespace

COLORREF ColorToRGB(TColor color) {
    // The high bit makes a system colour negative as an int32_t, and its low byte is the index:
    // 0xFF00000F asks for system colour 15. clNone and clDefault are positive, so they pass
    // through unchanged as numbers.
    if (color < 0) return GetSysColor(color & 0xFF);
    return static_cast<COLORREF>(color);
}

bool IdentToColor(StringView ident, TColor& color) {
    for (const ColorName& n : kColorNames)
        if (SameTextAscii(n.Name, ident)) {
            color = n.Value;
            return true;
        }
    // Names are tried first; text that matches none must be a complete number. On failure `color`
    // is left untouched.
    return ParseColorNumber(ident, color);
}

TColor ReadColor(TReader& r, const TValue& v) {
    if (v.kind == TValue::Kind::Integer) {
        // A stored system colour is the signed value of its 32-bit pattern;
        // some writers store the unsigned one.
        if (v.Int < INT32_MIN || v.Int > static_cast<int64_t>(UINT32_MAX)) r.BadValue(v);
        // Going through uint32_t makes both stored forms equal: -16777201 and 4278190095 each give
        // the pattern 0xFF00000F.
        return static_cast<TColor>(static_cast<uint32_t>(v.Int));
    }
    TColor c;
    if (v.kind == TValue::Kind::Ident && IdentToColor(v.Str, c)) return c;
    // BadValue must not return: no colour is left to give back here, and the range check above
    // also relies on it to stop.
    r.BadValue(v);
}

int ScreenPixelsPerInch() {
    // The static is initialised on the first call and kept for the life of the process. 96 stands
    // in when there is no screen DC or the reported value is not positive.
    static const int ppi = [] {
        HDC dc = GetDC(nullptr);
        int v = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc) ReleaseDC(nullptr, dc);
        return v > 0 ? v : 96;
    }();
    return ppi;
}

// The per-monitor functions came with Windows 10 1607; the programs still
// start on systems without them.
namespace {

// Looks up an export of the already loaded user32.dll and returns null if this system lacks it. F
// must match the real signature and calling convention, since the casts switch off type checking.
template <class F>
F User32Function(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

using GetDpiForSystemFn = UINT(WINAPI*)();
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// Each pointer is looked up separately and may be null on its own, so callers test the one they
// use.
struct TDpiFunctions {
    GetDpiForSystemFn ForSystem = User32Function<GetDpiForSystemFn>("GetDpiForSystem");
    GetDpiForWindowFn ForWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    GetSystemMetricsForDpiFn Metrics = User32Function<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
    SystemParametersInfoForDpiFn Parameters =
        User32Function<SystemParametersInfoForDpiFn>("SystemParametersInfoForDpi");
    AdjustWindowRectExForDpiFn AdjustRect = User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
};

const TDpiFunctions& DpiFunctions() {
    // The lookups run once, on first use; later calls share the same table.
    static const TDpiFunctions functions;
    return functions;
}

} // namespace

int SystemPixelsPerInch() {
    if (auto f = DpiFunctions().ForSystem) {
        const UINT v = f();
        if (v > 0) return static_cast<int>(v);
    }
    return ScreenPixelsPerInch();
}

int WindowPixelsPerInch(HWND wnd) {
    if (auto f = DpiFunctions().ForWindow; f && wnd) {
        const UINT v = f(wnd);
        // A result of 0 means the window handle was not valid, so the system's resolution is used
        // instead.
        if (v > 0) return static_cast<int>(v);
    }
    return SystemPixelsPerInch();
}

int GetSystemMetricsForPPI(int index, int ppi) {
    if (auto f = DpiFunctions().Metrics) return f(index, static_cast<UINT>(ppi));
    // The plain metric belongs to the system's resolution and is scaled from there with rounding:
    // 17 pixels at 96, asked for at 144, give 25.5 and so 26.
    return MulDiv(GetSystemMetrics(index), ppi, SystemPixelsPerInch());
}

bool SystemParametersInfoForPPI(UINT action, UINT param, void* data, int ppi) {
    // A failed call also falls through, not just a missing function, because the per-resolution
    // version accepts only a few actions. The plain call below then answers without scaling.
    if (auto f = DpiFunctions().Parameters; f && f(action, param, data, 0, static_cast<UINT>(ppi))) return true;
    return SystemParametersInfoW(action, param, data, 0) != FALSE;
}

void AdjustWindowRectForPPI(RECT& rect, DWORD style, DWORD exStyle, int ppi) {
    if (auto f = DpiFunctions().AdjustRect; f && f(&rect, style, FALSE, exStyle, static_cast<UINT>(ppi))) return;
    // Adjusting an empty rectangle yields the frame alone, with left and top negative or zero.
    // Only that is scaled, so the caller's client size stays as given: a top of -31 at 96 becomes
    // -62 at 192 and moves rect.top up by 62.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int system = SystemPixelsPerInch();
    rect.left += MulDiv(frame.left, ppi, system);
    rect.top += MulDiv(frame.top, ppi, system);
    rect.right += MulDiv(frame.right, ppi, system);
    rect.bottom += MulDiv(frame.bottom, ppi, system);
}

// ---------------------------------------------------------------- TFont

namespace {

// A raster face ("MS Sans Serif") exists in a few sizes only, drawn for the
// common resolutions; asked for a size it lacks, as at 192 dpi, GDI gives a
// smaller one. The outline face of the same look then stands in, so text is
// as large as asked and sharp.
constexpr const char16_t* kOutlineFace = u"Tahoma";
// How far the size GDI found may be from the one asked for.
constexpr int kRasterSizeTolerance = 1;

void SetFaceName(LOGFONTW& lf, const String& name) {
    // Leaves room for the terminating null: LF_FACESIZE is 32, so at most 31 characters are kept.
    // The whole array is cleared first, so a shorter second name leaves nothing of the first
    // behind.
    const String face = name.substr(0, LF_FACESIZE - 1);
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), L'\0');
    face.copy(reinterpret_cast<char16_t*>(lf.lfFaceName), face.size());
}

// `height` as LOGFONT takes it: negative a character height, positive a
// cell height, 0 the face's default.
bool LacksRasterSize(HFONT font, int height) {
    // With no particular height asked for, there is nothing to compare.
    if (height == 0) return false;
    HDC dc = GetDC(nullptr);
    if (!dc) return false;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    const bool measured = GetTextMetricsW(dc, &tm) != FALSE;
    // The font must leave the DC before the DC is released, or the caller could not delete it.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Vector and TrueType fonts scale to the requested size. A font that could not be measured is
    // kept as well.
    if (!measured || (tm.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE))) return false;
    // Compares like with like: a character height excludes the internal leading, a cell height
    // includes it. For a height of -21, a found character height of 20 is accepted, while 16
    // differs by 5 and counts as lacking.
    const int found = height < 0 ? tm.tmHeight - tm.tmInternalLeading : tm.tmHeight;
    return std::abs(found - std::abs(height)) > kRasterSizeTolerance;
}

int ReadCharset(TReader& r, const TValue& v) {
    if (v.kind == TValue::Kind::Integer) {
        // The range is that of a BYTE, to which Handle() narrows the character set.
        if (v.Int < 0 || v.Int > 255) r.BadValue(v);
        return static_cast<int>(v.Int);
    }
    return r.Enum<int>(v, {{u"ANSI_CHARSET", ANSI_CHARSET},
                           {u"DEFAULT_CHARSET", DEFAULT_CHARSET},
                           {u"SYMBOL_CHARSET", SYMBOL_CHARSET},
                           {u"MAC_CHARSET", MAC_CHARSET},
                           {u"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
                           {u"HANGEUL_CHARSET", HANGEUL_CHARSET},
                           {u"JOHAB_CHARSET", JOHAB_CHARSET},
                           {u"GB2312_CHARSET", GB2312_CHARSET},
                           {u"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
                           {u"GREEK_CHARSET", GREEK_CHARSET},
                           {u"TURKISH_CHARSET", TURKISH_CHARSET},
                           {u"VIETNAMESE_CHARSET", VIETNAMESE_CHARSET},
                           {u"HEBREW_CHARSET", HEBREW_CHARSET},
                           {u"ARABIC_CHARSET", ARABIC_CHARSET},
                           {u"BALTIC_CHARSET", BALTIC_CHARSET},
                           {u"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
                           {u"THAI_CHARSET", THAI_CHARSET},
                           {u"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET},
                           {u"OEM_CHARSET", OEM_CHARSET}});
}

// The values are single bits, so one number holds a whole set: bold and underlined is 1 + 4 = 5.
constexpr TIdentValue<uint32_t> kFontStyleNames[] = {
    {u"fsBold", fsBold}, {u"fsItalic", fsItalic}, {u"fsUnderline", fsUnderline}, {u"fsStrikeOut", fsStrikeOut}};

} // namespace

// Ties property names to the setters, so a value read from a form takes the same path as one set
// in code, OnChange included. Size has no field of its own: SetSize stores it as a Height at the
// current resolution.
const TClassInfo TFont::StaticClass{
    u"TFont",
    &TPersistent::StaticClass,
    {
        {u"Name", Prop<&TFont::SetName>},
        {u"Height", Prop<&TFont::SetHeight>},
        {u"Size", Prop<&TFont::SetSize>},
        {u"Color", Prop<&TFont::SetColor, ReadColor>},
        {u"Charset", Prop<&TFont::SetCharset, ReadCharset>},
        {u"Style", Prop<&TFont::SetStyle, ReadSet<kFontStyleNames>>},
    }};

TFont::TFont() = default;

TFont::~TFont() {
    // The handle may be the stock font that Handle() falls back to; deleting a stock object does
    // no harm.
    if (FHandle) DeleteObject(FHandle);
}

void TFont::Assign(const TFont& other) {
    if (&other == this) return;
    // Copied before the comparison, so the resolution is taken over even when the rest is equal.
    // It raises no OnChange, as the GDI font depends on Height alone. The listener itself is not
    // copied.
    FPixelsPerInch = other.FPixelsPerInch;
    const bool sameFont = FName == other.FName && FHeight == other.FHeight && FCharset == other.FCharset &&
                          FStyle == other.FStyle;
    if (sameFont && FColor == other.FColor) return; // no change
    FName = other.FName;
    FHeight = other.FHeight;
    FColor = other.FColor;
    FCharset = other.FCharset;
    FStyle = other.FStyle;
    // A difference in colour alone keeps the cached GDI font; any other difference discards it.
    if (sameFont)
        ColorChanged();
    else
        Changed();
}

void TFont::SetName(const String& v) {
    // An empty name is ignored and the current face stays.
    if (v == FName || v.empty()) return;
    FName = v;
    Changed();
}

void TFont::SetHeight(int v) {
    if (v == FHeight) return;
    FHeight = v;
    Changed();
}

// Size and Height convert at the font's resolution; a positive Height (a
// cell height) gives a negative Size, as the conversion is the same.
int TFont::Size() const { return -MulDiv(FHeight, 72, FPixelsPerInch); }
// 8 points at 96 pixels per inch give 10.67, stored as a Height of -11; Size() turns that into
// 8.25 and reports 8. At 192 the same 8 points give -21.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, FPixelsPerInch, 72)); }

void TFont::SetPixelsPerInch(int v) {
    // Zero and negative values are ignored, as Size() divides by this. The cached font stays valid
    // because Height does not change.
    if (v > 0) FPixelsPerInch = v;
}

void TFont::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    ColorChanged();
}

// The colour is not part of the GDI font (the canvas sets it on the DC):
// listeners hear of it and the font stays, so a grid that changes the text
// colour from cell to cell makes no font at all.
void TFont::ColorChanged() {
    if (OnChange) OnChange(this);
}

void TFont::SetCharset(int v) {
    if (v == FCharset) return;
    FCharset = v;
    Changed();
}

void TFont::SetStyle(TFontStyles v) {
    if (v == FStyle) return;
    FStyle = v;
    Changed();
}

// Makes the font on first use and caches it, hence the mutable field. The font object keeps
// ownership: callers must not delete the handle, nor use it after the next change to name, height,
// character set or style.
HFONT TFont::Handle() const {
    if (!FHandle) {
        LOGFONTW lf{};
        lf.lfHeight = FHeight;
        lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (FStyle & fsItalic) ? TRUE : FALSE;
        lf.lfUnderline = (FStyle & fsUnderline) ? TRUE : FALSE;
        lf.lfStrikeOut = (FStyle & fsStrikeOut) ? TRUE : FALSE;
        lf.lfCharSet = static_cast<BYTE>(FCharset);
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = DEFAULT_PITCH;
        SetFaceName(lf, FName);
        FHandle = CreateFontIndirectW(&lf);
        // The size can be judged only on a created font, so the requested face is made first and
        // measured. The substitute keeps the other settings, and FName still reports the face that
        // was asked for.
        if (FHandle && LacksRasterSize(FHandle, FHeight)) {
            SetFaceName(lf, kOutlineFace);
            // The first font is deleted only once the substitute exists; if that cannot be made,
            // the smaller raster font remains in use.
            if (HFONT outline = CreateFontIndirectW(&lf)) {
                DeleteObject(FHandle);
                FHandle = outline;
            }
        }
        if (!FHandle) FHandle = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    return FHandle;
}

// The listeners run before the old font goes, so one that holds it selected
// in a DC can deselect it first (a selected object cannot be deleted).
void TFont::Changed() {
    // Clearing the field first means that a listener calling Handle() gets a font with the new
    // settings, and that a nested change cannot delete the old one twice.
    HFONT old = std::exchange(FHandle, nullptr);
    if (OnChange) OnChange(this);
    if (old) DeleteObject(old);
}

// ---------------------------------------------------------------- TBrush, TPen

TBrush::~TBrush() {
    if (FHandle) DeleteObject(FHandle);
}

void TBrush::SetColor(TColor v) {
    // Setting the same colour on a clear brush still counts as a change, because it makes the
    // brush solid.
    if (v == FColor && FStyle == TBrushStyle::bsSolid) return;
    FColor = v;
    FStyle = TBrushStyle::bsSolid; // giving a brush a colour makes it solid
    Changed();
}

void TBrush::SetStyle(TBrushStyle v) {
    if (v == FStyle) return;
    FStyle = v;
    Changed();
}

// A clear brush is the stock null brush, which is never deleted.
HBRUSH TBrush::Handle() const {
    if (FStyle == TBrushStyle::bsClear) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    if (!FHandle) FHandle = CreateSolidBrush(ColorToRGB(FColor));
    return FHandle;
}

void TBrush::Changed() {
    // While the brush is clear, nothing is cached and there is nothing to delete. The listener
    // must still run then, since a canvas may have the null brush selected.
    HBRUSH old = std::exchange(FHandle, nullptr);
    if (OnChange) OnChange(this);
    if (old) DeleteObject(old);
}

TPen::~TPen() {
    if (FHandle) DeleteObject(FHandle);
}

void TPen::SetColor(TColor v) {
    if (v == FColor) return;
    FColor = v;
    Changed();
}

void TPen::SetWidth(int v) {
    // Negative widths are ignored. 0 is allowed and gives GDI's thinnest pen, one pixel wide.
    if (v == FWidth || v < 0) return;
    FWidth = v;
    Changed();
}

HPEN TPen::Handle() const {
    if (!FHandle) FHandle = CreatePen(PS_SOLID, FWidth, ColorToRGB(FColor));
    return FHandle;
}

void TPen::Changed() {
    // The same order as for fonts and brushes: clear the cache, let the canvas deselect the pen,
    // then delete it.
    HPEN old = std::exchange(FHandle, nullptr);
    if (OnChange) OnChange(this);
    if (old) DeleteObject(old);
}

// ---------------------------------------------------------------- TCanvas

// Each of font, brush and pen is selected into the DC the first time a
// drawing operation needs it; FOldX then holds what the DC had before and is
// put back when the object changes, the DC changes or the canvas goes.
TCanvas::TCanvas() {
    // These handlers occupy the OnChange of the canvas's own objects; replacing one would leave
    // the old GDI object selected when it is deleted. A null FOldX means the canvas has nothing of
    // that kind selected, so the exchange makes the next Require call select afresh.
    FFont.OnChange = [this](TObject*) {
        if (FOldFont) SelectObject(FHandle, std::exchange(FOldFont, nullptr));
    };
    FBrush.OnChange = [this](TObject*) {
        if (FOldBrush) SelectObject(FHandle, std::exchange(FOldBrush, nullptr));
    };
    FPen.OnChange = [this](TObject*) {
        if (FOldPen) SelectObject(FHandle, std::exchange(FOldPen, nullptr));
    };
}

// The body runs before the members are destroyed, so the font, brush and pen are out of the DC
// when their destructors delete the handles. The DC must still be valid here unless the handle was
// set to null before.
TCanvas::~TCanvas() { Deselect(); }

void TCanvas::SetHandle(HDC dc) {
    if (dc == FHandle) return;
    // Must come before the assignment, as the saved originals belong to the old DC. For the same
    // reason, code that releases a DC should first set another handle or null.
    Deselect();
    FHandle = dc;
}

// Puts back the three selected objects only; text colour, background colour and background mode
// stay as the last drawing call set them.
void TCanvas::Deselect() {
    if (!FHandle) return;
    if (FOldFont) SelectObject(FHandle, std::exchange(FOldFont, nullptr));
    if (FOldBrush) SelectObject(FHandle, std::exchange(FOldBrush, nullptr));
    if (FOldPen) SelectObject(FHandle, std::exchange(FOldPen, nullptr));
}

void TCanvas::RequireFont() {
    if (!FHandle) throw Exception(u"Canvas does not allow drawing");
    if (!FOldFont) FOldFont = SelectObject(FHandle, FFont.Handle());
    // Set on each call, not just on selection, which is what lets a colour change keep the same
    // GDI font.
    SetTextColor(FHandle, ColorToRGB(FFont.Color()));
}

void TCanvas::RequireBrush() {
    if (!FHandle) throw Exception(u"Canvas does not allow drawing");
    if (!FOldBrush) FOldBrush = SelectObject(FHandle, FBrush.Handle());
    // The background mode decides what lies behind text: a clear brush leaves the existing pixels
    // between the strokes, a solid one fills them with its colour.
    if (FBrush.Style() == TBrushStyle::bsClear) {
        SetBkMode(FHandle, TRANSPARENT);
    } else {
        SetBkMode(FHandle, OPAQUE);
        SetBkColor(FHandle, ColorToRGB(FBrush.Color()));
    }
}

void TCanvas::RequirePen() {
    if (!FHandle) throw Exception(u"Canvas does not allow drawing");
    if (!FOldPen) FOldPen = SelectObject(FHandle, FPen.Handle());
}

int TCanvas::TextWidth(StringView text) {
    RequireFont();
    // Measures through the same script routines and reading direction that TextOut draws with, so
    // shaped text is measured as it appears. The length is passed because a view need not end in a
    // null.
    return ScriptTextExtent(FHandle, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()),
                            (FTextFlags & ETO_RTLREADING) != 0)
        .cx;
}

int TCanvas::TextHeight(StringView text) {
    RequireFont();
    // Starts at zero, so a failed measurement gives a height of 0.
    SIZE sz{};
    GetTextExtentPoint32W(FHandle, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &sz);
    return sz.cy;
}

void TCanvas::TextOut(int x, int y, StringView text) {
    RequireFont();
    RequireBrush();
    ScriptTextOut(FHandle, x, y, 0, nullptr, reinterpret_cast<const wchar_t*>(text.data()),
                  static_cast<int>(text.size()), (FTextFlags & ETO_RTLREADING) != 0);
}

void TCanvas::TextRect(const RECT& r, int x, int y, StringView text) {
    RequireFont();
    RequireBrush();
    UINT options = ETO_CLIPPED;
    // ETO_OPAQUE fills the rectangle with the background colour that RequireBrush has just set.
    // With a clear brush the text is only clipped, and what was there shows through.
    if (FBrush.Style() != TBrushStyle::bsClear) options |= ETO_OPAQUE;
    ScriptTextOut(FHandle, x, y, options, &r, reinterpret_cast<const wchar_t*>(text.data()),
                  static_cast<int>(text.size()), (FTextFlags & ETO_RTLREADING) != 0);
}

void TCanvas::FillRect(const RECT& r) {
    // Besides selecting the brush, this raises the exception when there is no DC. The GDI call
    // then takes the brush explicitly; a clear brush paints nothing.
    RequireBrush();
    ::FillRect(FHandle, &r, FBrush.Handle());
}

void TCanvas::FrameRect(const RECT& r) {
    // The border is drawn with the brush, not the pen, and is one pixel wide whatever the pen's
    // width.
    RequireBrush();
    ::FrameRect(FHandle, &r, FBrush.Handle());
}

void TCanvas::MoveTo(int x, int y) {
    RequirePen();
    // The position is kept in the DC, not in the canvas, so a LineTo after SetHandle starts from
    // the new DC's own position.
    MoveToEx(FHandle, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    // GDI leaves out the end point: a line from (0, 0) to (5, 0) colours x = 0 to 4.
    RequirePen();
    ::LineTo(FHandle, x, y);
}

void TCanvas::Rectangle(const RECT& r) {
    // Needs both objects: the pen draws the outline and the brush fills the inside, so a clear
    // brush leaves an outline only. The right and bottom coordinates lie just outside the figure.
    RequirePen();
    RequireBrush();
    ::Rectangle(FHandle, r.left, r.top, r.right, r.bottom);
}
