/*
 * Finds classes by name in a global map, and their members by searching a class's own list and
 * then each ancestor's. Constructing a table that has a factory enters it in the map; one without
 * still serves as a parent in these searches.
 */
#include "vcl/core/TypInfo.h"

#include <map>

namespace {

struct NoCaseLess {
    bool operator()(const String& a, const String& b) const {
        size_t n = a.size() < b.size() ? a.size() : b.size();
        for (size_t i = 0; i < n; ++i) {
            Char x = AsciiUpCase(a[i]), y = AsciiUpCase(b[i]);
            if (x != y) return x < y;
        }
        // With a common prefix the shorter name sorts first: "Edit" before "EDIT1", while "Edit"
        // and "EDIT" are one key.
        return a.size() < b.size();
    }
};

// Function-local so that tables in any translation unit may register during
// static initialisation, whatever the order of the units.
std::map<String, const TClassInfo*, NoCaseLess>& ClassRegistry() {
    static std::map<String, const TClassInfo*, NoCaseLess> registry;
    return registry;
}

template <class T>
const T* FindIn(const TClassInfo* cls, StringView name, std::vector<T> TClassInfo::*list) {
    // The nearest class wins, so a derived entry hides an ancestor's of the same name.
    for (; cls; cls = cls->Parent)
        for (const T& item : cls->*list)
            if (SameTextAscii(item.Name, name)) return &item;
    return nullptr;
}

} // namespace

TClassInfo::TClassInfo(const char16_t* name, const TClassInfo* parent, std::vector<TPropInfo> props,
                       TComponent* (*create)(TComponent*), std::vector<TFieldInfo> fields,
                       std::vector<TMethodInfo> methods)
    : Name(name), Parent(parent), Props(std::move(props)), Create(create), Fields(std::move(fields)),
      Methods(std::move(methods)) {
    // The map keeps this address, so the table must outlive every lookup; a later table of the
    // same name replaces it.
    if (Create) ClassRegistry()[String(Name)] = this;
}

const TPropInfo* TClassInfo::FindProp(StringView name) const { return FindIn(this, name, &TClassInfo::Props); }
const TFieldInfo* TClassInfo::FindField(StringView name) const { return FindIn(this, name, &TClassInfo::Fields); }
const TMethodInfo* TClassInfo::FindMethod(StringView name) const { return FindIn(this, name, &TClassInfo::Methods); }

// Compares table addresses, not names; a class inherits from itself.
bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    for (const TClassInfo* c = this; c; c = c->Parent)
        if (c == &other) return true;
    return false;
}

const TClassInfo* FindClassInfo(StringView name) {
    auto& reg = ClassRegistry();
    auto it = reg.find(String(name));
    return it == reg.end() ? nullptr : it->second;
}
