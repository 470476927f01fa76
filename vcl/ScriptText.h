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
// The font selected into the DC at analysis must be selected when it is
// drawn. Empty text, or text the system refuses, gives an invalid analysis
// whose width is 0 and which draws nothing.
class TScriptString {
public:
    // flags: SSA_RTL for right-to-left reading, SSA_BREAK for LogAttrs. tabWidth > 0 sets tab stops
    // every tabWidth pixels from the string's start.
    TScriptString(HDC dc, const wchar_t* text, int length, DWORD flags = 0, int tabWidth = 0);
    ~TScriptString();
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

// The layout's shaper over a font: each stretch analysed on the screen's DC
// with the font selected.
class TFontShaper : public TTextShaper {
public:
    void SetFont(HFONT font) { FFont = font; }
    HFONT Font() const { return FFont; }
    void Shape(const Char* text, int length, int tabWidth, TShapedText& out) override;

private:
    HFONT FFont = nullptr;
};
