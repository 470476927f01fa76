// Widths and a shaper for layout tests, window-free: every character 10 px
// wide but 'i' (4) and 'W' (16), and characters outside the first plane 20;
// with shaping, upper-case letters stand for a right-to-left script and '^'
// for a combining mark.
#pragma once

#include "vcl/core/TextLayout.h"

// Every character 10 px wide, but 'i' (4) and 'W' (16).
class TFixedWidths : public TCharWidths {
protected:
    void MeasureBlock(char32_t first, uint16_t* out) override {
        for (int i = 0; i < 256; ++i) out[i] = static_cast<uint16_t>(WidthOf(first + static_cast<char32_t>(i)));
    }
    int MeasureOne(char32_t) override { return 20; }

private:
    static int WidthOf(char32_t c) { return c == U'i' ? 4 : c == U'W' ? 16 : 10; }
};

// Upper-case letters stand for a right-to-left script and '^' for a
// combining mark: both need shaping. A cluster is a character and the marks
// after it, 10 px wide; runs of upper-case letters are laid out right to
// left. The second half of a surrogate pair belongs to the first.
class TShapingWidths : public TFixedWidths {
protected:
    void ClassifyBlock(char32_t first, bool* needs) override {
        for (int i = 0; i < 256; ++i) {
            const char32_t c = first + static_cast<char32_t>(i);
            needs[i] = (c >= U'A' && c <= U'Z') || c == U'^';
        }
    }
};

class TFakeShaper : public TTextShaper {
public:
    int Calls = 0;
    long Units = 0;  // units shaped in all
    int MaxRuns = 0; // refuses a stretch of more runs of one direction (0: none)
    void Shape(const Char* text, int length, const TTabStops&, int, TShapedText& out) override {
        ++Calls;
        Units += length;
        const size_t n = static_cast<size_t>(length);
        if (MaxRuns > 0) {
            int runs = 0;
            for (size_t i = 0; i < n; ++i) runs += i == 0 || IsRtl(text[i]) != IsRtl(text[i - 1]);
            if (runs > MaxRuns) {
                out.Failed = true;
                return;
            }
        }
        out.Advances.assign(n, 0);
        out.Lead.assign(n, 0);
        out.Trail.assign(n, 0);
        out.Stops.assign(n, 0);
        auto rtl = [&](size_t i) { return IsRtl(text[i]); };
        auto joins = [&](size_t i) { return text[i] == u'^' || (text[i] >= 0xDC00 && text[i] <= 0xDFFF); };
        int x = 0;
        for (size_t i = 0; i < n;) {
            // A run of clusters of one direction.
            size_t end = i;
            while (end < n && rtl(end) == rtl(i)) {
                ++end;
                while (end < n && joins(end)) ++end;
            }
            int clusters = 0;
            for (size_t k = i; k < end; ++k) clusters += !joins(k);
            int c = 0;
            for (size_t k = i; k < end; ++k) {
                if (joins(k)) {
                    out.Lead[k] = out.Lead[k - 1], out.Trail[k] = out.Trail[k - 1];
                    continue;
                }
                out.Stops[k] = TShapedText::kCharStop;
                out.Advances[k] = 10;
                const int left = x + 10 * (rtl(i) ? clusters - 1 - c : c);
                out.Lead[k] = rtl(i) ? left + 10 : left;
                out.Trail[k] = rtl(i) ? left : left + 10;
                ++c;
            }
            x += 10 * clusters;
            i = end;
        }
        out.Width = x;
    }
    static bool IsRtl(Char c) { return c >= u'A' && c <= u'Z'; }
};
