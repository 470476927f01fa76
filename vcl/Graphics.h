// Colours, fonts, brushes, pens and the canvas that painting code draws on.
#pragma once

#include <windows.h>

#include <cstdint>

#include "vcl/core/Classes.h"

// An RGB colour (0x00BBGGRR) or, with the high bit set, a system colour index
// in the low byte (clBtnFace ...), resolved at the moment of drawing.
using TColor = int32_t;
constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clScrollBar = clSystemColor | COLOR_SCROLLBAR;
constexpr TColor clBackground = clSystemColor | COLOR_BACKGROUND;
constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
constexpr TColor clBtnShadow = clSystemColor | COLOR_BTNSHADOW;
constexpr TColor clBtnText = clSystemColor | COLOR_BTNTEXT;
constexpr TColor clBtnHighlight = clSystemColor | COLOR_BTNHIGHLIGHT;
constexpr TColor clHighlight = clSystemColor | COLOR_HIGHLIGHT;
constexpr TColor clHighlightText = clSystemColor | COLOR_HIGHLIGHTTEXT;
constexpr TColor clGrayText = clSystemColor | COLOR_GRAYTEXT;
constexpr TColor clMenu = clSystemColor | COLOR_MENU;
constexpr TColor clMenuText = clSystemColor | COLOR_MENUTEXT;
constexpr TColor clInfoBk = clSystemColor | COLOR_INFOBK;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

COLORREF ColorToRGB(TColor color);
// Identifier or number as a form resource stores it ("clBtnFace", "$00FF0000").
bool IdentToColor(StringView ident, TColor& color);
// The screen's logical pixels per inch (LOGPIXELSY), read once.
int ScreenPixelsPerInch();

// Resolutions. Sizes in form resources and in code are given at 96 pixels
// per inch and scaled to the resolution of the window they end up in.
constexpr int kDefaultPixelsPerInch = 96;
// The system-wide resolution the programs start at (the primary monitor's).
int SystemPixelsPerInch();
// The resolution of the monitor that shows the window; the system's where
// the system cannot tell.
int WindowPixelsPerInch(HWND wnd);
// A system metric (SM_CXVSCROLL ...) and a system parameter
// (SPI_GETNONCLIENTMETRICS ...) as they are at `ppi`. The per-resolution
// functions of newer systems are looked up at run time; on older systems
// sizes are scaled from the system's resolution (metrics) or left as the
// system gives them (parameters).
int GetSystemMetricsForPPI(int index, int ppi);
bool SystemParametersInfoForPPI(UINT action, UINT param, void* data, int ppi);
// AdjustWindowRectEx with the frame and caption sizes of `ppi`.
void AdjustWindowRectForPPI(RECT& rect, DWORD style, DWORD exStyle, int ppi);
// `value` at 96 pixels per inch, at `ppi`.
inline int ScaleValue(int value, int ppi) { return MulDiv(value, ppi, kDefaultPixelsPerInch); }

enum TFontStyle : uint32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint32_t;

// A font description; Handle() makes (and caches) the GDI font. OnChange
// fires after every change, so controls can pass the font to their window.
class TFont : public TPersistent {
    VCL_CLASS_INFO
public:
    TFont();
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;
    void Assign(const TFont& other);

    const String& Name() const { return FName; }
    void SetName(const String& v);
    // Negative: character height in pixels; positive: cell height.
    int Height() const { return FHeight; }
    void SetHeight(int v);
    int Size() const;  // points, at PixelsPerInch
    void SetSize(int points);
    // The resolution Size converts at: the resolution of the control the
    // font belongs to (96 until the control is scaled). Changing it keeps
    // Height; scaling a control scales Height and sets this.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int v);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    int Charset() const { return FCharset; }
    void SetCharset(int v);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles v);

    HFONT Handle() const;
    // Fires after every change, before the old GDI font is deleted (so a
    // canvas holding it selected can put its DC's original back first).
    TNotifyEvent OnChange;

private:
    String FName = u"MS Sans Serif";
    int FHeight = -11;
    TColor FColor = clWindowText;
    int FCharset = DEFAULT_CHARSET;
    TFontStyles FStyle = 0;
    int FPixelsPerInch = kDefaultPixelsPerInch;
    mutable HFONT FHandle = nullptr;
    void Changed();
    void ColorChanged();
};

enum class TBrushStyle { bsSolid, bsClear };

class TBrush : public TPersistent {
public:
    ~TBrush() override;
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle v);
    HBRUSH Handle() const;
    // Fires after a change, before the old GDI object is deleted (a canvas
    // that has it selected puts its DC's original back first).
    TNotifyEvent OnChange;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
    mutable HBRUSH FHandle = nullptr;
    void Changed();
};

class TPen : public TPersistent {
public:
    ~TPen() override;
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    int Width() const { return FWidth; }
    void SetWidth(int v);
    HPEN Handle() const;
    // As TBrush::OnChange.
    TNotifyEvent OnChange;

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    mutable HPEN FHandle = nullptr;
    void Changed();
};

// Drawing on a device context. A canvas does not own its DC: the painting
// code that has one (BeginPaint, GetDC) hands it over and takes it back.
// The canvas selects its font, brush and pen into the DC lazily and restores
// the DC's originals when the handle changes or the canvas goes away.
class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    HDC Handle() const { return FHandle; }
    void SetHandle(HDC dc);

    TFont& Font() { return FFont; }
    TBrush& Brush() { return FBrush; }
    TPen& Pen() { return FPen; }

    int TextWidth(StringView text);
    int TextHeight(StringView text);
    // Text is shaped, ordered and takes characters the font lacks from a
    // fallback font, as the edit control draws it (vcl/ScriptText.h).
    void TextOut(int x, int y, StringView text);
    // Text clipped to the rectangle, drawn from (x, y), background filled
    // with the brush unless the brush is clear.
    void TextRect(const RECT& r, int x, int y, StringView text);
    // ETO_RTLREADING: text reads right to left (a right-to-left control's
    // canvas); it still starts at x.
    int TextFlags() const { return FTextFlags; }
    void SetTextFlags(int flags) { FTextFlags = flags; }
    void FillRect(const RECT& r);
    void FrameRect(const RECT& r);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(const RECT& r);

private:
    HDC FHandle = nullptr;
    TFont FFont;
    TBrush FBrush;
    TPen FPen;
    int FTextFlags = 0;
    HGDIOBJ FOldFont = nullptr, FOldBrush = nullptr, FOldPen = nullptr;
    void RequireFont();
    void RequireBrush();
    void RequirePen();
    void Deselect();
};

class TReader;
struct TValue;
// A colour property in a form resource: an identifier (clBtnFace) or a number.
TColor ReadColor(TReader& r, const TValue& v);
