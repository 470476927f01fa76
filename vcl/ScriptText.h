// Text through the system's script processor (Uniscribe): letters joined and
// combined as their script wants, right-to-left runs ordered, and characters
// the font lacks taken from a fallback font, as the edit control lays out its
// lines. The canvas, the owner-drawn menus and the memo's rows all draw
// through here.
//
// The fast path: text in no complex script whose characters the font has is
// drawn and measured with plain ExtTextOutW / GetTextExtentPoint32W, which is
// what it costs without any of this. Which characters a font has is asked of
// the font once per block of 256 characters and kept for the process.
#pragma once

#include <windows.h>
#include <usp10.h>

#include <cstdint>
#include <memory>

#include "vcl/core/System.h"
#include "vcl/core/TextLayout.h"

// Marks in needs[0..255] the characters first .. first + 255 that the plain
// path cannot draw with the font selected into dc: characters of complex
// scripts (ScriptIsComplex), characters the font has no glyph for, and lone
// surrogates. Cached per font description.
void ClassifyCharBlock(HDC dc, char32_t first, bool* needs);
// Whether any character of text needs the script processor with dc's font
// (any surrogate pair does: coverage is only known for the first plane).
bool NeedsScriptProcessing(HDC dc, const wchar_t* text, int length);

// One analysed string (ScriptStringAnalyse with glyphs and font fallback).
// It draws on the DC it was analysed on, which must outlive it, with the
// font it was analysed with selected. Empty text, or text the system
// refuses, gives an invalid analysis whose width is 0 and which draws
// nothing.
class TScriptString : public TShapedDrawing {
public:
    // flags: SSA_RTL for right-to-left reading, SSA_BREAK for LogAttrs; with
    // tabs, tabs stop there (SSA_TAB), else every eight average characters.
    TScriptString(HDC dc, const wchar_t* text, int length, DWORD flags = 0, const SCRIPT_TABDEF* tabs = nullptr);
    ~TScriptString() override;
    TScriptString(const TScriptString&) = delete;
    TScriptString& operator=(const TScriptString&) = delete;

    bool Valid() const { return FAnalysis != nullptr; }
    int Length() const { return FLength; }
    int Width() const;
    // x of the leading or trailing edge of the character at cp, from the
    // string's left end.
    int CPtoX(int cp, bool trailing) const;
    // The boundary a point x pixels from the left end hits: the character
    // under it, or the one after it when x is in its trailing half.
    int XtoBoundary(int x) const;
    int HitBoundary(int x) const override { return XtoBoundary(x); }
    // Advances per character in logical order (a cluster's width shared
    // among its characters).
    void LogicalWidths(int* out) const;
    // Character stops and word stops per character (ScriptBreak's), null
    // when invalid or analysed without SSA_BREAK.
    const SCRIPT_LOGATTR* LogAttrs() const;
    // Draws at (x, y) on the DC it was analysed on; options ETO_CLIPPED /
    // ETO_OPAQUE with clip. Characters
    // [selMin, selMax) are drawn in the highlight colours.
    void Out(int x, int y, UINT options, const RECT* clip, int selMin = 0, int selMax = 0) const;

private:
    SCRIPT_STRING_ANALYSIS FAnalysis = nullptr;
    int FLength = 0;
};

// A line of text measured and drawn as the edit control draws it: plain when
// nothing in it needs more, else shaped, ordered and with fallback fonts.
// rtlReading orders the line right to left as a whole (the text still starts
// at x and extends to the right). Options as ExtTextOutW's (ETO_CLIPPED,
// ETO_OPAQUE with the DC's background colour over clip).
SIZE ScriptTextExtent(HDC dc, const wchar_t* text, int length, bool rtlReading = false);
void ScriptTextOut(HDC dc, int x, int y, UINT options, const RECT* clip, const wchar_t* text, int length,
                   bool rtlReading = false);

// The layout's shaper over a font. Every stretch is analysed on the
// shaper's own memory DC (compatible with the screen) with the font
// selected, and keeps its analysis as its drawing (a TScriptString): drawn
// on that DC with the font selected, it needs no analysis of its own. So a
// view that paints on DC() (its bitmap selected for the paint) shapes each
// row once for layout and painting alike.
class TFontShaper : public TTextShaper {
public:
    TFontShaper();
    ~TFontShaper() override;
    TFontShaper(const TFontShaper&) = delete;
    TFontShaper& operator=(const TFontShaper&) = delete;

    // The layout is told separately (it drops what it keeps).
    void SetFont(HFONT font) { FFont = font; }
    HFONT Font() const { return FFont; }
    HDC DC() const { return FDC; }
    void Shape(const Char* text, int length, const TTabStops& tabs, int tabOrigin, TShapedText& out) override;
    // A shape's drawing, when this shaper made it and it can draw on dc.
    const TScriptString* DrawingFor(const TShapedText& shape, HDC dc) const;
    // A stretch analysed as Shape analyses it, on dc (with the font selected).
    static std::unique_ptr<TScriptString> Analyse(HDC dc, const Char* text, int length, const TTabStops& tabs,
                                                  int tabOrigin, DWORD flags = 0);

private:
    HFONT FFont = nullptr;
    HDC FDC = nullptr;
    HBITMAP FIdleBitmap = nullptr;
    HGDIOBJ FOldBitmap = nullptr;
};
