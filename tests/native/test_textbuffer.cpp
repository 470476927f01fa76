#include "vcl/core/TextBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- oracle

// Line starts straight from the rule: 0, and every x after a LF, or after a
// CR that no LF follows.
std::vector<int> OracleStarts(const String& s) {
    std::vector<int> starts{0};
    for (size_t x = 1; x <= s.size(); ++x) {
        const Char before = s[x - 1];
        if (before == u'\n' || (before == u'\r' && (x == s.size() || s[x] != u'\n')))
            starts.push_back(static_cast<int>(x));
    }
    return starts;
}

std::string Show(const String& s) {
    std::string out;
    for (Char c : s) {
        if (c == u'\r') out += "\\r";
        else if (c == u'\n') out += "\\n";
        else if (c >= 0x20 && c < 0x7F) out.push_back(static_cast<char>(c));
        else out += "\\u" + std::to_string(c);
    }
    return out;
}

// The whole observable state of the buffer against the plain string: text,
// every line's start and end, every position's line.
testing::AssertionResult Matches(const TTextBuffer& b, const String& s) {
    if (b.Length() != static_cast<int>(s.size()) || b.Text() != s)
        return testing::AssertionFailure() << "text \"" << Show(b.Text()) << "\", expected \"" << Show(s) << "\"";
    const std::vector<int> starts = OracleStarts(s);
    const int lines = static_cast<int>(starts.size());
    if (b.LineCount() != lines)
        return testing::AssertionFailure() << "in \"" << Show(s) << "\": " << b.LineCount() << " lines, expected " << lines;
    for (int l = 0; l < lines; ++l) {
        int end = static_cast<int>(s.size());
        if (l + 1 < lines) {
            const int next = starts[static_cast<size_t>(l) + 1];
            end = next - (next >= 2 && s[next - 1] == u'\n' && s[next - 2] == u'\r' ? 2 : 1);
        }
        if (b.LineStart(l) != starts[static_cast<size_t>(l)] || b.LineEnd(l) != end)
            return testing::AssertionFailure() << "in \"" << Show(s) << "\": line " << l << " is [" << b.LineStart(l)
                                               << ", " << b.LineEnd(l) << "), expected [" << starts[static_cast<size_t>(l)]
                                               << ", " << end << ")";
    }
    for (int p = -1; p <= static_cast<int>(s.size()) + 1; ++p) {
        const int clamped = std::clamp(p, 0, static_cast<int>(s.size()));
        const int line = static_cast<int>(std::upper_bound(starts.begin(), starts.end(), clamped) - starts.begin()) - 1;
        if (b.LineFromPos(p) != line)
            return testing::AssertionFailure() << "in \"" << Show(s) << "\": position " << p << " on line "
                                               << b.LineFromPos(p) << ", expected " << line;
    }
    return testing::AssertionSuccess();
}

TTextBuffer Assigned(const String& s) {
    TTextBuffer b;
    b.Assign(String(s));
    return b;
}

// ---------------------------------------------------------------- lines

TEST(TextBufferLines, EveryBreakStyleIndexes) {
    const char16_t* const kTexts[] = {
        u"",         u"a",        u"\r",         u"\n",           u"\r\n",           u"\n\r",
        u"\r\r",     u"\n\n",     u"\r\n\r\n",   u"\r\r\n\n",     u"a\r\nb\rc\nd",   u"a\rb\r",
        u"abc\n",    u"\n\nabc",  u"x\r\n\ry\n\r\nz", u"\xD83D\xDE00\r\n\xD83D",
    };
    for (const char16_t* text : kTexts) EXPECT_TRUE(Matches(Assigned(text), text));
}

// The rule written out for one text, so that the oracle is not alone in
// saying what a line is.
TEST(TextBufferLines, MixedBreaksByHand) {
    const TTextBuffer b = Assigned(u"ab\r\ncd\ref\n\r\n");
    ASSERT_EQ(b.LineCount(), 5);
    const int expected[5][2] = {{0, 2}, {4, 6}, {7, 9}, {10, 10}, {12, 12}};
    for (int l = 0; l < 5; ++l) {
        EXPECT_EQ(b.LineStart(l), expected[l][0]) << "line " << l;
        EXPECT_EQ(b.LineEnd(l), expected[l][1]) << "line " << l;
    }
    EXPECT_EQ(b.LineFromPos(3), 0);  // between CR and LF: the line the pair ends
    EXPECT_EQ(b.LineFromPos(4), 1);
    EXPECT_EQ(b.LineFromPos(11), 3);
    EXPECT_EQ(b.LineFromPos(-5), 0);
    EXPECT_EQ(b.LineFromPos(99), 4);
    EXPECT_EQ(TTextBuffer().LineCount(), 1);
    EXPECT_EQ(TTextBuffer().LineEnd(0), 0);
}

TEST(TextBufferLines, AssignTakesTheStringOverAndReplacesTheOld) {
    TTextBuffer b = Assigned(u"old\r\ntext\r\n");
    b.Insert(3, u"\n\n");
    String text(100000, u'x');
    text[500] = u'\n';
    const Char* storage = text.data();
    b.Assign(std::move(text));
    EXPECT_EQ(b.Spans(0, b.Length()).first.data(), storage);
    String expected(100000, u'x');
    expected[500] = u'\n';
    EXPECT_TRUE(Matches(b, expected));
}

// ---------------------------------------------------------------- edits

struct Edit {
    int pos;
    int len;
    const char16_t* text;
};

struct EditCase {
    const char* what;
    const char16_t* start;
    std::vector<Edit> edits;
};

const EditCase kEditCases[] = {
    {"LF after a lone CR joins them", u"a\rb", {{2, 0, u"\n"}}},
    {"CR before a lone LF joins them", u"a\nb", {{1, 0, u"\r"}}},
    {"text between CR and LF splits them", u"a\r\nb", {{2, 0, u"x"}, {3, 1, u""}}},
    {"break between CR and LF", u"a\r\nb", {{2, 0, u"\n"}, {2, 0, u"\r"}}},
    {"erasing the LF of a pair", u"a\r\nb\r\n", {{2, 1, u""}, {4, 1, u""}}},
    {"erasing the CR of a pair", u"a\r\nb", {{1, 1, u""}}},
    {"erasing text between CR and LF joins them", u"a\rxy\nb", {{2, 2, u""}}},
    {"replacing across lines", u"one\r\ntwo\rthree\nfour", {{2, 9, u"\n\r"}, {0, 3, u"\r\n\r\n"}}},
    {"a pair at the very end", u"ab\r", {{3, 0, u"\n"}, {3, 1, u""}, {3, 0, u"\r\n"}}},
    {"edits at the start", u"\nx\r\n", {{0, 0, u"\r"}, {0, 1, u""}, {0, 1, u"y"}, {0, 0, u"\n"}}},
    {"erasing everything", u"a\r\nb\rc\n", {{0, 7, u""}, {0, 0, u"\r\n"}}},
    {"typing at one place", u"x\ny\nz",
     {{2, 0, u"a"}, {3, 0, u"b"}, {4, 0, u"\r"}, {5, 0, u"\n"}, {6, 0, u"c"}, {6, 1, u""}, {5, 1, u""}, {4, 1, u""}}},
    // The shift of the lines after an edit is pending while the next edits
    // land before, after and on the lines it covers.
    {"edits moving back and forth", u"0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n",
     {{10, 0, u"\n\n"}, {2, 0, u"abc"}, {24, 1, u""}, {5, 0, u"\r\n"}, {24, 2, u"zz\r"}, {0, 0, u"\n"},
      {27, 0, u"q"}, {14, 6, u""}, {3, 0, u"\r"}, {20, 0, u"\n"}}},
    {"surrogates and the replacement of a pair's half", u"\xD83D\xDE00\r\n\xD83D\xDE00",
     {{1, 2, u"\n"}, {0, 1, u"\xDBFF\r"}}},
};

TEST(TextBufferEdits, SequencesMatchAPlainString) {
    for (const EditCase& c : kEditCases) {
        SCOPED_TRACE(c.what);
        TTextBuffer b = Assigned(c.start);
        String oracle = c.start;
        for (size_t i = 0; i < c.edits.size(); ++i) {
            const Edit& e = c.edits[i];
            b.Replace(e.pos, e.len, e.text);
            oracle.replace(static_cast<size_t>(e.pos), static_cast<size_t>(e.len), e.text);
            ASSERT_TRUE(Matches(b, oracle)) << "after edit " << i;
        }
    }
}

// Random edits over a small alphabet of breaks, letters and surrogates,
// with a fresh Assign now and then.
TEST(TextBufferEdits, RandomEditsMatchAPlainString) {
    const Char kAlphabet[] = {u'\r', u'\n', u'\r', u'\n', u'a', u' ', 0xD800, 0xDC00};
    std::mt19937 rng(12345);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto piece = [&](int maxLen) {
        String s(static_cast<size_t>(pick(maxLen + 1)), u'a');
        for (Char& c : s) c = kAlphabet[pick(static_cast<int>(std::size(kAlphabet)))];
        return s;
    };
    TTextBuffer b;
    String oracle;
    for (int step = 0; step < 3000; ++step) {
        if (pick(200) == 0) {
            oracle = piece(60);
            b.Assign(String(oracle));
        } else {
            const int pos = pick(static_cast<int>(oracle.size()) + 1);
            const int len = pick(std::min(8, static_cast<int>(oracle.size()) - pos) + 1);
            const String text = piece(pick(10) == 0 ? 40 : 4);
            b.Replace(pos, len, text);
            oracle.replace(static_cast<size_t>(pos), static_cast<size_t>(len), text);
        }
        ASSERT_TRUE(Matches(b, oracle)) << "after step " << step;
    }
}

// A text taken over with spare capacity (as a decoder leaves it) grows its
// gap into that capacity; edits anywhere still match.
TEST(TextBufferEdits, SpareCapacityTakesTheFirstEditsInPlace) {
    String oracle;
    for (int i = 0; i < 20000; ++i) oracle += (i % 7 == 6) ? u'\n' : u'x';
    String text = oracle;
    text.reserve(text.size() * 2);
    TTextBuffer b;
    b.Assign(std::move(text));
    for (int pos : {0, 9000, 19999, 5, 12345}) {
        b.Replace(pos, 2, u"ab\r\ncd");
        oracle.replace(static_cast<size_t>(pos), 2, u"ab\r\ncd");
        ASSERT_TRUE(Matches(b, oracle)) << "at " << pos;
    }
}

TEST(TextBufferEdits, SpansSplitAtTheGap) {
    TTextBuffer b = Assigned(u"0123456789");
    b.Insert(4, u"ab");  // the gap now follows "0123ab"
    String oracle = u"0123ab456789";
    for (int pos = 0; pos <= b.Length(); ++pos) {
        for (int len = 0; pos + len <= b.Length(); ++len) {
            const auto [first, second] = b.Spans(pos, len);
            EXPECT_EQ(String(first) + String(second), oracle.substr(static_cast<size_t>(pos), static_cast<size_t>(len)));
            if (pos + len <= 6 || pos >= 6) {
                EXPECT_TRUE(second.empty()) << pos << "+" << len;
            }
            String copied(static_cast<size_t>(len), u'?');
            b.CopyTo(pos, len, copied.data());
            EXPECT_EQ(copied, b.Substr(pos, len));
        }
    }
}

// A span of the buffer itself as the new text: the edit moves the memory it
// points into.
TEST(TextBufferEdits, ReplaceWithItsOwnSpan) {
    TTextBuffer b = Assigned(u"abc\r\ndef");
    String oracle = u"abc\r\ndef";
    b.Insert(2, u"X");  // a gap in the middle
    oracle.insert(2, u"X");
    for (int round = 0; round < 3; ++round) {
        const auto [first, second] = b.Spans(1, b.Length() - 2);
        const String piece = String(first) + String(second);
        const StringView view = second.empty() ? first : second;
        const String viewed(view);
        b.Replace(0, 1, view);
        oracle.replace(0, 1, viewed);
        ASSERT_TRUE(Matches(b, oracle)) << "round " << round << ", piece " << Show(piece);
    }
}

// A result beyond MaxLength is refused before anything changes, also when
// the sizes would wrap around if added naively. The views are never read.
TEST(TextBufferEdits, TooLongAResultLeavesTheBufferAlone) {
    TTextBuffer b = Assigned(u"ab\r\ncd");
    b.Insert(1, u"\n");
    const String before = b.Text();
    const Char unit = u'x';
    const size_t room = static_cast<size_t>(TTextBuffer::MaxLength) - static_cast<size_t>(b.Length());
    const size_t tooLong[] = {room + 1, room + 3, std::numeric_limits<size_t>::max() / 2,
                              std::numeric_limits<size_t>::max() / sizeof(Char) - 1};
    for (size_t size : tooLong) {
        EXPECT_THROW(b.Insert(2, StringView(&unit, size)), std::length_error) << size;
        EXPECT_THROW(b.Replace(0, 1, StringView(&unit, size + 1)), std::length_error) << size;
        ASSERT_TRUE(Matches(b, before));
    }
}

// Many edits at one place of a big text (no timing here: the index and the
// gap must come through the reallocations and the pending shift intact).
TEST(TextBufferEdits, ManyEditsAtOnePlaceOfABigText) {
    String oracle;
    for (int i = 0; i < 100000; ++i) oracle += (i % 3 == 0) ? u"line\r\n" : (i % 3 == 1) ? u"cr\r" : u"lf\n";
    TTextBuffer b = Assigned(oracle);
    int pos = static_cast<int>(oracle.size()) / 2;
    const char16_t* const kTyped[] = {u"a", u"\r", u"\n", u"bc", u"\r\n"};
    for (int i = 0; i < 20000; ++i) {
        const char16_t* typed = kTyped[i % 5];
        if (i % 7 == 6) {
            b.Erase(pos - 1, 1);
            oracle.erase(static_cast<size_t>(pos) - 1, 1);
            --pos;
        } else {
            b.Insert(pos, typed);
            oracle.insert(static_cast<size_t>(pos), typed);
            pos += static_cast<int>(std::char_traits<char16_t>::length(typed));
        }
    }
    // A large paste there, with more lines than the index has room for.
    String paste;
    for (int i = 0; i < 50000; ++i) paste += u"p\n";
    b.Insert(pos, paste);
    oracle.insert(static_cast<size_t>(pos), paste);
    EXPECT_TRUE(Matches(b, oracle));
}

// ---------------------------------------------------------------- clients

struct TRecordingClient : TTextClient {
    std::vector<TTextChange> Changes;
    int Assigned = 0;
    void TextReplaced(const TTextChange& change) override { Changes.push_back(change); }
    void TextAssigned() override { ++Assigned; }
};

// What a client is told of an edit, checked against the line starts of the
// plain strings before and after it: the lines up to FirstLine keep their
// starts, the replaced ones had theirs inside the edit, the new ones have
// theirs inside the new text, and every later line moved by the edit's
// difference.
testing::AssertionResult Describes(const TTextChange& c, const String& before, const String& after, int pos, int len,
                                   int inserted) {
    if (c.Pos != pos || c.Removed != len || c.Inserted != inserted)
        return testing::AssertionFailure() << "edit " << c.Pos << "+" << c.Removed << " -> " << c.Inserted;
    const std::vector<int> old = OracleStarts(before), now = OracleStarts(after);
    const size_t first = static_cast<size_t>(c.FirstLine);
    const size_t lastOld = first + static_cast<size_t>(c.LinesRemoved),
                 lastNew = first + static_cast<size_t>(c.LinesAdded);
    if (lastOld >= old.size() || lastNew >= now.size() || old.size() - lastOld != now.size() - lastNew)
        return testing::AssertionFailure() << "line counts: first " << c.FirstLine << ", -" << c.LinesRemoved << " +"
                                           << c.LinesAdded << ", lines " << old.size() << " -> " << now.size();
    for (size_t l = 0; l <= first; ++l)
        if (old[l] != now[l] || old[l] > std::max(0, pos - 1))
            return testing::AssertionFailure() << "line " << l << " moved";
    for (size_t l = first + 1; l <= lastOld; ++l)
        if (old[l] < pos || old[l] > pos + len) return testing::AssertionFailure() << "old line " << l << " outside";
    for (size_t l = first + 1; l <= lastNew; ++l)
        if (now[l] < pos || now[l] > pos + inserted)
            return testing::AssertionFailure() << "new line " << l << " outside";
    for (size_t i = 1; lastOld + i < old.size(); ++i)
        if (now[lastNew + i] != old[lastOld + i] + inserted - len)
            return testing::AssertionFailure() << "line " << lastOld + i << " did not move with the edit";
    return testing::AssertionSuccess();
}

TEST(TextBufferClients, HearWhatEachEditChanged) {
    const Char kAlphabet[] = {u'\r', u'\n', u'a', u' '};
    std::mt19937 rng(777);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    TTextBuffer b;
    TRecordingClient client;
    b.AddClient(&client);
    String oracle = u"ab\r\ncd\ref\n\r\ngh";
    b.Assign(String(oracle));
    EXPECT_EQ(client.Assigned, 1);
    for (int step = 0; step < 3000; ++step) {
        const int pos = pick(static_cast<int>(oracle.size()) + 1);
        const int len = pick(std::min(6, static_cast<int>(oracle.size()) - pos) + 1);
        String text(static_cast<size_t>(pick(5)), u'a');
        for (Char& ch : text) ch = kAlphabet[pick(4)];
        const String before = oracle;
        b.Replace(pos, len, text);
        oracle.replace(static_cast<size_t>(pos), static_cast<size_t>(len), text);
        ASSERT_EQ(client.Changes.size(), static_cast<size_t>(step) + 1);
        ASSERT_TRUE(Describes(client.Changes.back(), before, oracle, pos, len, static_cast<int>(text.size())))
            << "step " << step << ": \"" << Show(before) << "\" -> \"" << Show(oracle) << "\"";
    }
    b.RemoveClient(&client);
}

// A copy is a text of its own: its edits reach no client of the original.
// A refused edit tells nobody; assigning a copy over a watched buffer
// tells its clients the whole text changed.
TEST(TextBufferClients, CopiesAndRefusedEditsTellNobody) {
    TTextBuffer b = Assigned(u"abc");
    TRecordingClient client;
    b.AddClient(&client);
    TTextBuffer copy = b;
    copy.Insert(0, u"x");
    const Char unit = u'x';
    EXPECT_THROW(b.Insert(0, StringView(&unit, static_cast<size_t>(TTextBuffer::MaxLength))), std::length_error);
    EXPECT_TRUE(client.Changes.empty());
    EXPECT_EQ(client.Assigned, 0);
    b = copy;
    EXPECT_EQ(client.Assigned, 1);
    EXPECT_TRUE(Matches(b, u"xabc"));
    b.RemoveClient(&client);
}

}  // namespace
