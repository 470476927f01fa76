// The form reader: builds components from a parsed resource through their
// TClassInfo tables, and the TReader conversions property writers use.
//
// Order of work for one resource:
//   1. root: class check, BeginLoading, name, properties;
//   2. each block depth first, in text order: create (owned by root), name,
//      BeginLoading, onCreated, published field, properties, nested blocks,
//      EndReading;
//   3. component references, all checked before any is assigned;
//   4. Loaded on every created component in creation order, then on root.
// An error stops the work where it stands; what was created stays owned by
// root and goes with it.
#include "vcl/core/FormReader.h"

#include <algorithm>

namespace {

// Matches the parser's bound, for trees built by hand.
constexpr int kMaxObjectDepth = 64;

// A value as error messages quote it, kept short.
String Describe(const TValue& v) {
    // Text of up to 40 characters is quoted whole; 41 or more give the first 40 and "...".
    auto clip = [](const String& s) { return s.size() > 40 ? s.substr(0, 40) + u"..." : s; };
    switch (v.kind) {
    case TValue::Kind::Integer: return IntToStr(v.Int);
    case TValue::Kind::Float: return u"(a floating-point number)";
    case TValue::Kind::String: {
        String s = u"'"; // appended, not "'" + ...: GCC 12 warns falsely (-Wrestrict) on that form
        s += clip(v.Str);
        return s + u"'";
    }
    case TValue::Kind::Ident: return clip(v.Str);
    case TValue::Kind::Set: {
        String s = u"[";
        // Shows up to four members, so a set of five reads "[a, b, c, d, ...]" and an empty one
        // "[]".
        for (size_t i = 0; i < v.Items.size() && i < 4; ++i) s += (i ? u", " : u"") + v.Items[i];
        return s + (v.Items.size() > 4 ? u", ...]" : u"]");
    }
    case TValue::Kind::List: return u"(a list of strings)";
    case TValue::Kind::Binary: return u"(binary data)";
    }
    return String();
}

// The state of one reading, passed by reference through the helpers below. Created merely
// observes: root owns the components. OnCreated is a reference, so the caller's callback must
// outlive the reading.
struct ReadState {
    TComponent* Root;
    TReader Reader;
    const std::function<void(TComponent*, TComponent*)>& OnCreated;
    std::vector<TComponent*> Created; // in creation order
};

// "TTestWidget Widget1", or the class alone for an unnamed component.
String Label(const TComponent& c) {
    return c.Name().empty() ? c.ClassName() : c.ClassName() + u" " + c.Name();
}

// Sets one property, walking dotted names through sub-objects.
void SetProperty(ReadState& st, TComponent& component, const String& name, const TValue& value) {
    TReader& reader = st.Reader;
    TPersistent* target = &component;
    size_t start = 0;
    // Each pass handles one part of the name. For "Font.Size" the first finds the dot at 4, looks
    // up "Font" and moves target to that sub-object with start = 5; the second finds no dot, looks
    // up "Size" there and writes the value.
    for (;;) {
        size_t dot = name.find(u'.', start);
        StringView part = StringView(name).substr(start, dot == String::npos ? String::npos : dot - start);
        // The name up to and including the current part, for messages; without a further dot
        // substr takes the whole name.
        String path = name.substr(0, dot);
        const TPropInfo* prop = target->ClassType().FindProp(part);
        if (!prop)
            reader.Error(u"Property " + path + u" does not exist in " + Label(component) +
                             (dot == String::npos ? String() : u" (setting " + name + u")"),
                         value.Line);
        if (dot == String::npos) {
            if (!prop->Write)
                reader.Error(u"Property " + path + u" of " + Label(component) + u" cannot be given a value",
                             value.Line);
            // Must come before Write: the conversions in TReader quote these names in their
            // errors, and Reference stores them with each fixup.
            reader.SetCurrent(component.Name().empty() ? component.ClassName() : component.Name(), name);
            try {
                prop->Write(*target, value, reader);
            } catch (const EReadError&) {
                // Errors raised through TReader::Error already begin with their line, so they pass
                // unchanged instead of being wrapped a second time.
                throw;
            } catch (const Exception& e) {
                // A setter's own check failed: say where in the resource.
                reader.Error(u"Error setting " + name + u" of " + Label(component) + u": " + e.Message(),
                             value.Line);
            }
            return;
        }
        if (!prop->Object)
            reader.Error(u"Property " + path + u" of " + Label(component) + u" has no sub-properties (setting " +
                             name + u")",
                         value.Line);
        // The next part is looked up in the class of this sub-object, while messages go on naming
        // the component that holds it.
        target = prop->Object(*target);
        if (!target)
            reader.Error(u"Property " + path + u" of " + Label(component) + u" holds no object (setting " + name +
                             u")",
                         value.Line);
        start = dot + 1;
    }
}

// Properties are written in text order, and a name given twice is written twice, so setters that
// depend on each other see the order of the resource.
void SetProperties(ReadState& st, TComponent& component, const TFormNode& node) {
    for (const auto& [name, value] : node.Props) SetProperty(st, component, name, value);
}

// Declared ahead because ReadChild and ReadChildren call each other.
void ReadChildren(ReadState& st, const TFormNode& node, TComponent* parent, int depth);

void ReadChild(ReadState& st, const TFormNode& node, TComponent* parent, int depth) {
    TReader& reader = st.Reader;
    // Root counts as depth 1 and its direct children as 2, so a block at depth 64 is still read
    // and one at 65 is refused.
    if (depth > kMaxObjectDepth)
        reader.Error(u"objects nested deeper than " + IntToStr(kMaxObjectDepth) + u" levels", node.Line);
    const TClassInfo* cls = FindClassInfo(node.ClassName);
    if (!cls || !cls->Create) reader.Error(u"Class " + node.ClassName + u" not found", node.Line);
    // Checked before anything is created. Since root owns every block, names share one space
    // across all nesting levels: two blocks in different parents cannot have the same name.
    if (!node.Name.empty() && st.Root->FindComponent(node.Name))
        reader.Error(u"A component named " + node.Name + u" already exists", node.Line);

    TComponent* component = cls->Create(st.Root);
    if (!component) reader.Error(u"Class " + node.ClassName + u" could not be created", node.Line);
    // Covers a Create that did not make root the owner. Without it the component would not go with
    // root after an error, FindComponent on root would miss it, and the final pass would not call
    // its Loaded.
    if (component->Owner() != st.Root) st.Root->InsertComponent(component); // root owns every block
    st.Created.push_back(component);
    component->SetName(node.Name);
    component->BeginLoading();
    // The callback is optional, and calling an empty std::function would throw. This is the one
    // place where the enclosing component is handed on; ownership does not reflect the nesting.
    if (st.OnCreated) st.OnCreated(component, parent);

    if (!node.Name.empty()) {
        // Fields are sought in root's class however deep the block lies. A name without a field is
        // fine; a field that refuses the component is an error.
        const TFieldInfo* field = st.Root->ClassType().FindField(node.Name);
        if (field && !field->Set(*st.Root, component))
            reader.Error(u"Field " + node.Name + u" of " + st.Root->ClassName() + u" cannot hold a " +
                             component->ClassName(),
                         node.Line);
    }
    SetProperties(st, *component, node);
    ReadChildren(st, node, component, depth);
    component->EndReading();
}

void ReadChildren(ReadState& st, const TFormNode& node, TComponent* parent, int depth) {
    for (const TFormNode& child : node.Children) ReadChild(st, child, parent, depth + 1);
}

// Every reference is looked up and checked first, so an error leaves none
// of them assigned.
void ResolveFixups(ReadState& st) {
    auto& fixups = st.Reader.Fixups();
    std::vector<TComponent*> targets;
    targets.reserve(fixups.size());
    for (const TReader::Fixup& f : fixups) {
        TComponent* c = st.Root->FindComponent(f.Name);
        // Lets a component refer to root itself by name. An owned component of that name is found
        // first and wins.
        if (!c && SameTextAscii(f.Name, st.Root->Name())) c = st.Root;
        if (!c) st.Reader.Error(u"Component " + f.Name + u" referenced by " + f.Where + u" not found", f.Line);
        // A component of a derived class is accepted too; a fixup without a class takes any
        // component.
        if (f.Class && !c->ClassType().InheritsFrom(*f.Class))
            st.Reader.Error(u"Component " + f.Name + u" referenced by " + f.Where + u" is a " + c->ClassName() +
                                u", not a " + f.Class->Name,
                            f.Line);
        targets.push_back(c);
    }
    // targets[i] belongs to fixups[i], as the loop above pushes exactly one target per fixup or
    // raises.
    for (size_t i = 0; i < fixups.size(); ++i) fixups[i].Assign(targets[i]);
    fixups.clear();
}

} // namespace

void ReadComponentFromText(TComponent* root, StringView text,
                           const std::function<void(TComponent*, TComponent*)>& onCreated) {
    // The whole text is parsed before root is touched, so a syntax error leaves root as it was.
    ReadComponentFromNode(root, ParseForm(text), onCreated);
}

void ReadComponentFromNode(TComponent* root, const TFormNode& node,
                           const std::function<void(TComponent*, TComponent*)>& onCreated) {
    if (!root) throw EReadError(u"No component to read the resource into");
    ReadState st{root, TReader(root), onCreated, {}};
    // The names must match apart from ASCII letter case; an ancestor's name is not enough. Checked
    // before BeginLoading, so a mismatch changes nothing in root.
    if (!SameTextAscii(node.ClassName, root->ClassName()))
        st.Reader.Error(u"Resource class " + node.ClassName + u" does not match form class " + root->ClassName(),
                        node.Line);
    root->BeginLoading();
    if (!node.Name.empty()) root->SetName(node.Name);
    SetProperties(st, *root, node);
    ReadChildren(st, node, root, 1);
    root->EndReading();
    // Runs once the whole tree exists, so a property may name a component that appears later in
    // the text.
    ResolveFixups(st);

    // A setter might have released a component read before it; only those
    // still owned by root are told.
    for (TComponent* c : st.Created) {
        bool owned = false;
        // Compares pointers without touching c, which may already be gone. The count is taken anew
        // for each c, because an earlier Loaded may have changed the list.
        for (int i = 0, n = root->ComponentCount(); i < n && !owned; ++i) owned = root->Components(i) == c;
        if (owned) c->Loaded();
    }
    root->Loaded();
}

// ---------------------------------------------------------------- TReader

void TReader::Error(const String& what, int line) { throw EReadError(u"Line " + IntToStr(line) + u": " + what); }

// Relies on SetCurrent having named the component and property being set. It does not return, so
// the conversions need no path after it.
void TReader::BadValue(const TValue& v) {
    Error(u"Invalid property value " + Describe(v) + u" for " + FComponentName + u"." + FPropName, v.Line);
}

int64_t TReader::Integer(const TValue& v) {
    if (v.kind != TValue::Kind::Integer) BadValue(v);
    return v.Int;
}

int32_t TReader::Int32(const TValue& v) {
    int64_t i = Integer(v);
    // Integer allows the full 64-bit range, so 2147483648 gets past it and is refused here.
    if (i < INT32_MIN || i > INT32_MAX)
        Error(u"Invalid property value " + Describe(v) + u" for " + FComponentName + u"." + FPropName +
                  u" (out of range)",
              v.Line);
    return static_cast<int32_t>(i);
}

bool TReader::Boolean(const TValue& v) {
    // Only the bare words count, in any letter case; the number 1 or the quoted string 'True' is a
    // bad value.
    if (v.kind == TValue::Kind::Ident) {
        if (SameTextAscii(v.Str, u"True")) return true;
        if (SameTextAscii(v.Str, u"False")) return false;
    }
    BadValue(v);
}

String TReader::Str(const TValue& v) {
    if (v.kind != TValue::Kind::String) BadValue(v);
    return v.Str;
}

String TReader::Ident(const TValue& v) {
    if (v.kind != TValue::Kind::Ident) BadValue(v);
    return v.Str;
}

std::vector<String> TReader::Strings(const TValue& v) {
    if (v.kind != TValue::Kind::List) BadValue(v);
    return v.Items;
}

std::vector<uint8_t> TReader::Binary(const TValue& v) {
    if (v.kind != TValue::Kind::Binary) BadValue(v);
    return v.Bytes;
}

uint32_t TReader::Set(const TValue& v, std::span<const TIdentValue<uint32_t>> names) {
    if (v.kind != TValue::Kind::Set) BadValue(v);
    uint32_t bits = 0;
    // Joins the masks of the named members: masks 1 and 4 give 5. A repeated member changes
    // nothing, and an empty set gives 0.
    for (const String& member : v.Items) {
        auto it = std::find_if(names.begin(), names.end(), [&](auto& n) { return SameTextAscii(n.first, member); });
        if (it == names.end())
            Error(u"Unknown set member " + member + u" in the value of " + FComponentName + u"." + FPropName,
                  v.Line);
        bits |= it->second;
    }
    return bits;
}

std::any TReader::MethodAny(const TValue& v) {
    String name = Ident(v);
    // Handlers are looked up in root's class and bound to root, whichever component has the event.
    const TMethodInfo* method = FRoot->ClassType().FindMethod(name);
    if (!method)
        Error(u"Handler " + name + u" for " + FComponentName + u"." + FPropName + u" not found in " +
                  FRoot->ClassName(),
              v.Line);
    return method->Bind(*FRoot);
}

void TReader::WrongHandlerType(const TValue& v) {
    Error(u"Handler " + v.Str + u" of " + FRoot->ClassName() + u" does not fit the type of event " +
              FComponentName + u"." + FPropName,
          v.Line);
}

void TReader::Reference(const TValue& v, const TClassInfo* cls, std::function<void(TComponent*)> assign) {
    String name = Ident(v);
    // "nil" clears the reference; there is nothing to look up.
    if (SameTextAscii(name, u"nil")) {
        // Assigned at once, unlike named references, which wait for ResolveFixups.
        assign(nullptr);
        return;
    }
    // The target may not exist yet, so the assignment is stored. The "Component.Property" text is
    // built now because SetCurrent will have moved on by the time the fixup is resolved. Whatever
    // assign captures must stay valid until then.
    FFixups.push_back(Fixup{name, cls, std::move(assign), FComponentName + u"." + FPropName, v.Line});
}
