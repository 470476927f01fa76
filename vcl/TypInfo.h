// Published-interface tables: what a form resource may set on a class.
//
// Every class that a form resource can name, or whose properties it can set,
// has one static TClassInfo: its name, its parent's table, its published
// properties, and for a form class its published component fields and event
// handlers. Lookups walk from the class to its ancestors, so a derived class
// lists only what it adds. Tables are plain data built at static
// initialisation; a TClassInfo with a factory registers itself by name, so a
// class that a program links can be created by the form reader.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <vector>

#include "vcl/System.h"

class TObject;
class TPersistent;
class TComponent;
class TReader;

// One value as a form resource writes it.
struct TValue {
    enum class Kind { Integer, Float, String, Ident, Set, List, Binary };
    Kind kind = Kind::Integer;
    int64_t Int = 0;
    long double Float = 0;
    String Str;                  // String: the text; Ident: the identifier
    std::vector<String> Items;   // Set: member identifiers; List: the strings
    std::vector<uint8_t> Bytes;  // Binary
    int Line = 0;                // where the value stands, for error messages
};

// A published property. `Write` stores a value read from a resource, using
// the reader's conversions, which raise EReadError naming the property.
// `Object` is set instead for a property holding an object whose own
// properties the resource sets by dotted name ("Font.Name").
struct TPropInfo {
    const char16_t* Name;
    void (*Write)(TPersistent& self, const TValue& value, TReader& reader) = nullptr;
    TPersistent* (*Object)(TPersistent& self) = nullptr;
};

// A published event handler of a form: `Bind` returns the event value (a
// TEvent<...> bound to `self`) wrapped in std::any; the reader checks that
// its type is the one the event property expects.
struct TMethodInfo {
    const char16_t* Name;
    std::any (*Bind)(TObject& self);
};

// A published component field of a form, filled when the reader creates the
// component of that name. `Set` returns false when the component has the
// wrong class for the field.
struct TFieldInfo {
    const char16_t* Name;
    bool (*Set)(TComponent& root, TComponent* component);
};

struct TClassInfo {
    TClassInfo(const char16_t* name, const TClassInfo* parent, std::vector<TPropInfo> props = {},
               TComponent* (*create)(TComponent* owner) = nullptr, std::vector<TFieldInfo> fields = {},
               std::vector<TMethodInfo> methods = {});

    const char16_t* Name;
    const TClassInfo* Parent;
    std::vector<TPropInfo> Props;
    TComponent* (*Create)(TComponent* owner);
    std::vector<TFieldInfo> Fields;
    std::vector<TMethodInfo> Methods;

    // Names compare without regard to ASCII letter case, as identifiers do.
    const TPropInfo* FindProp(StringView name) const;
    const TFieldInfo* FindField(StringView name) const;
    const TMethodInfo* FindMethod(StringView name) const;
    bool InheritsFrom(const TClassInfo& other) const;
};

// Classes registered for form resources (every TClassInfo with a factory).
const TClassInfo* FindClassInfo(StringView name);

template <class T>
TComponent* VclFactory(TComponent* owner) { return new T(owner); }

// Table entries for a form class's published handlers and component fields:
//   {u"FormCreate", BindMethod<TNotifyEvent, &TfrmMain::FormCreate>}
//   {u"Memo1", SetField<&TfrmMain::Memo1>}
template <class M>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
    using Class = C;
};
template <class C, class T>
struct MemberOf<T* C::*> {
    using Class = C;
    using Type = T;
};

template <class E, auto Method>
std::any BindMethod(TObject& self) {
    using C = typename MemberOf<decltype(Method)>::Class;
    return E(static_cast<C*>(&self), Method);
}

template <auto Field>
bool SetField(TComponent& root, TComponent* component) {
    using Traits = MemberOf<decltype(Field)>;
    auto* typed = dynamic_cast<typename Traits::Type*>(component);
    if (component && !typed) return false;
    static_cast<typename Traits::Class&>(root).*Field = typed;
    return true;
}

// Declares the class's table and its virtual accessor.
#define VCL_CLASS_INFO                                   \
public:                                                  \
    static const TClassInfo StaticClass;                 \
    const TClassInfo& ClassType() const override { return StaticClass; }
