// Fuzz target: the form-resource parser and reader. The input is the
// resource's bytes, decoded as a text file is. What parses is printed back
// in the format and must parse to the same tree; what reads goes into the
// small test form the reader's unit tests use (widgets with every kind of
// property value, a sub-object two levels deep, events, typed and untyped
// references, a container, a class whose factory makes an unowned component).
//
// A read either succeeds with every component loaded and every reference
// resolved to a component of the form, or raises EReadError and leaves no
// reference assigned; any other exception is a finding.
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "tests/native/ReaderTestClasses.h"
#include "vcl/core/Classes.h"
#include "vcl/core/FormReader.h"

using fuzz::Show;

namespace {

using namespace readertest;

// ------------------------------------------------------------ printing back

void PrintValue(const TValue& v, String& out) {
    auto printString = [&out](const String& s) {
        if (s.empty()) out += u"''";
        for (Char c : s) out += u"#" + IntToStr(c);
    };
    switch (v.kind) {
    case TValue::Kind::Integer: out += IntToStr(v.Int); break;
    case TValue::Kind::Float: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.21Lg", v.Float);
        std::string text = buf;
        if (text.find_first_of(".e") == std::string::npos) text += ".0";
        out += AsciiToString(text);
        break;
    }
    case TValue::Kind::String: printString(v.Str); break;
    case TValue::Kind::Ident: out += v.Str; break;
    case TValue::Kind::Set:
        out += u"[";
        for (size_t i = 0; i < v.Items.size(); ++i) out += (i ? u", " : u"") + v.Items[i];
        out += u"]";
        break;
    case TValue::Kind::List:
        out += u"(";
        for (const String& s : v.Items) {
            out += u"\r\n  ";
            printString(s);
        }
        out += u")";
        break;
    case TValue::Kind::Binary: {
        static const char16_t kHex[] = u"0123456789ABCDEF";
        out += u"{";
        for (uint8_t b : v.Bytes) out += {kHex[b >> 4], kHex[b & 15]};
        out += u"}";
        break;
    }
    }
}

void PrintNode(const TFormNode& node, String& out) {
    out += u"object " + (node.Name.empty() ? node.ClassName : node.Name + u": " + node.ClassName) + u"\r\n";
    for (const auto& [name, value] : node.Props) {
        out += name + u" = ";
        PrintValue(value, out);
        out += u"\r\n";
    }
    for (const TFormNode& child : node.Children) PrintNode(child, out);
    out += u"end\r\n";
}

bool SameValue(const TValue& a, const TValue& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case TValue::Kind::Integer: return a.Int == b.Int;
    case TValue::Kind::Float: return a.Float == b.Float && std::signbit(a.Float) == std::signbit(b.Float);
    case TValue::Kind::String:
    case TValue::Kind::Ident: return a.Str == b.Str;
    case TValue::Kind::Set:
    case TValue::Kind::List: return a.Items == b.Items;
    case TValue::Kind::Binary: return a.Bytes == b.Bytes;
    }
    return false;
}

bool SameTree(const TFormNode& a, const TFormNode& b) {
    if (a.Name != b.Name || a.ClassName != b.ClassName || a.Props.size() != b.Props.size() ||
        a.Children.size() != b.Children.size())
        return false;
    for (size_t i = 0; i < a.Props.size(); ++i)
        if (a.Props[i].first != b.Props[i].first || !SameValue(a.Props[i].second, b.Props[i].second)) return false;
    for (size_t i = 0; i < a.Children.size(); ++i)
        if (!SameTree(a.Children[i], b.Children[i])) return false;
    return true;
}

// ------------------------------------------------------------ reading

bool OwnedBy(const TComponent& root, const TComponent* c) {
    for (int i = 0; i < root.ComponentCount(); ++i)
        if (root.Components(i) == c) return true;
    return false;
}

void Read(StringView text, const TFormNode& tree) {
    TTestForm form;
    std::set<const TComponent*> created;
    try {
        ReadComponentFromNode(&form, tree, [&](TComponent* c, TComponent* parent) {
            FUZZ_CHECK(parent == &form || created.count(parent), "a parent that was not read");
            FUZZ_CHECK(c->Owner() == &form && c->IsLoading(), Show(c->Name()));
            created.insert(c);
        });
    } catch (const EReadError& e) {
        FUZZ_CHECK(e.Message().rfind(u"Line ", 0) == 0, Show(e.Message()));
        // Nothing half-bound: references are assigned only once all resolve.
        for (int i = 0; i < form.ComponentCount(); ++i)
            if (auto* w = dynamic_cast<TTestWidget*>(form.Components(i)))
                FUZZ_CHECK(!w->Buddy && !w->Link, Show(e.Message()));
        return;
    }

    FUZZ_CHECK(!form.IsLoading(), Show(text.substr(0, 200)));
    std::set<String> names;
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent* c = form.Components(i);
        FUZZ_CHECK(c->Owner() == &form && !c->IsLoading(), Show(c->Name()));
        if (!c->Name().empty()) {
            String upper = c->Name();
            for (Char& ch : upper) ch = AsciiUpCase(ch);
            FUZZ_CHECK(names.insert(upper).second, "two components named " + Show(c->Name()));
        }
        if (auto* w = dynamic_cast<TTestWidget*>(c)) {
            FUZZ_CHECK(w->LoadedCount == 1, Show(w->Name()));
            FUZZ_CHECK(!w->Buddy || OwnedBy(form, w->Buddy), Show(w->Name()));
            FUZZ_CHECK(!w->Link || w->Link == &form || OwnedBy(form, w->Link), Show(w->Name()));
            if (w->OnCount) {
                int count = 0;
                w->OnCount(w, count);
                FUZZ_CHECK(count == TTestForm::CountAnswer, Show(w->Name()));
            }
        }
    }
    FUZZ_CHECK(!form.Widget1 || form.FindComponent(u"Widget1") == form.Widget1, "field Widget1");
    FUZZ_CHECK(!form.Widget2 || form.FindComponent(u"Widget2") == form.Widget2, "field Widget2");
    FUZZ_CHECK(!form.Box1 || form.FindComponent(u"Box1") == form.Box1, "field Box1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const String text = DecodeText(std::vector<uint8_t>(data, data + size));
    TFormNode tree;
    try {
        tree = ParseForm(text);
    } catch (const EReadError& e) {
        FUZZ_CHECK(e.Message().rfind(u"Line ", 0) == 0, Show(e.Message()));
        return 0;
    }

    // Printed back in the format, the tree parses to itself.
    String printed;
    PrintNode(tree, printed);
    try {
        FUZZ_CHECK(SameTree(ParseForm(printed), tree), Show(printed.substr(0, 400)));
    } catch (const EReadError& e) {
        FUZZ_CHECK(false, Show(e.Message()) + " in " + Show(printed.substr(0, 400)));
    }

    Read(text, tree);
    return 0;
}
