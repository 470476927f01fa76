// Form resources: the text parser (values, structure, errors, hostile input)
// and the reader (creation, properties, events, references, Loaded, errors).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/native/ReaderTestClasses.h"
#include "vcl/core/Classes.h"
#include "vcl/core/FormReader.h"

namespace {

using namespace readertest;

// Gives narrow text that compares with plain literals and prints readably when a check fails.
std::string U8(StringView s) { return StringToUtf8(s); }

// A one-property resource around `value`.
TValue ParseValue(const std::string& value) {
    TFormNode node = ParseForm(Utf8ToString("object Form: TTestForm\r\n  P = " + value + "\r\nend\r\n"));
    EXPECT_EQ(node.Props.size(), 1u);
    // A function that returns a value cannot use ASSERT, so a missing property is reported above
    // and an empty value returned, instead of indexing an empty vector.
    return node.Props.empty() ? TValue{} : node.Props[0].second;
}

// Only EReadError is turned into text. An exception of another type escapes and fails the calling
// test.
std::string ParseError(const std::string& text) {
    try {
        ParseForm(Utf8ToString(text));
    } catch (const EReadError& e) {
        return e.what();
    }
    return "(no error)";
}

// The form belongs to the caller, so that a test can look at what the failed read left in it.
std::string ReadError(const std::string& text, TTestForm& form) {
    try {
        ReadComponentFromText(&form, Utf8ToString(text));
    } catch (const EReadError& e) {
        return e.what();
    }
    return "(no error)";
}

// ------------------------------------------------------------ parser

TEST(FormParser, ScalarValues) {
    using K = TValue::Kind;
    // Only the column that fits the kind is compared; the others hold fillers.
    struct Case {
        const char* text;
        K kind;
        int64_t integer;
        long double real;
        const char16_t* str;
    };
    // Hexadecimal takes a sign too: $1F is 1*16+15 = 31 and -$10 is -16. The lowest 64-bit integer
    // must parse although its digits without the sign are out of range. An exponent alone makes a
    // float, so 2E2 is not an integer. Quoted parts and # codes that touch form one string, and
    // '+' carries it on to the next line.
    const Case cases[] = {
        {"353", K::Integer, 353, 0, u""},
        {"-11", K::Integer, -11, 0, u""},
        {"+7", K::Integer, 7, 0, u""},
        {"$1F", K::Integer, 31, 0, u""},
        {"-$10", K::Integer, -16, 0, u""},
        {"-9223372036854775808", K::Integer, INT64_MIN, 0, u""},
        {"1.5", K::Float, 0, 1.5L, u""},
        {"1.5E3", K::Float, 0, 1500.0L, u""},
        {"-2.5e-1", K::Float, 0, -0.25L, u""},
        {"2E2", K::Float, 0, 200.0L, u""},
        {"'It''s'", K::String, 0, 0, u"It's"},
        {"''", K::String, 0, 0, u""},
        {"'a'#13#10'b'", K::String, 0, 0, u"a\r\nb"},
        {"#39'x'#39", K::String, 0, 0, u"'x'"},
        {"#$41#66", K::String, 0, 0, u"AB"},
        {"'ab' +\r\n    'cd' +\n 'e'", K::String, 0, 0, u"abcde"},
        {"'tab\there'", K::String, 0, 0, u"tab\there"},
        {"'\xC3\xA4\xE2\x82\xAC'", K::String, 0, 0, u"\u00E4\u20AC"},
        {"#8364", K::String, 0, 0, u"\u20AC"},
        {"True", K::Ident, 0, 0, u"True"},
        {"clBtnFace", K::Ident, 0, 0, u"clBtnFace"},
        {"Form2.Widget_1", K::Ident, 0, 0, u"Form2.Widget_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TValue v = ParseValue(c.text);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.Line, 2);
        if (c.kind == K::Integer) {
            EXPECT_EQ(v.Int, c.integer);
        } else if (c.kind == K::Float) {
            // Exact comparison works because 1.5, 1500, -0.25 and 200 have exact binary forms.
            EXPECT_EQ(v.Float, c.real);
        } else {
            EXPECT_EQ(U8(v.Str), U8(c.str));
        }
    }
}

TEST(FormParser, SetsListsAndBinary) {
    using K = TValue::Kind;
    TValue empty = ParseValue("[]");
    EXPECT_EQ(empty.kind, K::Set);
    EXPECT_TRUE(empty.Items.empty());

    // A line break inside the brackets is plain white space, and the members keep their written
    // order.
    TValue set = ParseValue("[goFixedVertLine, goEditing,\n    goTabs]");
    EXPECT_EQ(set.kind, K::Set);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(set.Items, (std::vector<String>{u"goFixedVertLine", u"goEditing", u"goTabs"}));

    // A new string without '+' before it starts a new item, so 'long ' + 'line' is one item and
    // the seven lines give five. Blanks inside the quotes are kept, and an empty string counts as
    // an item.
    TValue list = ParseValue("(\n  'Useful Events:'\n  '  a '#39'x'#39\n  'trailing  '\n  'long ' +\n  'line'\n  '')");
    EXPECT_EQ(list.kind, K::List);
    EXPECT_EQ(list.Items, (std::vector<String>{u"Useful Events:", u"  a 'x'", u"trailing  ", u"long line", u""}));
    EXPECT_TRUE(ParseValue("( )").Items.empty());

    // Digits of either case are paired across white space and line breaks.
    TValue bin = ParseValue("{\n  0A1b\n  fF00}");
    EXPECT_EQ(bin.kind, K::Binary);
    EXPECT_EQ(bin.Bytes, (std::vector<uint8_t>{0x0A, 0x1B, 0xFF, 0x00}));
    EXPECT_TRUE(ParseValue("{}").Bytes.empty());
}

TEST(FormParser, StructureNamesAndLines) {
    // Mixes what the parser has to put up with: a byte order mark, keywords in any case, a tab,
    // both kinds of line break, an 'end' on its object's own line and no line break after the last
    // one. None of it may shift the line numbers checked below.
    TFormNode root = ParseForm(u"\uFEFFOBJECT frmMain: TfrmMain\r\n"
                               u"\tLeft = 353\r\n"
                               u"  Font.Name = 'MS Sans Serif'\n"
                               u"  object A: TA\r\n"
                               u"    object B: TB end\n"
                               u"  End\n"
                               u"  object TC\n"
                               u"  end\n"
                               u"end");
    EXPECT_EQ(U8(root.Name), "frmMain");
    EXPECT_EQ(U8(root.ClassName), "TfrmMain");
    EXPECT_EQ(root.Line, 1);
    // ASSERT here and for the children, because the next lines index into these vectors.
    ASSERT_EQ(root.Props.size(), 2u);
    // The parser keeps a dotted name whole; finding the sub-object is left to the reader.
    EXPECT_EQ(U8(root.Props[1].first), "Font.Name");
    EXPECT_EQ(root.Props[1].second.Line, 3);
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(U8(root.Children[0].Name), "A");
    EXPECT_EQ(root.Children[0].Line, 4);
    ASSERT_EQ(root.Children[0].Children.size(), 1u);
    EXPECT_EQ(U8(root.Children[0].Children[0].ClassName), "TB");
    EXPECT_EQ(root.Children[0].Children[0].Line, 5);
    EXPECT_EQ(U8(root.Children[1].Name), "");  // unnamed component
    EXPECT_EQ(U8(root.Children[1].ClassName), "TC");
    EXPECT_EQ(root.Children[1].Line, 7);
}

std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "object O" + std::to_string(i) + ": TX\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
    return text;
}

TEST(FormParser, ErrorsNameTheProblemAndLine) {
    const std::string head = "object F: TTestForm\n";
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "Line 1: 'object' expected"},
        {head + "  Caption = 'abc\nend\n", "Line 2: unterminated string"},
        {head + "  Caption = 'abc' +\nend\n", "Line 3: string expected after '+'"},
        {head + "  Left 353\nend\n", "Line 2: expected '=' after property name 'Left'"},
        {head + "  Left =\nend\n", "Line 3: value expected for property 'Left'"},
        {head + "  object W: TW\n  end\n", "Line 3: 'end' expected"},
        {head + "  object W: TW\n  end\n  Left = 1\nend\n", "Line 4: 'end' expected"},
        {head + "end\nxyz\n", "Line 3: unexpected 'xyz' after the final 'end'"},
        {head + "  Data = {ABC}\nend\n", "Line 2: odd number of hexadecimal digits"},
        {head + "  Data = {\n  0G}\nend\n", "Line 3: invalid character 'G' in binary data"},
        {head + "  Data = {00\n", "Line 2: unterminated binary data"},
        {head + "  Items = (\n  'a'\n  1)\nend\n", "Line 4: only strings are supported in lists"},
        {head + "  Items = ('a'\n", "Line 2: unterminated list"},
        {head + "  S = [a, 1]\nend\n", "Line 2: set member expected"},
        {head + "  S = [a b]\nend\n", "Line 2: ',' or ']' expected"},
        {head + "  S = [a,\n", "Line 2: unterminated set"},
        {head + "  Cols = <\n  item\n  end>\nend\n", "Line 2: collections"},
        {head + "  inherited W: TW\n  end\nend\n", "Line 2: 'inherited' objects are not supported"},
        {"inline F: TTestForm\nend\n", "Line 1: 'inline' objects are not supported"},
        {head + "  N = 99999999999999999999\nend\n", "Line 2: number out of range"},
        {head + "  N = 9223372036854775808\nend\n", "Line 2: number out of range"},
        {head + "  N = 12abc\nend\n", "Line 2: invalid number '12abc'"},
        {head + "  N = - x\nend\n", "Line 2: number expected after sign"},
        {head + "  S = #70000\nend\n", "Line 2: character code out of range"},
        {head + "  S = 'a'#\nend\n", "Line 2: character code expected after '#'"},
        {head + "  @ = 1\nend\n", "Line 2: unexpected character '@'"},
        {head + "  Font..Name = 1\nend\n", "Line 2: invalid property name 'Font..Name'"},
        {"object a.b: TX\nend\n", "Line 1: invalid component name 'a.b'"},
        {"object A:\nend\n", "Line 2: class name expected"},
        {Nested(65), "Line 65: objects nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Looks for the expected text anywhere in the message, so a message may say more than the
        // table does.
        EXPECT_NE(ParseError(c.text).find(c.message), std::string::npos) << ParseError(c.text);
    }
    // The limit itself is allowed: 64 levels parse, 65 do not.
    EXPECT_EQ(ParseError(Nested(64)), "(no error)");
}

// Hostile input: every prefix of a real resource and many random mutations
// of it must either parse or raise EReadError; the sanitizers catch the rest.
TEST(FormParser, SurvivesTruncatedAndMutatedInput) {
    const String sample = Utf8ToString(
        "object frmMain: TfrmMain\r\n  Left = -353\r\n  Caption = 'It''s '#39'x'#39 +\r\n    'y'\r\n"
        "  Ratio = 1.5E3\r\n  Options = [a, b]\r\n  Items = (\r\n    'one'\r\n    'two')\r\n"
        "  Data = {\r\n    0A1B}\r\n  object A: TA\r\n    Tag = $1F\r\n  end\r\nend\r\n");
    // Parsed once outside the lambda below, so that a mistake in the sample fails the test instead
    // of being swallowed as an expected error.
    ParseForm(sample);
    auto survives = [](const String& text) {
        try {
            ParseForm(text);
        } catch (const EReadError&) {
        }
    };
    // The upper bound is included, so the last round takes the whole sample.
    for (size_t n = 0; n <= sample.size(); ++n) survives(sample.substr(0, n));
    String alphabet = u"'#$+-=:,[](){}<>0123456789AEaez. \t\r\n\u00E4";
    // Added separately because a nul inside the literal would end the string when it is built from
    // a pointer.
    alphabet.push_back(0);
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 3000; ++round) {
        String text = sample;
        // One to four changes in a row, each made to the result of the one before.
        for (int k = 0; k < 1 + round % 4; ++k) {
            size_t at = rng() % text.size();
            Char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
            case 0: text[at] = c; break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
            // Removes one to eight characters; erase stops at the end of the text if fewer are
            // left.
            default: text.erase(at, 1 + rng() % 8); break;
            }
            // The next change takes a remainder by text.size(), which must not be zero.
            if (text.empty()) text = u"x";
        }
        survives(text);
    }
    // Very long runs of opening brackets and 100000 nested objects would exhaust the stack of a
    // parser that recursed once for each of them without a limit.
    survives(String(100000, u'['));
    survives(u"object A: T\n  P = " + String(100000, u'('));
    survives(Utf8ToString(Nested(100000)));
}

// ------------------------------------------------------------ reader

const char* const kForm = R"(object Form: TTestForm
  Caption = 'Test '#39'form'#39
  Tag = 7
  object Widget1: TTestWidget
    Left = 10
    Top = 20
    Count = -5
    Big = 9876543210
    Key = 65535
    Ratio = 1.5E3
    Caption = 'Hello' +
      ' world'
    Active = true
    Color = clGreen
    Options = [woOne, WOTHREE]
    Items = (
      'first'
      'It''s second  '
      '')
    Data = {
      0A1B
      FF}
    Font.Name = 'MS Sans Serif'
    Font.Height = -11
    Font.Style = [fsBold]
    OnChange = WidgetChange
    OnCount = widgetcount
    Buddy = Widget2
    Link = Form
  end
  object Box1: TTestBox
    object Widget2: TTestWidget
      Buddy = widget1
      Link = nil
      Options = []
    end
  end
end
)";

TEST(FormReader, ReadsComponentsPropertiesEventsAndReferences) {
    TTestForm form;
    std::vector<std::pair<std::string, std::string>> created;
    // The callback sees each component once it has its name and owner but is still loading. Its
    // second argument is the component of the enclosing block, which need not be the owner:
    // Widget2 is reported under Box1 although the form owns it. The form itself is not reported.
    ReadComponentFromText(&form, Utf8ToString(kForm), [&](TComponent* c, TComponent* parent) {
        EXPECT_TRUE(c->IsLoading());
        EXPECT_EQ(c->Owner(), &form);
        created.emplace_back(U8(c->Name()), U8(parent->Name()));
    });

    EXPECT_EQ(U8(form.Name()), "Form");
    EXPECT_EQ(U8(form.Caption), "Test 'form'");
    EXPECT_EQ(form.Tag(), 7);
    EXPECT_EQ(created, (std::vector<std::pair<std::string, std::string>>{
                           {"Widget1", "Form"}, {"Box1", "Form"}, {"Widget2", "Box1"}}));
    ASSERT_EQ(form.ComponentCount(), 3);
    ASSERT_NE(form.Widget1, nullptr);
    ASSERT_NE(form.Widget2, nullptr);
    // The form's fields are filled through its class table, and must point to the same objects
    // that a search by name finds.
    EXPECT_EQ(form.Widget1, form.FindComponent(u"Widget1"));
    EXPECT_EQ(form.Widget2, form.FindComponent(u"Widget2"));
    EXPECT_EQ(form.Widget2->Owner(), &form);  // nested blocks are owned by the root too

    TTestWidget& w = *form.Widget1;
    EXPECT_EQ(w.Count, -5);
    // Too large for 32 bits, so a value cut short on its way would show here.
    EXPECT_EQ(w.Big, 9876543210LL);
    // The largest value the 16-bit setter can take; the error cases try 65536.
    EXPECT_EQ(w.Key, 65535);
    EXPECT_EQ(w.Ratio, 1500.0L);
    EXPECT_EQ(U8(w.Caption), "Hello world");
    EXPECT_TRUE(w.Active);
    EXPECT_EQ(w.Color, TTestColor::Green);
    // The resource spells the second member WOTHREE, so set members match whatever their case: 1 |
    // 4 = 5.
    EXPECT_EQ(w.Options, woOne | woThree);
    EXPECT_EQ(w.Items, (std::vector<String>{u"first", u"It's second  ", u""}));
    EXPECT_EQ(w.Data, (std::vector<uint8_t>{0x0A, 0x1B, 0xFF}));
    EXPECT_EQ(U8(w.Font.Name), "MS Sans Serif");
    EXPECT_EQ(w.Font.Height, -11);
    EXPECT_EQ(w.Font.Style, fsBold);
    EXPECT_EQ(form.Widget2->Options, 0u);

    // Events are bound to the root's handlers.
    ASSERT_TRUE(w.OnChange);
    // The handler is bound to the form that was read, not to the widget that fires the event.
    EXPECT_EQ(w.OnChange.Data(), &form);
    w.OnChange(&w);
    EXPECT_EQ(form.Changed, std::vector<TObject*>{&w});
    // Written as widgetcount in the resource, so handler names are found whatever their case.
    ASSERT_TRUE(w.OnCount);
    int count = 0;
    w.OnCount(&w, count);
    EXPECT_EQ(count, 42);
    EXPECT_FALSE(form.Widget2->OnChange);

    // A forward reference, a backward one, the root, and nil.
    EXPECT_EQ(w.Buddy, form.Widget2);
    // Written as widget1 in the resource; references ignore case as well.
    EXPECT_EQ(form.Widget2->Buddy, &w);
    EXPECT_EQ(w.Link, &form);
    EXPECT_EQ(form.Widget2->Link, nullptr);

    // Loaded once each, in creation order, root last, references resolved.
    EXPECT_EQ(form.Log, (std::vector<std::string>{"Widget1 buddy=Widget2", "Box1", "Widget2 buddy=Widget1", "Form"}));
    EXPECT_EQ(w.LoadedCount, 1);
    // The loading state must be gone from each component once the read is over.
    for (int i = 0; i < form.ComponentCount(); ++i) EXPECT_EQ(form.Components(i)->ComponentState(), 0u);
    EXPECT_EQ(form.ComponentState(), 0u);
}

TEST(FormReader, ErrorsNameWhatAndWhere) {
    const std::string head = "object Form: TTestForm\n  object Widget1: TTestWidget\n";
    const std::string tail = "  end\nend\n";
    struct Case {
        std::string text;
        // Each fragment has to occur in the message; their order is not checked.
        std::vector<const char*> fragments;
    };
    const Case cases[] = {
        {"object Form: TOtherForm\nend\n", {"Line 1", "Resource class TOtherForm does not match form class TTestForm"}},
        {"object Form: TTestForm\n  Left = 1\n  Colour = 3\nend\n", {"Line 3", "Colour", "TTestForm Form"}},
        {head + "  end\n  object X: TNoSuchClass\n  end\nend\n", {"Line 4", "Class TNoSuchClass not found"}},
        {head + "  end\n  object X: TTestFont\n  end\nend\n", {"Line 4", "Class TTestFont not found"}},
        {head + "    Colour = 3\n" + tail, {"Line 3", "Colour", "TTestWidget Widget1"}},
        {head + "    Fnt.Name = 'x'\n" + tail, {"Line 3", "Fnt", "Widget1"}},
        {head + "    Font.Size = 8\n" + tail, {"Line 3", "Font.Size", "Widget1"}},
        {head + "    Count.X = 8\n" + tail, {"Line 3", "Count", "no sub-properties"}},
        {head + "    Font = 8\n" + tail, {"Line 3", "Font", "Widget1"}},
        {head + "    Count = 'x'\n" + tail, {"Line 3", "Invalid property value 'x'", "Widget1.Count"}},
        {head + "    Count = 2147483648\n" + tail, {"Line 3", "Invalid property value 2147483648", "Widget1.Count"}},
        {head + "    Big = 1.5\n" + tail, {"Line 3", "Invalid property value", "Widget1.Big"}},
        {head + "    Key = 65536\n" + tail, {"Line 3", "Invalid property value 65536", "Widget1.Key"}},
        {head + "    Key = -1\n" + tail, {"Line 3", "Invalid property value -1", "Widget1.Key"}},
        {head + "    Caption = Hello\n" + tail, {"Line 3", "Invalid property value Hello", "Widget1.Caption"}},
        {head + "    Active = Yes\n" + tail, {"Line 3", "Invalid property value Yes", "Widget1.Active"}},
        {head + "    Color = clPurple\n" + tail, {"Line 3", "clPurple", "Widget1.Color"}},
        {head + "    Options = woOne\n" + tail, {"Line 3", "Invalid property value", "Widget1.Options"}},
        {head + "    Options = [woOne, woNope]\n" + tail, {"Line 3", "woNope", "Widget1.Options"}},
        {head + "    Font.Style = [fsBold,\n      fsWide]\n" + tail, {"Line 3", "fsWide", "Widget1.Font.Style"}},
        {head + "    Items = 'x'\n" + tail, {"Line 3", "Invalid property value", "Widget1.Items"}},
        {head + "    Data = 'x'\n" + tail, {"Line 3", "Invalid property value", "Widget1.Data"}},
        {head + "    OnChange = WidgetChang\n" + tail, {"Line 3", "Handler WidgetChang", "not found in TTestForm"}},
        {head + "    OnChange = WidgetCount\n" + tail, {"Line 3", "WidgetCount", "does not fit", "Widget1.OnChange"}},
        {head + "    OnChange = 'WidgetChange'\n" + tail, {"Line 3", "Invalid property value", "Widget1.OnChange"}},
        {head + "\n    Buddy = Nobody\n" + tail, {"Line 4", "Nobody", "Widget1.Buddy", "not found"}},
        {head + "    Buddy = Form\n" + tail, {"Line 3", "Form", "is a TTestForm, not a TTestWidget"}},
        {head + "    Link = 5\n" + tail, {"Line 3", "Invalid property value 5", "Widget1.Link"}},
        {"object Form: TTestForm\n  object Widget1: TTestBox\n  end\nend\n",
         {"Line 2", "Field Widget1 of TTestForm", "TTestBox"}},
        {head + "  end\n  object widget1: TTestBox\n  end\nend\n", {"Line 4", "widget1 already exists"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh form for each case, so that components left by one error cannot clash with the
        // next case's names.
        TTestForm form;
        std::string message = ReadError(c.text, form);
        for (const char* fragment : c.fragments) EXPECT_NE(message.find(fragment), std::string::npos) << message;
        EXPECT_TRUE(form.Log.empty());  // no Loaded after an error
    }
}

// After an error, what was created stays with the root and nothing is left
// half-bound: a failed reference lookup assigns none of the references.
TEST(FormReader, ErrorLeavesComponentsOwnedAndReferencesUnassigned) {
    TTestForm form;
    std::string message = ReadError(R"(object Form: TTestForm
  object Widget1: TTestWidget
    Buddy = Widget2
  end
  object Box1: TTestBox
    object Widget2: TTestWidget
      Link = Missing
    end
  end
  object Widget3: TTestWidget
    Count = 'bad'
  end
end
)", form);
    EXPECT_NE(message.find("Line 11"), std::string::npos) << message;
    // Widget3 counts too: it was created and owned before its property failed.
    EXPECT_EQ(form.ComponentCount(), 4);
    ASSERT_NE(form.Widget1, nullptr);
    EXPECT_EQ(form.Widget1->Buddy, nullptr);  // the fixups never ran

    TTestForm form2;
    // Here the whole tree can be created, so the read gets as far as the references. Buddy could
    // be resolved, but the lookup of Missing fails.
    message = ReadError("object Form: TTestForm\n  object Widget1: TTestWidget\n    Buddy = Widget2\n  end\n"
                        "  object Widget2: TTestWidget\n    Link = Missing\n  end\nend\n",
                        form2);
    EXPECT_NE(message.find("Line 6"), std::string::npos) << message;
    EXPECT_NE(message.find("Missing"), std::string::npos) << message;
    // Shows that lookups come before assignments: a reader that assigned each reference as it was
    // found would have set Buddy by now.
    EXPECT_EQ(form2.Widget1->Buddy, nullptr);
    EXPECT_TRUE(form2.Log.empty());
    // Loaded never ran, so the widget keeps its loading state after the failed read.
    EXPECT_TRUE(form2.Widget1->IsLoading());
}

// Parse errors come through the reader unchanged, before anything is made.
TEST(FormReader, ParseErrorsCreateNothing) {
    TTestForm form;
    // Widget1 is complete and only the form's own 'end' is missing. A reader that created
    // components while parsing would have made it by then.
    std::string message = ReadError("object Form: TTestForm\n  object Widget1: TTestWidget\n  end\n", form);
    EXPECT_NE(message.find("Line 3: 'end' expected"), std::string::npos) << message;
    EXPECT_EQ(form.ComponentCount(), 0);
    // The form was not even marked as loading, since parsing comes first.
    EXPECT_EQ(form.ComponentState(), 0u);
}

} // namespace
