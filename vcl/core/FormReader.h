// Reading a form resource into a root component (a form) and its children.
//
// The text format nests blocks:
//
//   object frmMain: TfrmMain
//     Left = 353
//     Caption = 'Grid '#39'demo'#39      (strings: quoted runs and #nnn codes, joined)
//     Font.Name = 'MS Sans Serif'          (dotted: a property of a sub-object)
//     Options = [goEditing, goTabs]        (sets)
//     Lines.Strings = ( 'one' 'two' )      (string lists)
//     Bitmap = { 0A1B... }                 (binary, hexadecimal)
//     OnCreate = FormCreate                (events: handler names)
//     object Grid: TStringGrid ... end     (owned components, in order)
//   end
//
// A long string may be split with "+" between parts. Comments are not part of
// the format. The parser is window-free; the reader drives components only
// through their TClassInfo tables.
#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "vcl/core/Classes.h"

// One parsed `object` block.
struct TFormNode {
    String Name;
    String ClassName;
    int Line = 0;
    std::vector<std::pair<String, TValue>> Props; // dotted names kept whole
    std::vector<TFormNode> Children;
};

// Parses the text; raises EReadError "Line %d: ..." on malformed input.
TFormNode ParseForm(StringView text);

// Reads `text` into `root`: the outer block's properties go to root itself;
// every inner block creates a component of its class, owned by root,
// named, given its properties in order and, when root's class has a
// published field of that name, stored there. Events bind to root's
// published handlers by name; references to components are resolved by name
// (among root's components, then root itself) once everything is read, so a
// component may name one created after it. Then every component read,
// root last, gets Loaded. Errors raise EReadError naming the class,
// property, value or handler and the line; nothing is left half-bound
// (components created before the error are released with root).
//
// `parent` hooks let the windowing layer give each created control its
// parent: `onCreated(component, parentComponent)` runs right after a
// component is created, before its properties are set.
void ReadComponentFromText(TComponent* root, StringView text,
                           const std::function<void(TComponent*, TComponent*)>& onCreated = {});
void ReadComponentFromNode(TComponent* root, const TFormNode& node,
                           const std::function<void(TComponent*, TComponent*)>& onCreated = {});

// The reader as property writers see it: conversions that raise EReadError
// naming the property and line when a value has the wrong kind.
class TReader {
public:
    TComponent* Root() const { return FRoot; }

    int64_t Integer(const TValue& v);
    int32_t Int32(const TValue& v);
    bool Boolean(const TValue& v);      // True / False
    String Str(const TValue& v);        // a string value
    String Ident(const TValue& v);      // an identifier
    std::vector<String> Strings(const TValue& v);
    std::vector<uint8_t> Binary(const TValue& v);

    template <class T>
    T Enum(const TValue& v, std::span<const TIdentValue<T>> names) {
        String id = Ident(v);
        for (auto& [n, value] : names)
            if (SameTextAscii(n, id)) return value;
        BadValue(v);
    }
    template <class T>
    T Enum(const TValue& v, std::initializer_list<TIdentValue<T>> names) {
        return Enum<T>(v, std::span(names.begin(), names.size()));
    }
    // A set of flags: the union of the named members' bits.
    uint32_t Set(const TValue& v, std::span<const TIdentValue<uint32_t>> names);
    uint32_t Set(const TValue& v, std::initializer_list<TIdentValue<uint32_t>> names) {
        return Set(v, std::span(names.begin(), names.size()));
    }

    // Binds an event property to the root's published handler of that name.
    template <class E>
    E Method(const TValue& v) {
        std::any bound = MethodAny(v);
        if (const E* e = std::any_cast<E>(&bound)) return *e;
        WrongHandlerType(v);
        return E{};
    }

    // Resolves a component reference by name once the whole resource is
    // read; `assign` gets the component (already checked against the class
    // `cls`, or any class when null).
    void Reference(const TValue& v, const TClassInfo* cls, std::function<void(TComponent*)> assign);

    // Raises EReadError "Invalid property value ..." for the current property.
    [[noreturn]] void BadValue(const TValue& v);
    [[noreturn]] void Error(const String& what, int line);

    // Internal to the reader.
    TReader(TComponent* root) : FRoot(root) {}
    void SetCurrent(const String& componentName, const String& propName) {
        FComponentName = componentName;
        FPropName = propName;
    }
    struct Fixup {
        String Name;
        const TClassInfo* Class;
        std::function<void(TComponent*)> Assign;
        String Where;
        int Line;
    };
    std::vector<Fixup>& Fixups() { return FFixups; }

private:
    TComponent* FRoot;
    String FComponentName;
    String FPropName;
    std::vector<Fixup> FFixups;

    std::any MethodAny(const TValue& v);
    [[noreturn]] void WrongHandlerType(const TValue& v);
};

// A set property's conversion for Prop, from the set's member names:
//   {u"Style", Prop<&TFont::SetStyle, ReadSet<kFontStyleNames>>}
template <const auto& Names>
uint32_t ReadSet(TReader& reader, const TValue& value) {
    return reader.Set(value, Names);
}
