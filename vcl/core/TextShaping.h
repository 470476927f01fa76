// What the row layout needs of the system's script processor, window-free:
// a stretch of text laid out whole (TShapedText), the interface the view
// implements over its font (TTextShaper), and the stretches kept by their
// text (TShapeCache), so that a stretch is analysed once however often the
// layout wraps, measures, hit-tests and paints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vcl/core/System.h"

// Tab stops, in pixels from a row's start: at each of Stops (rising), then at
// every multiple of Interval past the last of them.
struct TTabStops {
    std::vector<int> Stops;
    int Interval = 64;
    // Where a tab that starts at x ends.
    int Next(int x) const;
    bool operator==(const TTabStops&) const = default;
};

// What a shaper keeps of a stretch to draw it again without laying it out
// anew; the layout holds it and asks it where a point hits.
class TShapedDrawing {
public:
    virtual ~TShapedDrawing() = default;
    // The boundary a point x pixels from the stretch's left end hits, as the
    // script processor hit-tests (x within the stretch's width).
    virtual int HitBoundary(int x) const = 0;
};

// A stretch of text laid out whole by the system's script processor: what
// the layout needs of it, in pixels from the stretch's left end.
struct TShapedText {
    enum : uint8_t { kCharStop = 1, kWordStop = 2 };
    // The script processor refused the stretch (too many runs in it, say):
    // nothing below is set, and the layout takes it in smaller pieces.
    bool Failed = false;
    int Width = 0;
    std::vector<int> Advances;    // per unit, in logical order (for wrapping)
    std::vector<int> Lead, Trail; // per unit: x of its leading and trailing edge
    std::vector<uint8_t> Stops;   // per unit: where the caret may stand before it
    // Null when the shaper keeps nothing to draw with; a point then hits the
    // nearer edge of the cluster under it.
    std::unique_ptr<TShapedDrawing> Drawing;
};

// Shapes text for the layout (the view implements it over the font).
class TTextShaper {
public:
    virtual ~TTextShaper() = default;
    // Lays out text[0..length) as one stretch that starts `tabOrigin` pixels
    // from its row's start; its tabs stop at `tabs` (which are counted from
    // the row's start).
    virtual void Shape(const Char* text, int length, const TTabStops& tabs, int tabOrigin, TShapedText& out) = 0;
};

// Shaped stretches by their text, the most recently used kept (at most
// kEntries of them and kUnits units in all). A stretch holding no tab is
// the same wherever it stands; one holding a tab is kept per tab origin.
// The tab stops and the shaper's font are the cache's owner's business:
// Clear when either changes.
class TShapeCache {
public:
    static constexpr size_t kEntries = 512;
    static constexpr size_t kUnits = 256 * 1024;

    // The stretch's shape, asked of `shaper` when it is not kept. Valid
    // until the next call.
    const TShapedText& Get(TTextShaper& shaper, std::u16string_view text, const TTabStops& tabs, int tabOrigin);
    // The stretch's shape when it is kept, else null. Valid until the next
    // call.
    const TShapedText* Find(std::u16string_view text, int tabOrigin);
    void Clear();
    size_t Size() const { return FEntries.size(); }

private:
    struct TKey {
        std::u16string Text;
        int Origin = 0;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        size_t operator()(const TKey& k) const {
            return std::hash<std::u16string>{}(k.Text) ^ (static_cast<size_t>(k.Origin) * 0x9E3779B97F4A7C15ull);
        }
    };
    struct TEntry {
        TShapedText Shape;
        uint64_t Used = 0;
    };
    static TKey KeyOf(std::u16string_view text, int tabOrigin);
    void MakeRoom(size_t units);

    std::unordered_map<TKey, TEntry, TKeyHash> FEntries;
    size_t FUnits = 0;
    uint64_t FClock = 0;
};
