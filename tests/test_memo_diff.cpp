// The memo against the native multi-line edit control, by random sequences:
// both hold the same text and font at the same width, every step (a key, a
// typed run, a message) goes to both the same way, and after every step both
// must answer alike: text, selection, rows, first visible row, undo state and
// what the step left on the clipboard.
//
// A run is a few fixed seeds of a fixed number of steps. Switches
// (environment variables):
//   MEMO_DIFF_SEED=N      only seed N (replays a reported failure with ...)
//   MEMO_DIFF_STEPS=N     ... the number of steps it reached
//   MEMO_DIFF_SECONDS=S   seed after seed (from MEMO_DIFF_SEED, default 1000)
//                         until S seconds have passed; every failing seed is
//                         reported and the run goes on with the next one
//   MEMO_DIFF_PENDING=a,b the pending areas (below) to exercise; "all" for all
//   MEMO_DIFF_VERBOSE=1   prints every step
// A failure gives the seed, the step, every step up to it and both states.
// A longer run passes MEMO_DIFF_SECONDS to the test program directly (ctest
// stops a program after VCL_TEST_TIMEOUT).
//
// Where the two may answer differently and neither is wrong, the test
// normalises; each is marked "Normalised" where it is applied:
// - Wine's control departs from the platform's documented or long-standing
//   behaviour: its formatting rectangle is a pixel narrower (its margins
//   are set to give the memo's); EM_SETSEL scrolls the caret into view
//   (each EM_SETSEL is followed by EM_SCROLLCARET); Ctrl+A does nothing
//   (it gets EM_SETSEL 0,-1); EM_LINELENGTH(-1) counts a backward
//   selection from its anchor (asked without a selection only); Left and
//   Right with a selection move a character from the caret instead of to
//   the selection's start or end (not taken with a selection); its
//   word-break rules are not the documented default procedure's (both
//   native controls get that procedure, see TDocumentedWordBreak); its
//   Ctrl+Left looks for words within the caret's row only (not taken where
//   the word starts before that row); undo with nothing to undo moves the
//   selection (not taken then); after some edits it keeps rows it would not
//   make of the text given afresh (rows not compared then); a move that
//   leaves the caret at a wrapped row's end scrolls to show the next row
//   (the memo is put on the control's first row); from a position where a
//   wrapped row starts it moves vertically, home or end now from one row,
//   now from the other (not taken there); from a caret above the view it
//   takes Home, End, Ctrl+Delete and a read-only Return to other rows (not
//   taken then); a
//   blank right after a tab has no width there (a seed ends where one
//   appears).
// - The memo differs on purpose: Up and Down keep aiming at the column
//   they started from (no vertical move right after another); a page past
//   the first or last row keeps the caret's column where Wine drops to the
//   row's start when that row is out of view, or up to the text's start
//   after an edit (not taken where a page would pass them); a lone CR or LF
//   is a line break, and the memo pastes line breaks as CR LF (texts hold
//   CR LF only, no selection ends between CR and LF, and a seed ends where
//   a length limit cut a line break after its CR).
// Known faults of the memo, and differences found by this test, are the
// pending areas below, each exercised once mended (kMended).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {

// ---------------------------------------------------------------- switches

// Faults of the memo, each a pending area: while it is off (the default)
// the generator avoids, or the comparison forgives, exactly what shows the
// fault, so that the rest is compared. Turn an area on once its fault is
// mended.
enum Pending : unsigned {
    // ---- known before this test (see kMended for those mended)
    // Inserting at the start of the top row scrolls the insertion out of
    // view (the top moves past it). Forgiven: the first visible row after
    // an insertion in the top row; the memo is put back on the native
    // control's row.
    kTopInsert,
    // Undo puts back text the length limit no longer admits and still
    // records the opposite edit. Avoided: undo while a limit is set.
    kUndoUnderLimit,
    // Ctrl+Delete deletes one character, not to the end of the line;
    // Shift+Delete without a selection does nothing. Avoided: both.
    kDeleteKeys,
    // Page Up/Down move the caret a row short of a page and scroll a page.
    // Avoided: the page keys.
    kPageKeys,
    // Enter in a read-only memo leaves the caret where it is. Avoided.
    kReadOnlyEnter,
    // Undo records do not merge adjacent insertions (typing, pasting,
    // replacing) as one, and undo leaves the caret after the restored text
    // rather than selecting it. Avoided: undo.
    kUndoRecord,
    // Tab stops every 8 average characters, not every 32 dialog units.
    // Avoided: tabs in texts and typed.
    kTabStops,
    // Alt (and AltGr, Ctrl+Alt) with a letter acts as the Ctrl shortcut.
    // Avoided: those chords.
    kAltShortcut,
    // ---- found by this test
    // The control counts the blanks after a row's last word against the
    // width and breaks a word too long for a row a character early. While
    // off: where the two lay out the text differently (found by laying it
    // out afresh in both), the row answers and the first visible row are
    // not compared and keys that move by rows are avoided.
    kWrapRule,
    // Backspace with Ctrl held deletes nothing in the control. Avoided.
    kCtrlBackspace,
    // Ctrl+Left/Right: the control's words are runs of non-blanks, and
    // Ctrl+Right stops where a word too long for a row is broken. Avoided:
    // those keys near punctuation or a long word.
    kWordStops,
    // An edit that leaves fewer rows below the top than the view holds: the
    // control scrolls back until the last row is at the bottom. Forgiven:
    // the first visible row then; the memo is put back on the control's row.
    kShrinkTop,
    // In a read-only control WM_CUT copies the selection and deletes
    // nothing; Ctrl+X and Shift+Delete do nothing. Avoided: cutting while
    // read-only.
    kReadOnlyCut,
    // Up, Down and the page keys past a wrapped row's end land at that
    // row's end (where the next row starts), not before its last blank.
    // Forgiven then: the caret a character off; the memo's is put on the
    // control's.
    kRowEndCaret,
    kPendingCount
};

// The names MEMO_DIFF_PENDING takes, in the order above.
constexpr const char* kPendingNames[kPendingCount] = {
    "top-insert", "undo-limit", "delete-keys",    "page-keys",  "readonly-enter", "undo-record",  "tab-stops",
    "alt-keys",   "wrap-rule",  "ctrl-backspace", "word-stops", "shrink-top",     "readonly-cut", "row-end-caret",
};

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Areas whose faults are mended: exercised on every run.
constexpr unsigned kMended = 1u << kTopInsert | 1u << kUndoUnderLimit | 1u << kPageKeys | 1u << kTabStops |
                             1u << kAltShortcut | 1u << kWrapRule | 1u << kWordStops | 1u << kCtrlBackspace |
                             1u << kShrinkTop | 1u << kReadOnlyCut | 1u << kRowEndCaret | 1u << kDeleteKeys |
                             1u << kReadOnlyEnter | 1u << kUndoRecord;

unsigned PendingEnabled() {
    const std::string list = "," + Env("MEMO_DIFF_PENDING") + ",";
    if (list == ",all,") return ~0u;
    unsigned on = kMended;
    for (unsigned i = 0; i < kPendingCount; ++i)
        if (list.find("," + std::string(kPendingNames[i]) + ",") != std::string::npos) on |= 1u << i;
    return on;
}

// ---------------------------------------------------------------- random

// A small generator of our own: the same seed gives the same steps with
// every standard library.
class Rng {
public:
    explicit Rng(uint64_t seed) : FState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return static_cast<uint32_t>(FState >> 11);
    }
    // In [lo, hi].
    int In(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
    bool Chance(int percent) { return In(0, 99) < percent; }
    template <class T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Next() % N];
    }

private:
    uint64_t FState;
};

// Words, blanks, CR LF breaks and, now and then, a line too long for a row
// or a word too long for one. No lone CR or LF (the memo takes a lone CR
// as a line break on purpose, the control does not), nothing beyond the
// basic plane.
std::wstring Word(Rng& r, int minLen, int maxLen) {
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789\x00e9\x00fc";
    std::wstring w;
    for (int n = r.In(minLen, maxLen); n > 0; --n) w += letters[r.Next() % (std::size(letters) - 1)];
    return w;
}

std::wstring Line(Rng& r, bool tabs) {
    std::wstring line;
    const int kind = r.In(0, 29);
    const int words = kind < 6 ? 0 : kind < 21 ? r.In(1, 4) : kind < 29 ? r.In(12, 40) : 1;
    for (int i = 0; i < words; ++i) {
        if (i > 0) line += tabs && r.Chance(10) ? L"\t" : r.Chance(10) ? L"  " : L" ";
        line += kind == 29 ? Word(r, 40, 70) : Word(r, 1, 9);
        if (r.Chance(15)) line += r.Chance(50) ? L"," : L".";
    }
    if (r.Chance(10)) line += L" ";
    return line;
}

std::wstring Text(Rng& r, bool tabs, int maxLines) {
    std::wstring text;
    const int lines = r.In(0, maxLines);
    for (int i = 0; i < lines; ++i) {
        if (i > 0) text += L"\r\n";
        text += Line(r, tabs);
    }
    if (lines > 0 && r.Chance(20)) text += L"\r\n";
    return text;
}

// What a user types in one go.
std::wstring Typed(Rng& r) {
    static const wchar_t keys[] = L"aaeeiioonnrrssttlm   ,.;-xyzQW\x00e9";
    std::wstring t;
    for (int n = r.In(1, 4); n > 0; --n) t += keys[r.Next() % (std::size(keys) - 1)];
    return t;
}

std::wstring Escaped(const std::wstring& s, size_t max = 80) {
    std::wstringstream out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == max) {
            out << L"...(" << s.size() << L" units)";
            break;
        }
        const wchar_t c = s[i];
        if (c == L'\r')
            out << L"\\r";
        else if (c == L'\n')
            out << L"\\n";
        else if (c == L'\t')
            out << L"\\t";
        else if (c < 0x20 || c > 0x7E)
            out << L"\\x" << std::hex << static_cast<int>(c) << std::dec;
        else
            out << c;
    }
    return out.str();
}

std::string Narrow(const std::wstring& s) {
    std::string out;
    for (wchar_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// ---------------------------------------------------------------- the windows' states

std::wstring TextOf(HWND h) {
    const int n = static_cast<int>(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<size_t>(n) + 1, L'\0');
    text.resize(static_cast<size_t>(SendMessageW(h, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
}

std::pair<int, int> SelOf(HWND h) {
    DWORD s = 0, e = 0;
    SendMessageW(h, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    return {static_cast<int>(s), static_cast<int>(e)};
}

int Answer(HWND h, UINT m, WPARAM wp = 0, LPARAM lp = 0) { return static_cast<int>(SendMessageW(h, m, wp, lp)); }

// ---------------------------------------------------------------- the native control's word-break procedure

// Normalised: Wine's control departs from the documented default word-break
// procedure, which breaks rows at blanks, putting the first word that does
// not fit on the next row. Wine also breaks where line-breaking rules allow
// (after a hyphen, before an opening bracket ...); it looks for a break
// leftwards from an estimate (the row's share of the rest of the line,
// by the line's average width), so that a row often ends before words that
// fit and where it ends depends on the text after it; and where it tried a
// break that did not fit and found none, it keeps that try's width and makes
// a row far wider than the control. Ctrl+Left and Ctrl+Right stop at its
// line-break opportunities too. Both native controls get a procedure that
// does what the documentation says: words are runs of non-blanks, and a row
// ends at the last word's start after which it still fits, blanks counted
// (none: the control breaks the word itself, as the memo, a character before
// the first that does not fit).
class TDocumentedWordBreak {
public:
    static void Measure(HFONT font, int width, int tabWidth) {
        FFont = font;
        FWidth = width;
        FTabWidth = std::max(1, tabWidth);
        FWidths.assign(0x10000, -1);
    }
    static void Install(HWND h) { SendMessageW(h, EM_SETWORDBREAKPROC, 0, reinterpret_cast<LPARAM>(&Proc)); }
    // While a step moves by words (the control then asks for word starts,
    // not for where a row breaks).
    static inline bool WordMoves = false;

private:
    static bool Blank(wchar_t c) { return c == L' ' || c == L'\t' || c == 0x3000; }
    static bool WordStart(const wchar_t* t, int i) { return i > 0 && Blank(t[i - 1]) && !Blank(t[i]); }
    static int Width(wchar_t c) {
        int& w = FWidths[c];
        if (w < 0) {
            HDC dc = GetDC(nullptr);
            HGDIOBJ old = SelectObject(dc, FFont);
            SIZE size{};
            GetTextExtentPoint32W(dc, &c, 1, &size);
            SelectObject(dc, old);
            ReleaseDC(nullptr, dc);
            w = size.cx;
        }
        return w;
    }
    // The control passes the text from the row's start to the line's end
    // for a break, from the caret's row's start for a word move (WB_RIGHT
    // one past the caret).
    static int CALLBACK Proc(LPWSTR text, int index, int count, int action) {
        switch (action) {
        case WB_ISDELIMITER: return index < count && Blank(text[index]);
        case WB_RIGHT: {
            int i = std::max(0, index);
            while (i < count && !WordStart(text, i)) ++i;
            return i;
        }
        default: break;
        }
        if (WordMoves) {
            int i = std::min(index, count);
            while (i > 0) {
                --i;
                if (WordStart(text, i)) break;
            }
            return i;
        }
        int x = 0, last = 0;
        for (int i = 0; i < count; ++i) {
            if (WordStart(text, i)) last = i;
            x = text[i] == L'\t' ? (x / FTabWidth + 1) * FTabWidth : x + Width(text[i]);
            if (x > FWidth) break;
        }
        return last;
    }
    static inline HFONT FFont = nullptr;
    static inline int FWidth = 0, FTabWidth = 1;
    static inline std::vector<int> FWidths;
};

// The rows and positions asked about: picked from the native control's
// state, asked of both.
struct Probes {
    std::vector<int> rows;
    std::vector<int> positions;
    // Normalised: for EM_LINELENGTH(-1) Wine's control counts a selection
    // made backwards from its anchor (a selection from the middle of one
    // line back into an empty one answers the length of the first line's
    // start). The documented answer, the unselected characters on the
    // selection's lines, is the memo's; asked only without a selection.
    bool selectionLineLength = false;
};

struct State {
    std::wstring text;
    std::pair<int, int> sel;
    int lineCount = 0, firstVisible = 0, canUndo = 0;
    // "EM_LINEINDEX(3)=17" and the like, in the order asked.
    std::vector<std::pair<std::wstring, int>> answers;
    std::wstring clipboard;

    bool operator==(const State&) const = default;
};

State Read(HWND h, const Probes& probes) {
    State s;
    s.text = TextOf(h);
    s.sel = SelOf(h);
    s.lineCount = Answer(h, EM_GETLINECOUNT);
    s.firstVisible = Answer(h, EM_GETFIRSTVISIBLELINE);
    s.canUndo = Answer(h, EM_CANUNDO) ? 1 : 0;
    auto ask = [&](const wchar_t* name, UINT m, int arg) {
        s.answers.emplace_back(std::wstring(name) + L"(" + std::to_wstring(arg) + L")",
                               Answer(h, m, static_cast<WPARAM>(arg)));
    };
    for (int row : probes.rows) ask(L"LINEINDEX", EM_LINEINDEX, row);
    for (int pos : probes.positions) {
        ask(L"LINEFROMCHAR", EM_LINEFROMCHAR, pos);
        if (pos >= 0 || probes.selectionLineLength) ask(L"LINELENGTH", EM_LINELENGTH, pos);
    }
    return s;
}

std::vector<int> RowStarts(HWND h) {
    std::vector<int> starts;
    const int n = Answer(h, EM_GETLINECOUNT);
    for (int row = 0; row < n; ++row) starts.push_back(Answer(h, EM_LINEINDEX, static_cast<WPARAM>(row)));
    return starts;
}

std::string RowsText(const std::vector<int>& rows) {
    std::string out;
    for (int r : rows) out += std::to_string(r) + " ";
    return out;
}

std::string Describe(const State& s, const State* other = nullptr) {
    std::wstringstream out;
    out << L"  text [" << Escaped(s.text, 400) << L"]\n  sel " << s.sel.first << L"-" << s.sel.second << L"  lines "
        << s.lineCount << L"  first visible " << s.firstVisible << L"  can undo " << s.canUndo << L"  clipboard ["
        << Escaped(s.clipboard, 60) << L"]\n  ";
    for (size_t i = 0; i < s.answers.size(); ++i) {
        const bool differs = other && i < other->answers.size() && other->answers[i] != s.answers[i];
        out << (differs ? L"*" : L"") << s.answers[i].first << L"=" << s.answers[i].second << L" ";
    }
    return Narrow(out.str());
}

// ---------------------------------------------------------------- steps

// What the generator knows when it picks a step: the native control's
// state before it, and what the test itself has set.
struct Context {
    std::wstring text;
    std::pair<int, int> sel;
    int topRowStart = 0;
    bool readOnly = false;
    int limit = 0; // 0: none set
    // The last step was Up, Down or a page key, and nothing since made the
    // memo forget the column it aims at (see the "move" step).
    bool goalHeld = false;
    // The rows are not compared (see kWrapRule and where it is used).
    bool rowsDiffer = false;
    // For an end of the selection, the word before it starts before the
    // row it stands on, which is not a line's first.
    bool wordBeforeCaretRow = false;
    // EM_CANUNDO before the step.
    bool canUndo = false;
    // An end of the selection stands where a wrapped row starts.
    bool selEndAtWrappedRowStart = false;
    // A page up or down from an end of the selection would go past the
    // first or last row.
    bool pageUpPastStart = false, pageDownPastEnd = false;
    // An end of the selection stands on a row above the first shown.
    bool selAboveView = false;
    unsigned pending = 0;
    bool Exercised(Pending p) const { return pending & (1u << p); }
};

struct Step {
    int kind = 0;
    std::string label;
    int a = 0, b = 0;
    std::wstring text;
};

struct StepKind {
    const char* name;
    int weight;
    // Null when the step is not to be taken now.
    std::function<std::optional<Step>(Rng&, const Context&)> make;
    std::function<void(HWND, const Step&)> apply;
    // Leaves the clipboard as part of the outcome, or uses it.
    bool clipboard = false;
    // What a step does to the test's own record (read-only, limit, Up/Down).
    std::function<void(Context&, const Step&)> track = nullptr;
    // The step as the native control is given it, where that differs (see
    // the normalisations).
    std::function<void(HWND, const Step&)> applyNative = nullptr;
};

// A position the control can hold: never between CR and LF.
int Boundary(const std::wstring& text, int pos) {
    if (pos > 0 && pos < static_cast<int>(text.size()) && text[pos - 1] == L'\r' && text[pos] == L'\n') return pos - 1;
    return pos;
}

const char* KeyName(WORD vk) {
    switch (vk) {
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_PRIOR: return "PageUp";
    case VK_NEXT: return "PageDown";
    case VK_BACK: return "Backspace";
    case VK_DELETE: return "Delete";
    case VK_RETURN: return "Enter";
    case VK_TAB: return "Tab";
    default: break;
    }
    static char letter[2];
    letter[0] = static_cast<char>(vk);
    return letter;
}

std::string KeyLabel(WORD vk, unsigned mods) {
    std::string s;
    if (mods & Mod::Ctrl) s += "Ctrl+";
    if (mods & Mod::Alt) s += "Alt+";
    if (mods & Mod::Shift) s += "Shift+";
    return s + KeyName(vk);
}

Step KeyStep(WORD vk, unsigned mods) { return Step{0, KeyLabel(vk, mods), vk, static_cast<int>(mods), {}}; }
void ApplyKey(HWND h, const Step& s) { PressKey(h, static_cast<WORD>(s.a), static_cast<unsigned>(s.b)); }
void ForgetGoal(Context& c, const Step&) { c.goalHeld = false; }

bool IsVertical(WORD vk) { return vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT; }

// Punctuation, or a word that may be broken over rows, on the selection's
// lines or the lines next to them.
bool WordStopsMayDiffer(const Context& c) {
    const std::wstring& t = c.text;
    size_t from = static_cast<size_t>(std::clamp(c.sel.first, 0, static_cast<int>(t.size())));
    size_t to = static_cast<size_t>(std::clamp(c.sel.second, 0, static_cast<int>(t.size())));
    for (int breaks = 0; from > 0 && breaks < 2; --from)
        if (t[from - 1] == L'\n') ++breaks;
    for (int breaks = 0; to < t.size() && breaks < 2; ++to)
        if (t[to] == L'\n') ++breaks;
    int run = 0;
    for (size_t i = from; i < to; ++i) {
        if (t[i] > L' ' && t[i] < 0x80 && !(t[i] >= L'0' && t[i] <= L'9') && !(t[i] >= L'A' && t[i] <= L'Z') &&
            !(t[i] >= L'a' && t[i] <= L'z') && t[i] != L'_')
            return true;
        run = t[i] > L' ' ? run + 1 : 0;
        if (run > 20) return true;
    }
    return false;
}

std::vector<StepKind> MakeSteps() {
    std::vector<StepKind> kinds;
    // Typed text: letters, blanks and punctuation; characters no key makes
    // arrive as WM_CHAR alone.
    kinds.push_back({"type", 24,
                     [](Rng& r, const Context&) {
                         Step s;
                         s.text = Typed(r);
                         s.label = "type \"" + Narrow(Escaped(s.text)) + "\"";
                         return std::optional<Step>(s);
                     },
                     [](HWND h, const Step& s) { TypeText(h, std::u16string(s.text.begin(), s.text.end())); }, false,
                     ForgetGoal});
    kinds.push_back({"enter", 5,
                     [](Rng&, const Context& c) -> std::optional<Step> {
                         if (c.readOnly && !c.Exercised(kReadOnlyEnter)) return std::nullopt;
                         // Normalised: Wine's control, read-only, takes Return
                         // from a caret above the view to the last row. Not
                         // taken then.
                         if (c.readOnly && c.selAboveView) return std::nullopt;
                         return KeyStep(VK_RETURN, Mod::None);
                     },
                     ApplyKey, false, ForgetGoal});
    kinds.push_back({"tab", 2,
                     [](Rng&, const Context& c) -> std::optional<Step> {
                         if (!c.Exercised(kTabStops)) return std::nullopt;
                         return KeyStep(VK_TAB, Mod::None);
                     },
                     ApplyKey, false, ForgetGoal});
    // Backspace alone, with Ctrl and with Shift.
    kinds.push_back({"backspace", 7,
                     [](Rng& r, const Context& c) -> std::optional<Step> {
                         static const unsigned mods[] = {Mod::None, Mod::None, Mod::None, Mod::Ctrl, Mod::Shift};
                         const unsigned m = r.Pick(mods);
                         if (m == Mod::Ctrl && !c.Exercised(kCtrlBackspace)) return std::nullopt;
                         return KeyStep(VK_BACK, m);
                     },
                     ApplyKey, false, ForgetGoal});
    kinds.push_back({"delete", 6,
                     [](Rng& r, const Context& c) -> std::optional<Step> {
                         static const unsigned mods[] = {Mod::None, Mod::None, Mod::None, Mod::Ctrl, Mod::Shift};
                         const unsigned m = r.Pick(mods);
                         if (!c.Exercised(kDeleteKeys) &&
                             (m == Mod::Ctrl || (m == Mod::Shift && c.sel.first == c.sel.second)))
                             return std::nullopt;
                         if (m == Mod::Shift && c.readOnly && !c.Exercised(kReadOnlyCut)) return std::nullopt;
                         // Normalised: from a caret above the view Wine's
                         // control deletes with Ctrl to the end of another row
                         // (see "move"). Not taken then.
                         if (m == Mod::Ctrl && c.selAboveView) return std::nullopt;
                         return KeyStep(VK_DELETE, m);
                     },
                     ApplyKey, true, ForgetGoal});
    kinds.push_back({"move", 34,
                     [](Rng& r, const Context& c) -> std::optional<Step> {
                         static const WORD keys[] = {VK_LEFT, VK_RIGHT, VK_UP,   VK_DOWN,  VK_HOME,
                                                     VK_END,  VK_UP,    VK_DOWN, VK_PRIOR, VK_NEXT};
                         static const unsigned mods[] = {Mod::None,  Mod::None, Mod::Shift,
                                                         Mod::Shift, Mod::Ctrl, Mod::Ctrl | Mod::Shift};
                         const WORD vk = r.Pick(keys);
                         const unsigned m = r.Pick(mods);
                         if ((vk == VK_PRIOR || vk == VK_NEXT) && !c.Exercised(kPageKeys)) return std::nullopt;
                         // Normalised: a page past the first or last row lands
                         // on it in the caret's column, on purpose; Wine's
                         // control drops to the row's start when that row was
                         // out of view, and up to the text's start after an
                         // edit. Not taken then.
                         // Normalised: from a caret on a row above the view
                         // (scrolled away), Wine's control takes Home and End
                         // (after an edit) to other rows. Not taken then.
                         if ((vk == VK_HOME || vk == VK_END) && !(m & Mod::Ctrl) && c.selAboveView) return std::nullopt;
                         if ((vk == VK_PRIOR && c.pageUpPastStart) || (vk == VK_NEXT && c.pageDownPastEnd))
                             return std::nullopt;
                         if (c.rowsDiffer && vk != VK_LEFT && vk != VK_RIGHT &&
                             !((vk == VK_HOME || vk == VK_END) && (m & Mod::Ctrl)))
                             return std::nullopt;
                         // Normalised: the memo keeps aiming Up and Down at
                         // the column they started from, over shorter rows,
                         // on purpose; the control aims at the caret's
                         // column. Vertical moves in a row are not taken.
                         if (IsVertical(vk) && c.goalHeld) return std::nullopt;
                         // Normalised: from a position where a wrapped row
                         // starts, Wine's control moves up, down, home or end
                         // now from the row before (where the caret shows after
                         // End or a move past that row's end), now from the
                         // row the position starts, depending on how the caret
                         // got there; the memo from the row the caret shows
                         // on. Not taken there.
                         if ((IsVertical(vk) || ((vk == VK_HOME || vk == VK_END) && !(m & Mod::Ctrl))) &&
                             c.selEndAtWrappedRowStart)
                             return std::nullopt;
                         // Normalised: with a selection, Left and Right take
                         // the caret to its start or end on the platform, as
                         // in the memo; Wine's control moves it a character
                         // from where it stands.
                         if ((vk == VK_LEFT || vk == VK_RIGHT) && m == Mod::None && c.sel.first != c.sel.second)
                             return std::nullopt;
                         if ((vk == VK_LEFT || vk == VK_RIGHT) && (m & Mod::Ctrl) && !c.Exercised(kWordStops) &&
                             WordStopsMayDiffer(c))
                             return std::nullopt;
                         // Normalised: Wine's control looks for the word
                         // before the caret within the caret's row only: from
                         // the start of a wrapped row Ctrl+Left does not
                         // move, and (given a word-break procedure) it stops
                         // at that start where a word too long for a row was
                         // broken. Not taken where the word starts before
                         // the caret's row.
                         if (vk == VK_LEFT && (m & Mod::Ctrl) && c.wordBeforeCaretRow) return std::nullopt;
                         return KeyStep(vk, m);
                     },
                     ApplyKey, false,
                     [](Context& c, const Step& s) { c.goalHeld = IsVertical(static_cast<WORD>(s.a)); },
                     // (Word moves ask the word-break procedure for words.)
                     [](HWND h, const Step& s) {
                         TDocumentedWordBreak::WordMoves = true;
                         ApplyKey(h, s);
                         TDocumentedWordBreak::WordMoves = false;
                     }});
    kinds.push_back({"ctrl-key", 9,
                     [](Rng& r, const Context& c) -> std::optional<Step> {
                         static const WORD keys[] = {'Z', 'X', 'C', 'V'};
                         const WORD vk = r.Pick(keys);
                         if (vk == 'Z' && !c.Exercised(kUndoRecord)) return std::nullopt;
                         if (vk == 'Z' && c.limit > 0 && !c.Exercised(kUndoUnderLimit)) return std::nullopt;
                         if (vk == 'Z' && !c.canUndo) return std::nullopt; // see "undo"
                         if (vk == 'X' && c.readOnly && !c.Exercised(kReadOnlyCut)) return std::nullopt;
                         return KeyStep(vk, Mod::Ctrl);
                     },
                     ApplyKey, true, ForgetGoal});
    // Normalised: the platform's control selects all on Ctrl+A; Wine's
    // ignores the key. The native control gets the selection message, and
    // (as after EM_SETSEL) both scroll to the caret.
    kinds.push_back({"select all", 2,
                     [](Rng&, const Context&) {
                         Step s = KeyStep('A', Mod::Ctrl);
                         s.label += " + EM_SCROLLCARET";
                         return std::optional<Step>(s);
                     },
                     [](HWND h, const Step& s) {
                         ApplyKey(h, s);
                         SendMessageW(h, EM_SCROLLCARET, 0, 0);
                     },
                     false, ForgetGoal,
                     [](HWND h, const Step&) {
                         SendMessageW(h, EM_SETSEL, 0, -1);
                         SendMessageW(h, EM_SCROLLCARET, 0, 0);
                     }});
    // AltGr is Ctrl+Alt: neither it nor Alt makes a Ctrl shortcut.
    kinds.push_back({"alt-key", 2,
                     [](Rng& r, const Context& c) -> std::optional<Step> {
                         if (!c.Exercised(kAltShortcut)) return std::nullopt;
                         static const WORD keys[] = {'Z', 'X', 'C', 'V', 'A'};
                         static const unsigned mods[] = {Mod::Alt, Mod::Ctrl | Mod::Alt};
                         return KeyStep(r.Pick(keys), r.Pick(mods));
                     },
                     ApplyKey, true, ForgetGoal});
    kinds.push_back({"EM_SETSEL", 9,
                     [](Rng& r, const Context& c) {
                         const int n = static_cast<int>(c.text.size());
                         auto pos = [&] { return r.Chance(5) ? -1 : Boundary(c.text, r.In(0, n + 2)); };
                         Step s;
                         s.a = pos();
                         s.b = r.Chance(30) ? s.a : pos();
                         s.label = "EM_SETSEL " + std::to_string(s.a) + "," + std::to_string(s.b) + " + EM_SCROLLCARET";
                         return std::optional<Step>(s);
                     },
                     [](HWND h, const Step& s) {
                         // Normalised: Wine's control scrolls the caret into
                         // view on EM_SETSEL, the platform's waits for
                         // EM_SCROLLCARET: both get it.
                         SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(s.a), s.b);
                         SendMessageW(h, EM_SCROLLCARET, 0, 0);
                     },
                     false, ForgetGoal});
    kinds.push_back({"EM_REPLACESEL", 7,
                     [](Rng& r, const Context& c) {
                         Step s;
                         s.a = r.Chance(70);
                         s.text = r.Chance(50) ? Typed(r) : Text(r, c.Exercised(kTabStops), 3);
                         s.label = std::string("EM_REPLACESEL ") + (s.a ? "undoable" : "final") + " \"" +
                                   Narrow(Escaped(s.text)) + "\"";
                         return std::optional<Step>(s);
                     },
                     [](HWND h, const Step& s) {
                         SendMessageW(h, EM_REPLACESEL, static_cast<WPARAM>(s.a),
                                      reinterpret_cast<LPARAM>(s.text.c_str()));
                     },
                     false, ForgetGoal});
    kinds.push_back(
        {"WM_SETTEXT", 3,
         [](Rng& r, const Context& c) -> std::optional<Step> {
             Step s;
             s.text = Text(r, c.Exercised(kTabStops), 12);
             // Normalised: WM_SETTEXT resets the undo state, as documented;
             // Wine's control keeps it when an empty text is set into an
             // empty control. Not taken then.
             if (s.text.empty() && c.text.empty()) return std::nullopt;
             s.label = "WM_SETTEXT \"" + Narrow(Escaped(s.text)) + "\"";
             return std::optional<Step>(s);
         },
         [](HWND h, const Step& s) { SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s.text.c_str())); }, false,
         ForgetGoal});
    kinds.push_back({"undo", 5,
                     [](Rng& r, const Context& c) -> std::optional<Step> {
                         if (!c.Exercised(kUndoRecord)) return std::nullopt;
                         if (c.limit > 0 && !c.Exercised(kUndoUnderLimit)) return std::nullopt;
                         // Normalised: with nothing to undo the undo fails, as
                         // documented (the memo does nothing); Wine's control
                         // answers TRUE and moves the selection to where its
                         // last undo record stood. Not taken then.
                         if (!c.canUndo) return std::nullopt;
                         Step s;
                         s.a = r.Chance(50) ? EM_UNDO : WM_UNDO;
                         s.label = s.a == EM_UNDO ? "EM_UNDO" : "WM_UNDO";
                         return s;
                     },
                     [](HWND h, const Step& s) { SendMessageW(h, static_cast<UINT>(s.a), 0, 0); }, false,
                     // (Read-only, undo changes nothing, the memo's column
                     // for Up and Down included.)
                     [](Context& c, const Step&) {
                         if (!c.readOnly) c.goalHeld = false;
                     }});
    // A limit near the text's length (0: back to the largest).
    kinds.push_back({"EM_SETLIMITTEXT", 2,
                     [](Rng& r, const Context& c) {
                         Step s;
                         s.a = r.Chance(40) ? 0 : std::max(1, static_cast<int>(c.text.size()) + r.In(-6, 8));
                         s.label = "EM_SETLIMITTEXT " + std::to_string(s.a);
                         return std::optional<Step>(s);
                     },
                     [](HWND h, const Step& s) { SendMessageW(h, EM_SETLIMITTEXT, static_cast<WPARAM>(s.a), 0); },
                     false, [](Context& c, const Step& s) { c.limit = s.a; }});
    kinds.push_back({"clipboard message", 6,
                     [](Rng& r, const Context& c) -> std::optional<Step> {
                         static const UINT msgs[] = {WM_CUT, WM_COPY, WM_PASTE, WM_PASTE, WM_CLEAR};
                         Step s;
                         s.a = static_cast<int>(r.Pick(msgs));
                         if (s.a == WM_CUT && c.readOnly && !c.Exercised(kReadOnlyCut)) return std::nullopt;
                         s.label = s.a == WM_CUT     ? "WM_CUT"
                                   : s.a == WM_COPY  ? "WM_COPY"
                                   : s.a == WM_PASTE ? "WM_PASTE"
                                                     : "WM_CLEAR";
                         return s;
                     },
                     [](HWND h, const Step& s) { SendMessageW(h, static_cast<UINT>(s.a), 0, 0); }, true});
    // Another program puts text on the clipboard (the test does, before
    // each window's turn: see Run).
    kinds.push_back({"clipboard text", 2,
                     [](Rng& r, const Context& c) {
                         Step s;
                         s.text = r.Chance(50) ? Typed(r) : Text(r, c.Exercised(kTabStops), 3);
                         s.label = "clipboard \"" + Narrow(Escaped(s.text)) + "\"";
                         return std::optional<Step>(s);
                     },
                     [](HWND, const Step&) {}, true});
    kinds.push_back({"EM_SETREADONLY", 1,
                     [](Rng&, const Context& c) {
                         Step s;
                         s.a = !c.readOnly;
                         s.label = std::string("EM_SETREADONLY ") + (s.a ? "on" : "off");
                         return std::optional<Step>(s);
                     },
                     [](HWND h, const Step& s) { SendMessageW(h, EM_SETREADONLY, static_cast<WPARAM>(s.a), 0); }, false,
                     [](Context& c, const Step& s) { c.readOnly = s.a != 0; }});
    kinds.push_back({"EM_EMPTYUNDOBUFFER", 1,
                     [](Rng&, const Context&) {
                         Step s;
                         s.label = "EM_EMPTYUNDOBUFFER";
                         return std::optional<Step>(s);
                     },
                     [](HWND h, const Step&) { SendMessageW(h, EM_EMPTYUNDOBUFFER, 0, 0); }});
    kinds.push_back({"scroll", 3,
                     [](Rng& r, const Context&) {
                         Step s;
                         s.a = r.Chance(25) ? 0 : r.In(-4, 4);
                         s.label = s.a == 0 ? "EM_SCROLLCARET" : "EM_LINESCROLL 0," + std::to_string(s.a);
                         return std::optional<Step>(s);
                     },
                     [](HWND h, const Step& s) {
                         if (s.a == 0)
                             SendMessageW(h, EM_SCROLLCARET, 0, 0);
                         else
                             SendMessageW(h, EM_LINESCROLL, 0, s.a);
                     }});
    return kinds;
}

// ---------------------------------------------------------------- the run

// The memo and a native control of the same size, styles and font, side
// by side on one form.
class MemoDiff : public testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(10, 10, 2 * kWidth + 40, 2 * kHeight + 70);
        memo = NewMemo(0);
        freshMemo = NewMemo(kHeight + 10);
        freshMemo->SetVisible(false);
        form->Show();
        SetForegroundWindow(form->Handle());
        PumpUntilIdle();
        // The memo's tab stops, for the native controls' word-break
        // procedure (the controls stop tabs alike).
        SendMessageW(freshMemo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"\tx"));
        const int tabWidth = msg::XPos(SendMessageW(freshMemo->Handle(), EM_POSFROMCHAR, 1, 0)) -
                             msg::XPos(SendMessageW(freshMemo->Handle(), EM_POSFROMCHAR, 0, 0));
        RECT memoRect{};
        SendMessageW(memo->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&memoRect));
        TDocumentedWordBreak::Measure(memo->Font().Handle(), memoRect.right - memoRect.left, tabWidth);
        native = NewNative(0);
        freshNative = NewNative(kHeight + 10);
        ShowWindow(freshNative, SW_HIDE);
        RECT r{};
        SendMessageW(native, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
        HDC dc = GetDC(native);
        HGDIOBJ old = SelectObject(dc, memo->Font().Handle());
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(native, dc);
        visibleRows = std::max(1, static_cast<int>(r.bottom - r.top) / std::max(1, static_cast<int>(tm.tmHeight)));
    }
    TMemo* NewMemo(int top) {
        auto* m = new TMemo(form);
        m->SetParent(form);
        m->SetScrollBars(TScrollStyle::ssVertical);
        m->SetWantTabs(true);
        m->SetBounds(0, top, kWidth, kHeight);
        return m;
    }
    HWND NewNative(int top) {
        HWND h = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                 WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                                 kWidth + 10, top, kWidth, kHeight, form->Handle(), nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
        SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(memo->Font().Handle()), TRUE);
        // Normalised: rows of the same width. The margins that give the
        // native control the memo's text rectangle (it insets its own by a
        // pixel more).
        RECT want{}, got{};
        SendMessageW(memo->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&want));
        SendMessageW(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
        SendMessageW(h, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
        SendMessageW(h, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                     MAKELPARAM(std::max(0L, want.left - got.left), std::max(0L, got.right - want.right)));
        TDocumentedWordBreak::Install(h);
        PumpUntilIdle();
        return h;
    }
    void TearDown() override {
        DestroyWindow(native);
        DestroyWindow(freshNative);
        delete form;
        PumpUntilIdle();
    }

    // Runs `steps` steps of `seed`; false (after reporting) at the first
    // difference.
    bool Run(uint64_t seed, int steps, unsigned pending, long long& stepsRun);
    // Steps after which the rows were not compared (see kWrapRule).
    long long wrapForgiven = 0;
    // Seeds ended by a lone CR, by a tab before a blank.
    int loneCrEnds = 0, tabBlankEnds = 0;
    int visibleRows = 1;

    static constexpr int kWidth = 190, kHeight = 120;
    TForm* form = nullptr;
    TMemo* memo = nullptr;
    HWND native = nullptr;
    // A memo and a control that are given each step's text afresh: rows
    // are a matter of the text and the width alone.
    TMemo* freshMemo = nullptr;
    HWND freshNative = nullptr;
};

// Both windows back to an empty, writable, unlimited control with nothing
// to undo.
void Reset(HWND h) {
    SendMessageW(h, EM_SETREADONLY, FALSE, 0);
    SendMessageW(h, EM_SETLIMITTEXT, 0, 0);
    SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    SendMessageW(h, EM_EMPTYUNDOBUFFER, 0, 0);
}

// Rows and positions where faults show: the first, the view's edges, the
// last, the selection's ends and points through the text (-1: the caret's).
Probes ProbesFor(const State& s, int visible) {
    Probes p;
    for (int row : {0, 1, 2, s.firstVisible, s.firstVisible + visible - 1, s.lineCount - 1, s.lineCount, -1})
        if (std::find(p.rows.begin(), p.rows.end(), row) == p.rows.end()) p.rows.push_back(row);
    const int n = static_cast<int>(s.text.size());
    for (int pos : {s.sel.first, s.sel.second, n / 3, n / 2, 2 * n / 3, n, -1})
        if (std::find(p.positions.begin(), p.positions.end(), pos) == p.positions.end()) p.positions.push_back(pos);
    p.selectionLineLength = s.sel.first == s.sel.second;
    return p;
}

bool MemoDiff::Run(uint64_t seed, int steps, unsigned pending, long long& stepsRun) {
    static const std::vector<StepKind> kinds = MakeSteps();
    int totalWeight = 0;
    for (const StepKind& k : kinds) totalWeight += k.weight;
    const bool verbose = !Env("MEMO_DIFF_VERBOSE").empty();

    Rng rng(seed);
    Context c;
    c.pending = pending;
    for (HWND h : {native, memo->Handle()}) Reset(h);
    std::wstring clipboard = L"clip";
    SetClipboardText(native, clipboard);
    PumpUntilIdle();
    std::vector<std::string> done;

    for (int n = 1; n <= steps; ++n) {
        const State before = Read(native, {});
        c.text = before.text;
        c.sel = before.sel;
        c.topRowStart = Answer(native, EM_LINEINDEX, static_cast<WPARAM>(before.firstVisible));
        c.canUndo = before.canUndo != 0;
        c.pageUpPastStart = c.pageDownPastEnd = c.selAboveView = c.selEndAtWrappedRowStart = false;
        for (int p : {before.sel.first, before.sel.second}) {
            const int row = Answer(native, EM_LINEFROMCHAR, static_cast<WPARAM>(p));
            if (p > 0 && before.text[static_cast<size_t>(p) - 1] != L'\n' &&
                Answer(native, EM_LINEINDEX, static_cast<WPARAM>(row)) == p)
                c.selEndAtWrappedRowStart = true;
            if (row < before.firstVisible) c.selAboveView = true;
            if (row - visibleRows < 0) c.pageUpPastStart = true;
            if (row + visibleRows > before.lineCount - 1) c.pageDownPastEnd = true;
        }
        c.wordBeforeCaretRow = false;
        for (int p : {before.sel.first, before.sel.second}) {
            const int rowStart = Answer(native, EM_LINEINDEX,
                                        static_cast<WPARAM>(Answer(native, EM_LINEFROMCHAR, static_cast<WPARAM>(p))));
            if (rowStart <= 0 || before.text[static_cast<size_t>(rowStart) - 1] == L'\n') continue;
            auto blank = [&](int i) {
                return before.text[static_cast<size_t>(i)] == L' ' || before.text[static_cast<size_t>(i)] == L'\t';
            };
            int word = p;
            while (word > 0 && blank(word - 1)) --word;
            while (word > 0 && !blank(word - 1) && before.text[static_cast<size_t>(word) - 1] != L'\n') --word;
            if (word < rowStart) c.wordBeforeCaretRow = true;
        }
        // (An earlier insertion at the top may have left the memo's top
        // inside the top row: any edit in that row may show the fault.)
        const bool insertInTopRow =
            Answer(native, EM_LINEFROMCHAR, static_cast<WPARAM>(before.sel.first)) == before.firstVisible;
        // The first step gives the controls a text.
        std::optional<Step> step;
        while (!step) {
            int pick = n == 1 ? -1 : static_cast<int>(rng.Next() % static_cast<uint32_t>(totalWeight));
            size_t k = 0;
            if (pick < 0) {
                while (std::string(kinds[k].name) != "WM_SETTEXT") ++k;
            } else {
                while (pick >= kinds[k].weight) pick -= kinds[k++].weight;
            }
            step = kinds[k].make(rng, c);
            if (step) step->kind = static_cast<int>(k);
        }
        const StepKind& kind = kinds[static_cast<size_t>(step->kind)];
        done.push_back(step->label);
        if (verbose)
            printf("seed %llu step %d: %s\n  before: sel %d-%d text [%s]\n", static_cast<unsigned long long>(seed), n,
                   step->label.c_str(), before.sel.first, before.sel.second,
                   Narrow(Escaped(before.text, before.text.size())).c_str());
        if (kind.track) kind.track(c, *step);

        const auto stepStart = std::chrono::steady_clock::now();
        std::wstring clipAfter[2];
        HWND windows[2] = {native, memo->Handle()};
        for (int w = 0; w < 2; ++w) {
            if (kind.clipboard)
                SetClipboardText(native, kind.name == std::string("clipboard text") ? step->text : clipboard);
            SetFocus(windows[w]);
            PumpUntilIdle();
            if (w == 0 && kind.applyNative)
                kind.applyNative(windows[w], *step);
            else
                kind.apply(windows[w], *step);
            PumpUntilIdle();
            if (kind.clipboard) clipAfter[w] = ClipboardText(native);
        }
        if (kind.clipboard) clipboard = clipAfter[0];
        const double applied =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stepStart).count();

        State want = Read(native, {});
        // Normalised: a length limit can cut an inserted line break after its
        // CR. The memo takes a lone CR as a line break on purpose, the
        // control does not: the seed ends there.
        for (size_t i = 0; i < want.text.size(); ++i)
            if (want.text[i] == L'\r' && (i + 1 == want.text.size() || want.text[i + 1] != L'\n')) {
                ++loneCrEnds;
                return true;
            }
        // Normalised: Wine's control gives a blank right after a tab no width
        // (the memo gives it its own), which moves its rows, its caret and
        // what a point hits: the seed ends where the text comes to hold one.
        if (want.text.find(L"\t ") != std::wstring::npos) {
            ++tabBlankEnds;
            return true;
        }
        const Probes probes = ProbesFor(want, visibleRows);
        want = Read(native, probes);
        State got = Read(memo->Handle(), probes);
        want.clipboard = clipAfter[0];
        got.clipboard = clipAfter[1];

        // The same text laid out afresh by both (see kWrapRule).
        for (HWND h : {freshNative, freshMemo->Handle()})
            SendMessageW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(want.text.c_str()));
        const std::vector<int> freshRows = RowStarts(freshNative), freshMemoRows = RowStarts(freshMemo->Handle());
        // The edited memo lays the text out as one given it afresh.
        const std::vector<int> memoRows = RowStarts(memo->Handle()), nativeRows = RowStarts(native);
        const bool memoLayoutWrong = got.text == want.text && memoRows != freshMemoRows;
        // Normalised: after some edits Wine's control keeps rows it would not
        // make of the same text given afresh (a replacement that joins two
        // wrapped lines leaves the old breaks). While its rows are not its
        // own, they are not compared, as under kWrapRule.
        const bool rowsDiffered = c.rowsDiffer;
        // Both given the text afresh lay it out in the same rows.
        const bool wrapDiffers = c.Exercised(kWrapRule) && freshRows != freshMemoRows;
        c.rowsDiffer = freshRows != freshMemoRows || nativeRows != freshRows;
        const std::string rows = "rows: native " + RowsText(nativeRows) + "\n      native afresh " +
                                 RowsText(freshRows) + "\n      memo " + RowsText(memoRows) + "\n      memo afresh " +
                                 RowsText(freshMemoRows) + "\n";
        if (c.rowsDiffer) {
            ++wrapForgiven;
            got.lineCount = want.lineCount;
            got.firstVisible = want.firstVisible;
            got.answers = want.answers;
        } else if (rowsDiffered && got.firstVisible != want.firstVisible) {
            // Scrolled by rows that differed: the memo back on the control's.
            SendMessageW(memo->Handle(), EM_LINESCROLL, 0, want.firstVisible - got.firstVisible);
            got.firstVisible = Answer(memo->Handle(), EM_GETFIRSTVISIBLELINE);
        }

        // Forgiven while top-insert is pending (see there).
        const bool insertedAtTop = insertInTopRow && want.text.size() > before.text.size();
        if (!c.Exercised(kTopInsert) && insertedAtTop && got.firstVisible != want.firstVisible) {
            SendMessageW(memo->Handle(), EM_LINESCROLL, 0, want.firstVisible - got.firstVisible);
            got.firstVisible = Answer(memo->Handle(), EM_GETFIRSTVISIBLELINE);
        }
        // Forgiven while row-end-caret is pending (see there): the caret a
        // character off the control's, the other end of the selection the
        // same.
        if (!c.Exercised(kRowEndCaret) && kind.name == std::string("move") && IsVertical(static_cast<WORD>(step->a)) &&
            !c.rowsDiffer && got.text == want.text && got.sel != want.sel) {
            const bool collapsed = want.sel.first == want.sel.second && got.sel.first == got.sel.second;
            const bool firstDiffers = got.sel.first != want.sel.first;
            const bool oneEnd = collapsed || firstDiffers != (got.sel.second != want.sel.second);
            const int p = firstDiffers ? want.sel.first : want.sel.second;
            const int q = firstDiffers ? got.sel.first : got.sel.second;
            const int anchor = collapsed ? p : firstDiffers ? want.sel.second : want.sel.first;
            if (oneEnd && (q == p - 1 || q == p + 1)) {
                SendMessageW(memo->Handle(), EM_SETSEL, static_cast<WPARAM>(anchor), p);
                const int top = got.firstVisible;
                const std::wstring clip = got.clipboard;
                got = Read(memo->Handle(), probes);
                got.firstVisible = top;
                got.clipboard = clip;
            }
        }
        // Normalised: where a move leaves the caret at the end of a wrapped
        // row (where the next row starts, shown at this row's end), Wine's
        // control scrolls to show the next row, which leaves the caret out of
        // view when that row comes to the top; the memo shows the caret's
        // row. The memo is put back on the control's row.
        if (kind.name == std::string("move") && got.text == want.text && got.sel == want.sel &&
            got.firstVisible == want.firstVisible - 1) {
            for (int p : {want.sel.first, want.sel.second}) {
                const int row = Answer(native, EM_LINEFROMCHAR, static_cast<WPARAM>(p));
                const bool wrappedRowStart = p > 0 && want.text[static_cast<size_t>(p) - 1] != L'\n' &&
                                             Answer(native, EM_LINEINDEX, static_cast<WPARAM>(row)) == p;
                if (wrappedRowStart && (row == want.firstVisible || row == want.firstVisible + visibleRows - 1)) {
                    SendMessageW(memo->Handle(), EM_LINESCROLL, 0, 1);
                    got.firstVisible = Answer(memo->Handle(), EM_GETFIRSTVISIBLELINE);
                    break;
                }
            }
        }
        // Forgiven while shrink-top is pending (see there).
        const int lastPageTop = std::max(0, want.lineCount - visibleRows);
        if (!c.Exercised(kShrinkTop) && got.firstVisible > lastPageTop && want.firstVisible <= lastPageTop &&
            got.lineCount == want.lineCount) {
            SendMessageW(memo->Handle(), EM_LINESCROLL, 0, want.firstVisible - got.firstVisible);
            got.firstVisible = Answer(memo->Handle(), EM_GETFIRSTVISIBLELINE);
        }
        if (verbose)
            printf("  native sel %d-%d top %d rows %d; memo sel %d-%d top %d rows %d%s; %.0f + %.0f ms\n",
                   want.sel.first, want.sel.second, want.firstVisible, want.lineCount, got.sel.first, got.sel.second,
                   got.firstVisible, got.lineCount, c.rowsDiffer ? " (rows differ)" : "", applied,
                   std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stepStart).count() -
                       applied);
        ++stepsRun;
        if (!(want == got) || memoLayoutWrong || wrapDiffers) {
            std::string trail;
            for (size_t i = 0; i < done.size(); ++i) trail += "  " + std::to_string(i + 1) + ": " + done[i] + "\n";
            ADD_FAILURE() << "seed " << seed << ", step " << n << " (" << step->label << ") differs\n"
                          << "replay: MEMO_DIFF_SEED=" << seed << " MEMO_DIFF_STEPS=" << n << "\n"
                          << "steps:\n"
                          << trail << "native control:\n"
                          << Describe(want, &got) << "\nmemo:\n"
                          << Describe(got, &want) << "\n"
                          << (memoLayoutWrong ? "the memo's rows are not those of its text laid out afresh\n" : "")
                          << (wrapDiffers ? "the text laid out afresh by both is in other rows\n" : "") << rows;
            return false;
        }
    }
    return true;
}

TEST_F(MemoDiff, RandomStepsAnswerAsTheEditControl) {
    RECT memoRect{}, nativeRect{};
    SendMessageW(memo->Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&memoRect));
    SendMessageW(native, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&nativeRect));
    ASSERT_EQ(memoRect.left, nativeRect.left);
    ASSERT_EQ(memoRect.right, nativeRect.right);
    ASSERT_EQ(Answer(memo->Handle(), EM_GETFIRSTVISIBLELINE), 0);
    printf("rects: memo %ld..%ld, %ld..%ld; native %ld..%ld, %ld..%ld\n", memoRect.left, memoRect.right, memoRect.top,
           memoRect.bottom, nativeRect.left, nativeRect.right, nativeRect.top, nativeRect.bottom);

    const unsigned pending = PendingEnabled();
    const std::string seedEnv = Env("MEMO_DIFF_SEED"), stepsEnv = Env("MEMO_DIFF_STEPS"),
                      secondsEnv = Env("MEMO_DIFF_SECONDS");
    const int steps = stepsEnv.empty() ? 50 : std::atoi(stepsEnv.c_str());
    long long stepsRun = 0;
    int seedsRun = 0, seedsFailed = 0;
    const auto start = std::chrono::steady_clock::now();
    if (!secondsEnv.empty()) {
        const double seconds = std::atof(secondsEnv.c_str());
        uint64_t seed = seedEnv.empty() ? 1000 : std::strtoull(seedEnv.c_str(), nullptr, 10);
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
            if (!Run(seed, steps, pending, stepsRun)) ++seedsFailed;
            ++seedsRun;
            ++seed;
        }
    } else if (!seedEnv.empty()) {
        if (!Run(std::strtoull(seedEnv.c_str(), nullptr, 10), steps, pending, stepsRun)) ++seedsFailed;
        seedsRun = 1;
    } else {
        for (uint64_t seed : {1, 2, 3, 4}) {
            if (!Run(seed, steps, pending, stepsRun)) ++seedsFailed;
            ++seedsRun;
        }
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("%lld steps of %d seeds (%d differing) in %.1f s; rows not compared after %lld steps; seeds ended early: %d "
           "by a lone CR, %d by a tab before a blank\n",
           stepsRun, seedsRun, seedsFailed, took, wrapForgiven, loneCrEnds, tabBlankEnds);
}

} // namespace
