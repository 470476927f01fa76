/*
 * Finds where a tab ends and keeps shaped stretches for reuse. A lookup keys a stretch by its
 * text; a miss makes room first, then shapes into the new entry. Hits and misses alike stamp the
 * entry from one counter, and the lowest stamp is dropped first.
 */
#include "vcl/core/TextShaping.h"

#include <algorithm>

int TTabStops::Next(int x) const {
    const auto stop = std::upper_bound(Stops.begin(), Stops.end(), x);
    if (stop != Stops.end()) return *stop;
    // Multiples count from the row's start, not the last stop: with Interval 64, x = 64 gives 128.
    return (x / Interval + 1) * Interval;
}

TShapeCache::TKey TShapeCache::KeyOf(std::u16string_view text, int tabOrigin) {
    const bool tabbed = text.find(u'\t') != std::u16string_view::npos;
    return TKey{std::u16string(text), tabbed ? tabOrigin : 0};
}

const TShapedText& TShapeCache::Get(TTextShaper& shaper, std::u16string_view text, const TTabStops& tabs,
                                    int tabOrigin) {
    TKey key = KeyOf(text, tabOrigin);
    auto it = FEntries.find(key);
    if (it == FEntries.end()) {
        MakeRoom(text.size());
        it = FEntries.emplace(std::move(key), TEntry{}).first;
        FUnits += text.size();
        // The stored key supplies the origin, so a stretch without tabs is shaped at 0.
        shaper.Shape(it->first.Text.data(), static_cast<int>(text.size()), tabs, it->first.Origin, it->second.Shape);
    }
    it->second.Used = ++FClock;
    return it->second.Shape;
}

const TShapedText* TShapeCache::Find(std::u16string_view text, int tabOrigin) {
    const auto it = FEntries.find(KeyOf(text, tabOrigin));
    if (it == FEntries.end()) return nullptr;
    it->second.Used = ++FClock;
    return &it->second.Shape;
}

// Drops the least recently used until the new stretch fits (a scan of the
// entries: it comes with a shaping, which costs far more).
void TShapeCache::MakeRoom(size_t units) {
    // A stretch longer than kUnits empties the cache and is kept all the same.
    while (!FEntries.empty() && (FEntries.size() >= kEntries || FUnits + units > kUnits)) {
        auto oldest = std::min_element(FEntries.begin(), FEntries.end(),
                                       [](const auto& a, const auto& b) { return a.second.Used < b.second.Used; });
        FUnits -= oldest->first.Text.size();
        FEntries.erase(oldest);
    }
}

void TShapeCache::Clear() {
    FEntries.clear();
    FUnits = 0;
}
