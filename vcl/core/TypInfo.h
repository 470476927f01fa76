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
#include <type_traits>
#include <utility>
#include <vector>

#include "vcl/core/System.h"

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

// Table entries for published properties: the writer sets a value read from
// the resource through the class's setter, or straight into a field:
//   {u"ReadOnly", Prop<&TCustomEdit::SetReadOnly>}
//   {u"OnChange", Prop<&TCustomEdit::OnChange>}
// The conversion follows the type the setter takes (or the field has); see
// ReadPropertyValue. Where that type does not say how the value is written
// (a colour or a set is a plain integer) the entry names the conversion, a
// `T (*)(TReader&, const TValue&)`:
//   {u"Color", Prop<&TControl::SetColor, ReadColor>}
//   {u"Style", Prop<&TFont::SetStyle, ReadSet<kFontStyleNames>>}

// An identifier of a published enumeration or set member and its value.
template <class T>
using TIdentValue = std::pair<const char16_t*, T>;

// The identifiers of a published enumeration's values. Each enumeration that
// a property takes specialises this next to its declaration:
//   template <> struct TEnumNames<TAlign> {
//       static constexpr TIdentValue<TAlign> Values[] = {{u"alNone", TAlign::alNone}, ...};
//   };
template <class E>
struct TEnumNames;

template <class Sig>
class TEvent;

template <class M>
struct PropertyOf;
template <class C, class R, class A>
struct PropertyOf<R (C::*)(A)> {
    using Class = C;
    using Value = std::remove_cvref_t<A>;
    static constexpr bool IsSetter = true;
};
template <class C, class R, class A>
struct PropertyOf<R (C::*)(A) noexcept> : PropertyOf<R (C::*)(A)> {};
template <class C, class T>
struct PropertyOf<T C::*> {
    using Class = C;
    using Value = T;
    static constexpr bool IsSetter = false;
};

template <class T>
inline constexpr bool IsEventType = false;
template <class Sig>
inline constexpr bool IsEventType<TEvent<Sig>> = true;

template <class>
inline constexpr bool NoPropertyConversion = false;

// Reads `value` as a T and hands it to `store`. By T:
//   bool            True or False
//   int32_t         a number in its range ("out of range" otherwise)
//   other integers  a number in the type's range (an invalid value otherwise)
//   String, std::vector<String> (a string list), std::vector<uint8_t> (binary)
//   an enumeration  one of the identifiers in TEnumNames<T>
//   a TEvent        the name of one of the root's published handlers
//   a component*    a component's name; `store` runs once the whole resource
//                   is read, with a component of that class (any, for TComponent*)
// The reader's type is a parameter only so that this header needs no more
// than the reader's declaration.
template <class T, class Reader, class Store>
void ReadPropertyValue(Reader& reader, const TValue& value, Store store) {
    if constexpr (std::is_same_v<T, bool>) {
        store(reader.Boolean(value));
    } else if constexpr (std::is_same_v<T, int32_t>) {
        store(reader.Int32(value));
    } else if constexpr (std::is_integral_v<T>) {
        const int64_t number = reader.Integer(value);
        if (!std::in_range<T>(number)) reader.BadValue(value);
        store(static_cast<T>(number));
    } else if constexpr (std::is_same_v<T, String>) {
        store(reader.Str(value));
    } else if constexpr (std::is_same_v<T, std::vector<String>>) {
        store(reader.Strings(value));
    } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
        store(reader.Binary(value));
    } else if constexpr (std::is_enum_v<T>) {
        store(reader.template Enum<T>(value, TEnumNames<T>::Values));
    } else if constexpr (IsEventType<T>) {
        store(reader.template Method<T>(value));
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TComponent, std::remove_pointer_t<T>>) {
        using Target = std::remove_pointer_t<T>;
        const TClassInfo* cls = nullptr;
        if constexpr (!std::is_same_v<Target, TComponent>) cls = &Target::StaticClass;
        reader.Reference(value, cls, [store](TComponent* c) { store(static_cast<T>(c)); });
    } else {
        static_assert(NoPropertyConversion<T>, "no conversion for this type: name one, Prop<&C::SetX, ReadX>");
    }
}

template <auto Member, auto Read = nullptr>
void Prop(TPersistent& self, const TValue& value, TReader& reader) {
    using Traits = PropertyOf<decltype(Member)>;
    using Value = typename Traits::Value;
    auto& object = static_cast<typename Traits::Class&>(self);
    auto store = [&object](Value v) {
        if constexpr (Traits::IsSetter)
            (object.*Member)(std::move(v));
        else
            object.*Member = std::move(v);
    };
    if constexpr (std::is_null_pointer_v<decltype(Read)>)
        ReadPropertyValue<Value>(reader, value, store);
    else
        store(Read(reader, value));
}

// Declares the class's table and its virtual accessor.
#define VCL_CLASS_INFO                                   \
public:                                                  \
    static const TClassInfo StaticClass;                 \
    const TClassInfo& ClassType() const override { return StaticClass; }
