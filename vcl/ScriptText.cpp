#include "vcl/ScriptText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <string>

namespace {

// The analysis's flags as the edit control's: glyphs, a fallback font for
// what the font lacks, and linked fonts for East Asian text.
constexpr DWORD kAnalyseFlags = SSA_GLYPHS | SSA_FALLBACK | SSA_LINK;
constexpr int kBlocks = 256;

bool IsSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Per font description: which characters need the script processor, one
// bit per character of the first plane, filled a block at a time.
struct TFontCoverage {
    std::array<bool, kBlocks> Loaded{};
    std::array<std::array<uint64_t, 4>, kBlocks> Needs{};
};

// Fonts are told apart by their description, not their handle: handles are
// made and deleted freely (a colour change makes none, a size change does),
// and a deleted handle's value comes back for another font.
TFontCoverage& CoverageOf(HDC dc) {
    static std::map<std::string, std::unique_ptr<TFontCoverage>> cache;
    LOGFONTW lf{};
    GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof lf, &lf);
    // The face name's bytes past its terminator are whatever the creator
    // left there.
    const size_t face = wcsnlen(lf.lfFaceName, LF_FACESIZE);
    std::memset(lf.lfFaceName + face, 0, (LF_FACESIZE - face) * sizeof(wchar_t));
    std::string key(reinterpret_cast<const char*>(&lf), sizeof lf);
    auto& slot = cache[key];
    if (!slot) slot = std::make_unique<TFontCoverage>();
    return *slot;
}

void LoadBlock(HDC dc, TFontCoverage& coverage, size_t block) {
    bool needs[256];
    ClassifyCharBlock(dc, static_cast<char32_t>(block << 8), needs);
    auto& bits = coverage.Needs[block];
    bits.fill(0);
    for (size_t i = 0; i < 256; ++i)
        if (needs[i]) bits[i >> 6] |= uint64_t{1} << (i & 63);
    coverage.Loaded[block] = true;
}

} // namespace

void ClassifyCharBlock(HDC dc, char32_t first, bool* needs) {
    wchar_t chars[256];
    WORD glyphs[256];
    for (int i = 0; i < 256; ++i) chars[i] = static_cast<wchar_t>(first + static_cast<char32_t>(i));
    // A font without a glyph table (a bitmap font) cannot say; its
    // characters are taken as present, as the plain path always did.
    const bool known = GetGlyphIndicesW(dc, chars, 256, glyphs, GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR;
    // Combining marks form clusters with their base whatever the script.
    // (Wine counts letters with a diacritic, as U+00E9, as nonspacing too;
    // they are letters.)
    WORD types[256] = {};
    GetStringTypeW(CT_CTYPE3, chars, 256, types);
    for (int i = 0; i < 256; ++i) {
        const wchar_t c = chars[i];
        if (IsSurrogate(c)) {
            needs[i] = true;
        } else if (c < 0x20) {
            needs[i] = false; // control characters: the callers' own business
        } else {
            const bool mark = (types[i] & C3_NONSPACING) && !(types[i] & C3_ALPHA);
            needs[i] = (known && glyphs[i] == 0xFFFF) || mark || ScriptIsComplex(&c, 1, SIC_COMPLEX) == S_OK;
        }
    }
}

bool NeedsScriptProcessing(HDC dc, const wchar_t* text, int length) {
    TFontCoverage* coverage = nullptr;
    for (int i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c < 0x80 && c >= 0x20) continue; // never complex; every font has ASCII
        if (!coverage) coverage = &CoverageOf(dc);
        const size_t block = c >> 8;
        if (!coverage->Loaded[block]) LoadBlock(dc, *coverage, block);
        const size_t i8 = c & 0xFF;
        if (coverage->Needs[block][i8 >> 6] & (uint64_t{1} << (i8 & 63))) return true;
    }
    return false;
}

// ---------------------------------------------------------------- TScriptString

TScriptString::TScriptString(HDC dc, const wchar_t* text, int length, DWORD flags, int tabWidth) {
    if (length <= 0) return;
    int stops[1] = {tabWidth};
    SCRIPT_TABDEF tabs{};
    if (tabWidth > 0) {
        tabs.cTabStops = 1;
        tabs.iScale = 4; // stops are in device units already
        tabs.pTabStops = stops;
        flags |= SSA_TAB;
    }
    SCRIPT_STATE state{};
    if (flags & SSA_RTL) state.uBidiLevel = 1;
    const HRESULT hr = ScriptStringAnalyse(dc, text, length, length * 3 / 2 + 16, -1, kAnalyseFlags | flags, 0, nullptr,
                                           &state, nullptr, tabWidth > 0 ? &tabs : nullptr, nullptr, &FAnalysis);
    if (FAILED(hr))
        FAnalysis = nullptr;
    else
        FLength = length;
}

TScriptString::~TScriptString() {
    if (FAnalysis) ScriptStringFree(&FAnalysis);
}

int TScriptString::Width() const {
    if (!FAnalysis) return 0;
    const SIZE* size = ScriptString_pSize(FAnalysis);
    return size ? static_cast<int>(size->cx) : 0;
}

int TScriptString::CPtoX(int cp, bool trailing) const {
    int x = 0;
    if (FAnalysis) ScriptStringCPtoX(FAnalysis, cp, trailing ? TRUE : FALSE, &x);
    return x;
}

int TScriptString::XtoBoundary(int x) const {
    int cp = 0, trailing = 0;
    if (FAnalysis) ScriptStringXtoCP(FAnalysis, x, &cp, &trailing);
    return cp + (trailing ? 1 : 0);
}

void TScriptString::LogicalWidths(int* out) const {
    if (FAnalysis) ScriptStringGetLogicalWidths(FAnalysis, out);
}

const SCRIPT_LOGATTR* TScriptString::LogAttrs() const { return FAnalysis ? ScriptString_pLogAttr(FAnalysis) : nullptr; }

void TScriptString::Out(int x, int y, UINT options, const RECT* clip, int selMin, int selMax) const {
    if (!FAnalysis) return;
    ScriptStringOut(FAnalysis, x, y, options, clip, selMin, selMax, FALSE);
}

// ---------------------------------------------------------------- lines of text

SIZE ScriptTextExtent(HDC dc, const wchar_t* text, int length, bool rtlReading) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, length, &size);
    if (length > 0 && (rtlReading || NeedsScriptProcessing(dc, text, length)))
        size.cx = TScriptString(dc, text, length, rtlReading ? SSA_RTL : 0).Width();
    return size;
}

void ScriptTextOut(HDC dc, int x, int y, UINT options, const RECT* clip, const wchar_t* text, int length,
                   bool rtlReading) {
    if (length <= 0 || (!rtlReading && !NeedsScriptProcessing(dc, text, length))) {
        ExtTextOutW(dc, x, y, options, clip, text, static_cast<UINT>(std::max(0, length)), nullptr);
        return;
    }
    if ((options & ETO_OPAQUE) && clip) ExtTextOutW(dc, 0, 0, ETO_OPAQUE, clip, nullptr, 0, nullptr);
    TScriptString(dc, text, length, rtlReading ? SSA_RTL : 0).Out(x, y, options & ETO_CLIPPED, clip);
}

// ---------------------------------------------------------------- TFontShaper

void TFontShaper::Shape(const Char* text, int length, int tabWidth, TShapedText& out) {
    const size_t n = static_cast<size_t>(std::max(0, length));
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FFont);
    TScriptString line(dc, reinterpret_cast<const wchar_t*>(text), length, SSA_BREAK, tabWidth);
    out.Width = line.Width();
    out.Advances.assign(n, 0);
    out.Lead.assign(n, 0);
    out.Trail.assign(n, 0);
    out.Stops.assign(n, TShapedText::kCharStop);
    if (line.Valid()) {
        line.LogicalWidths(out.Advances.data());
        const SCRIPT_LOGATTR* attrs = line.LogAttrs();
        for (size_t i = 0; i < n; ++i) {
            out.Lead[i] = line.CPtoX(static_cast<int>(i), false);
            out.Trail[i] = line.CPtoX(static_cast<int>(i), true);
            if (attrs)
                out.Stops[i] = static_cast<uint8_t>((attrs[i].fCharStop ? TShapedText::kCharStop : 0) |
                                                    (attrs[i].fWordStop ? TShapedText::kWordStop : 0));
        }
    }
    // Short stretches (rows) keep the hit of every pixel column; a long one
    // is only being wrapped.
    constexpr int kHitTableMax = 512;
    out.Hit.clear();
    if (line.Valid() && length <= kHitTableMax) {
        out.Hit.resize(static_cast<size_t>(std::max(0, out.Width)));
        for (int x = 0; x < out.Width; ++x) out.Hit[static_cast<size_t>(x)] = line.XtoBoundary(x);
    }
    // The first character always starts a cluster.
    if (n > 0) out.Stops[0] |= TShapedText::kCharStop;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
}
