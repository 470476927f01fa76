// ParseForm: the text form of a form resource into a tree of TFormNode.
//
// A scanner cuts the text into tokens (identifiers, numbers, whole strings,
// whole binary blocks, one-character symbols); a recursive-descent parser
// builds the nodes from them. The parser must survive any input, so every
// malformed construct raises EReadError with its line, numbers are checked
// for overflow, and object nesting is bounded (the only recursion).
#include "vcl/core/FormReader.h"

#include <cstdint>
#include <limits>

namespace {

// Deeper nesting than any real form; it keeps hostile input from exhausting
// the stack (also in the reader and in ~TFormNode, which recurse the same way).
constexpr int kMaxObjectDepth = 64;

enum class Tok { End, Ident, Integer, Float, String, Binary, Symbol };

struct Token {
    Tok kind = Tok::End;
    int line = 1;
    String text;                // Ident: the name; String: the decoded text; numbers: as written
    uint64_t magnitude = 0;     // Integer, before any sign
    Char symbol = 0;            // Symbol
    std::vector<uint8_t> bytes; // Binary
};

[[noreturn]] void Fail(int line, const String& what) {
    throw EReadError(u"Line " + IntToStr(line) + u": " + what);
}

bool IsDigit(Char c) { return c >= u'0' && c <= u'9'; }
bool IsLetter(Char c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_'; }
bool IsIdentChar(Char c) { return IsLetter(c) || IsDigit(c) || c == u'.'; }
int HexValue(Char c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A character as an error message shows it: printable ASCII quoted, anything
// else as its code, so a message never carries control characters.
String ShowChar(Char c) {
    if (c >= 0x20 && c < 0x7F) return String(u"'") + c + u"'";
    return u"#" + IntToStr(c);
}

// A token as an error message shows it ("found ...").
String ShowToken(const Token& t) {
    switch (t.kind) {
    case Tok::End: return u"end of text";
    case Tok::Ident: return u"'" + t.text + u"'";
    case Tok::Integer:
    case Tok::Float: return u"number " + t.text;
    case Tok::String: return u"a string";
    case Tok::Binary: return u"binary data";
    case Tok::Symbol: return ShowChar(t.symbol);
    }
    return String();
}

class Scanner {
public:
    explicit Scanner(StringView text) : FText(text) {
        if (!FText.empty() && FText[0] == 0xFEFF) FPos = 1; // a byte-order mark that survived decoding
    }

    Token Next() {
        SkipBlanks();
        Token t;
        t.line = FLine;
        if (FPos >= FText.size()) {
            t.line = FLastLine; // "end expected" points at the last text, not past it
            return t;
        }
        Char c = FText[FPos];
        if (IsLetter(c)) {
            t.kind = Tok::Ident;
            size_t start = FPos;
            while (FPos < FText.size() && IsIdentChar(FText[FPos])) ++FPos;
            t.text = String(FText.substr(start, FPos - start));
        } else if (IsDigit(c) || c == u'$') {
            ScanNumber(t);
        } else if (c == u'\'' || c == u'#') {
            t.kind = Tok::String;
            ScanString(t);
        } else if (c == u'{') {
            t.kind = Tok::Binary;
            ScanBinary(t);
        } else if (c == u'=' || c == u':' || c == u',' || c == u'[' || c == u']' || c == u'(' || c == u')' ||
                   c == u'+' || c == u'-' || c == u'<' || c == u'>') {
            t.kind = Tok::Symbol;
            t.symbol = c;
            ++FPos;
        } else {
            Fail(FLine, u"unexpected character " + ShowChar(c));
        }
        FLastLine = FLine;
        return t;
    }

private:
    StringView FText;
    size_t FPos = 0;
    int FLine = 1;
    int FLastLine = 1; // where the last token ended

    Char At(size_t i) const { return i < FText.size() ? FText[i] : Char(0); }

    // Blanks, tabs and line breaks (CR LF, LF, or a lone CR) separate tokens.
    void SkipBlanks() {
        while (FPos < FText.size()) {
            Char c = FText[FPos];
            if (c == u' ' || c == u'\t') {
                ++FPos;
            } else if (c == u'\n' || c == u'\r') {
                ++FPos;
                if (c == u'\r' && At(FPos) == u'\n') ++FPos;
                if (FLine < std::numeric_limits<int>::max()) ++FLine;
            } else {
                break;
            }
        }
    }

    // Decimal digits, or "$" and hexadecimal digits; a decimal number with a
    // fraction or an exponent is a float, kept as text for the conversion.
    void ScanNumber(Token& t) {
        size_t start = FPos;
        t.kind = Tok::Integer;
        if (FText[FPos] == u'$') {
            ++FPos;
            if (HexValue(At(FPos)) < 0) Fail(FLine, u"hexadecimal digits expected after '$'");
            for (int d; (d = HexValue(At(FPos))) >= 0; ++FPos) {
                if (t.magnitude > (UINT64_MAX >> 4)) Fail(FLine, u"number out of range");
                t.magnitude = (t.magnitude << 4) | static_cast<uint64_t>(d);
            }
        } else {
            bool isFloat = false;
            while (IsDigit(At(FPos))) ++FPos;
            if (At(FPos) == u'.' && IsDigit(At(FPos + 1))) {
                isFloat = true;
                FPos += 1;
                while (IsDigit(At(FPos))) ++FPos;
            }
            if (At(FPos) == u'E' || At(FPos) == u'e') {
                size_t e = FPos + 1;
                if (At(e) == u'+' || At(e) == u'-') ++e;
                if (IsDigit(At(e))) {
                    isFloat = true;
                    FPos = e;
                    while (IsDigit(At(FPos))) ++FPos;
                }
            }
            if (isFloat) {
                t.kind = Tok::Float;
            } else {
                for (size_t i = start; i < FPos; ++i) {
                    uint64_t d = FText[i] - u'0';
                    if (t.magnitude > (UINT64_MAX - d) / 10) Fail(FLine, u"number out of range");
                    t.magnitude = t.magnitude * 10 + d;
                }
            }
        }
        t.text = String(FText.substr(start, FPos - start));
        if (IsIdentChar(At(FPos))) {
            size_t end = FPos;
            while (end < FText.size() && IsIdentChar(FText[end]) && end - start < 40) ++end;
            Fail(FLine, u"invalid number '" + String(FText.substr(start, end - start)) + u"'");
        }
    }

    // One string value: quoted runs ('It''s') and character codes (#13,
    // #$0D) written next to each other. A quoted run ends on its line.
    void ScanString(Token& t) {
        while (FPos < FText.size()) {
            Char c = FText[FPos];
            if (c == u'\'') {
                ++FPos;
                for (;;) {
                    if (FPos >= FText.size() || FText[FPos] == u'\r' || FText[FPos] == u'\n')
                        Fail(FLine, u"unterminated string");
                    Char s = FText[FPos++];
                    if (s == u'\'') {
                        if (At(FPos) != u'\'') break;
                        ++FPos;
                    }
                    t.text += s;
                }
            } else if (c == u'#') {
                ++FPos;
                uint32_t code = 0;
                bool hex = At(FPos) == u'$';
                if (hex) ++FPos;
                size_t start = FPos;
                for (;;) {
                    int d = hex ? HexValue(At(FPos)) : (IsDigit(At(FPos)) ? At(FPos) - u'0' : -1);
                    if (d < 0) break;
                    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
                    if (code > 0xFFFF) Fail(FLine, u"character code out of range (above 65535)");
                    ++FPos;
                }
                if (FPos == start) Fail(FLine, u"character code expected after '#'");
                t.text += static_cast<Char>(code);
            } else {
                break;
            }
        }
    }

    // "{" hexadecimal digits, blanks and line breaks allowed, "}".
    void ScanBinary(Token& t) {
        int openLine = FLine;
        ++FPos;
        int high = -1;
        for (;;) {
            SkipBlanks();
            if (FPos >= FText.size()) Fail(openLine, u"unterminated binary data ('}' missing)");
            Char c = FText[FPos++];
            if (c == u'}') break;
            int d = HexValue(c);
            if (d < 0) Fail(FLine, u"invalid character " + ShowChar(c) + u" in binary data");
            if (high < 0) {
                high = d;
            } else {
                t.bytes.push_back(static_cast<uint8_t>(high << 4 | d));
                high = -1;
            }
        }
        if (high >= 0) Fail(openLine, u"odd number of hexadecimal digits in binary data");
    }
};

class Parser {
public:
    explicit Parser(StringView text) : FScanner(text) { Advance(); }

    TFormNode ParseRoot() {
        TFormNode root;
        ParseObject(root, 1);
        if (FTok.kind != Tok::End) Fail(FTok.line, u"unexpected " + ShowToken(FTok) + u" after the final 'end'");
        return root;
    }

private:
    Scanner FScanner;
    Token FTok;

    void Advance() { FTok = FScanner.Next(); }
    bool IsKeyword(const char16_t* word) const { return FTok.kind == Tok::Ident && SameTextAscii(FTok.text, word); }
    bool IsSymbol(Char c) const { return FTok.kind == Tok::Symbol && FTok.symbol == c; }
    bool StartsObject() const { return IsKeyword(u"object") || IsKeyword(u"inherited") || IsKeyword(u"inline"); }
    // Words that open or close blocks are never names or values; rejecting
    // them there gives "Left =" followed by "end" a message about the value.
    bool IsReserved() const { return StartsObject() || IsKeyword(u"end"); }

    // A component or class name: an identifier without dots.
    String PlainName(const char16_t* what) {
        if (FTok.kind != Tok::Ident || IsReserved())
            Fail(FTok.line, String(what) + u" expected, found " + ShowToken(FTok));
        if (FTok.text.find(u'.') != String::npos) Fail(FTok.line, u"invalid " + String(what) + u" '" + FTok.text + u"'");
        String name = std::move(FTok.text);
        Advance();
        return name;
    }

    // object Name: Class  properties...  nested objects...  end
    // "object Class" alone makes an unnamed component. Properties come
    // before the nested objects, as the resource writer puts them.
    void ParseObject(TFormNode& node, int depth) {
        if (IsKeyword(u"inherited") || IsKeyword(u"inline"))
            Fail(FTok.line, u"'" + FTok.text + u"' objects are not supported");
        if (!IsKeyword(u"object")) Fail(FTok.line, u"'object' expected, found " + ShowToken(FTok));
        if (depth > kMaxObjectDepth)
            Fail(FTok.line, u"objects nested deeper than " + IntToStr(kMaxObjectDepth) + u" levels");
        node.Line = FTok.line;
        Advance();
        String first = PlainName(u"component name");
        if (IsSymbol(u':')) {
            Advance();
            node.Name = std::move(first);
            node.ClassName = PlainName(u"class name");
        } else {
            node.ClassName = std::move(first);
        }
        for (;;) {
            if (IsKeyword(u"end")) {
                Advance();
                return;
            }
            if (StartsObject()) {
                node.Children.emplace_back();
                ParseObject(node.Children.back(), depth + 1);
            } else if (FTok.kind == Tok::Ident && node.Children.empty()) {
                ParseProperty(node);
            } else if (FTok.kind == Tok::End || !node.Children.empty()) {
                Fail(FTok.line, u"'end' expected, found " + ShowToken(FTok) + u" (object " +
                                    (node.Name.empty() ? node.ClassName : node.Name) + u" opened on line " +
                                    IntToStr(node.Line) + u")");
            } else {
                Fail(FTok.line, u"property name expected, found " + ShowToken(FTok));
            }
        }
    }

    void ParseProperty(TFormNode& node) {
        String name = std::move(FTok.text);
        int line = FTok.line;
        if (name.back() == u'.' || name.find(u"..") != String::npos)
            Fail(line, u"invalid property name '" + name + u"'");
        Advance();
        if (!IsSymbol(u'=')) Fail(line, u"expected '=' after property name '" + name + u"'");
        Advance();
        TValue value = ParseValue(name);
        node.Props.emplace_back(std::move(name), std::move(value));
    }

    TValue ParseValue(const String& propName) {
        TValue v;
        v.Line = FTok.line;
        if (IsSymbol(u'-') || IsSymbol(u'+')) {
            bool negative = FTok.symbol == u'-';
            Advance();
            if (FTok.kind != Tok::Integer && FTok.kind != Tok::Float)
                Fail(FTok.line, u"number expected after sign, found " + ShowToken(FTok));
            Number(v, negative);
        } else if (FTok.kind == Tok::Integer || FTok.kind == Tok::Float) {
            Number(v, false);
        } else if (FTok.kind == Tok::String) {
            v.kind = TValue::Kind::String;
            v.Str = JoinedString();
        } else if (FTok.kind == Tok::Ident && !IsReserved()) {
            v.kind = TValue::Kind::Ident;
            v.Str = std::move(FTok.text);
            Advance();
        } else if (FTok.kind == Tok::Binary) {
            v.kind = TValue::Kind::Binary;
            v.Bytes = std::move(FTok.bytes);
            Advance();
        } else if (IsSymbol(u'[')) {
            v.kind = TValue::Kind::Set;
            ParseSet(v);
        } else if (IsSymbol(u'(')) {
            v.kind = TValue::Kind::List;
            ParseList(v);
        } else if (IsSymbol(u'<')) {
            Fail(FTok.line, u"collections ('<' item ... end '>') are not supported");
        } else {
            Fail(FTok.line, u"value expected for property '" + propName + u"', found " + ShowToken(FTok));
        }
        return v;
    }

    void Number(TValue& v, bool negative) {
        if (FTok.kind == Tok::Float) {
            v.kind = TValue::Kind::Float;
            long double x;
            TFormatSettings fs = DefaultFormatSettings();
            fs.DecimalSeparator = u'.';
            if (!TryStrToFloat(FTok.text, x, fs)) Fail(FTok.line, u"invalid number '" + FTok.text + u"'");
            v.Float = negative ? -x : x;
        } else {
            v.kind = TValue::Kind::Integer;
            uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
            if (FTok.magnitude > limit) Fail(FTok.line, u"number out of range");
            v.Int = negative ? static_cast<int64_t>(0 - FTok.magnitude) : static_cast<int64_t>(FTok.magnitude);
        }
        Advance();
    }

    // A string token, then "+ string" continuations (possibly over lines).
    String JoinedString() {
        String s = std::move(FTok.text);
        Advance();
        while (IsSymbol(u'+')) {
            Advance();
            if (FTok.kind != Tok::String) Fail(FTok.line, u"string expected after '+', found " + ShowToken(FTok));
            s += FTok.text;
            Advance();
        }
        return s;
    }

    // [ ident, ident ] or []
    void ParseSet(TValue& v) {
        int openLine = FTok.line;
        Advance();
        if (IsSymbol(u']')) {
            Advance();
            return;
        }
        for (;;) {
            if (FTok.kind != Tok::Ident) {
                if (FTok.kind == Tok::End) Fail(openLine, u"unterminated set (']' missing)");
                Fail(FTok.line, u"set member expected, found " + ShowToken(FTok));
            }
            v.Items.push_back(std::move(FTok.text));
            Advance();
            if (IsSymbol(u']')) break;
            if (!IsSymbol(u',')) {
                if (FTok.kind == Tok::End) Fail(openLine, u"unterminated set (']' missing)");
                Fail(FTok.line, u"',' or ']' expected in set, found " + ShowToken(FTok));
            }
            Advance();
        }
        Advance();
    }

    // ( 'one' 'two' ): strings only; the format allows other items in lists
    // of other types, which no property here takes.
    void ParseList(TValue& v) {
        int openLine = FTok.line;
        Advance();
        while (!IsSymbol(u')')) {
            if (FTok.kind == Tok::End) Fail(openLine, u"unterminated list (')' missing)");
            if (FTok.kind != Tok::String)
                Fail(FTok.line, u"only strings are supported in lists, found " + ShowToken(FTok));
            v.Items.push_back(JoinedString());
        }
        Advance();
    }
};

} // namespace

TFormNode ParseForm(StringView text) { return Parser(text).ParseRoot(); }
