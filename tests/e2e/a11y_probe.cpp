// An assistive tool's view of the running programs, from another process,
// for tests/e2e/a11y.sh:
//   a11y_probe grid TITLE TEXT  checks the accessible table of the grid in
//                               the window TITLE: roles, header names, the
//                               text TEXT in the current cell (column 0,
//                               row 1), states, locations, navigation and
//                               hit-testing; one line per failure on stderr
//   a11y_probe uia TITLE TEXT   checks the grid's UI Automation elements
//                               through the system's node functions: the
//                               root's name, control type, automation id
//                               and focus properties, and fragment
//                               navigation to the header, its titles and
//                               the current cell (column 0, row 1) holding
//                               TEXT; one line per failure on stderr
//   a11y_probe editor TITLE     prints the cell editor's name, then its
//                               button's role and name ("-" for none)
//   a11y_probe press TITLE      runs the default action of the editor's
//                               button
//   a11y_probe memo TITLE       prints the memo's role, then its value
//   a11y_probe uia TITLE        prints the memo's UI Automation properties
//                               as the node functions answer them: name,
//                               control type, automation id, keyboard
//                               focusable, has keyboard focus, one a line
//                               ("-" for none)
//   a11y_probe watch SECONDS    prints, for that long, the focus and value
//                               events of every process as "focus CLASS NAME"
//                               and "value CLASS LENGTH", after a line
//                               "ready" once listening
// Text is printed as UTF-8. Exit code 1 when something is missing or a check
// fails.
#include <windows.h>
#include <oleacc.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

#include <cstdio>
#include <string>

#include "tests/UiaClient.h"

namespace {

// Raised by Fail and never reset, since a process runs a single command. Grid, UiaGrid and Uia
// turn a count above zero into exit code 1 when they end.
int g_failures = 0;

// Converts in two passes: the first call, with no buffer, returns the byte count, the second fills
// a string of that size. The length is passed explicitly, so no terminator is counted or written.
// For empty text both calls return 0 and nothing is printed.
void Print(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

// The conversion of Print, returned as a string so that it can be joined into a failure message.
std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// Records a failure without stopping, so one run reports all the checks that fail. Messages go to
// stderr, apart from the answers on stdout.
void Fail(const std::string& what) {
    std::fprintf(stderr, "a11y_probe: %s\n", what.c_str());
    ++g_failures;
}

// The length -1 makes the count include the terminator, which the string must not hold as a
// character: "abc" gives n = 4 and a string of 3. The second call then writes its terminator over
// the string's own. A count of 0 gives an empty string.
std::wstring Wide(const char* s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    return w;
}

// The child id as IAccessible methods take it: 0 (CHILDID_SELF) is the object itself, children
// count from 1. The variant owns nothing, so it needs no VariantClear.
VARIANT Child(LONG id) {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// Carries the wanted class into FindChild and the window found back out, through the LPARAM of the
// enumeration. Window stays null when nothing matches.
struct Found {
    const wchar_t* Class;
    HWND Window = nullptr;
};

// Returning FALSE ends the enumeration, so the first window of the class wins. The class name must
// match exactly, case included.
BOOL CALLBACK FindChild(HWND h, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    wchar_t name[128];
    if (GetClassNameW(h, name, 128) && wcscmp(name, f->Class) == 0) {
        f->Window = h;
        return FALSE;
    }
    return TRUE;
}

// The title must be the window's whole title, not a part of it. EnumChildWindows also descends
// into children of children, so a control nested in other controls is found. Its result is not
// needed: f.Window tells whether there was a match.
HWND FindPart(const std::wstring& title, const wchar_t* cls) {
    HWND top = FindWindowW(nullptr, title.c_str());
    if (!top) return nullptr;
    Found f{cls};
    EnumChildWindows(top, FindChild, reinterpret_cast<LPARAM>(&f));
    return f.Window;
}

// A held IAccessible.
struct Acc {
    // An owned reference, or null. The helpers below accept an Acc holding null and answer with an
    // empty result, so a missing object shows up as a failed check.
    IAccessible* P = nullptr;
    Acc() = default;
    // Takes over the caller's reference without an AddRef, so the pointer must come with a
    // reference to give away.
    explicit Acc(IAccessible* p) : P(p) {}
    // Clears the source, so that the reference is released once. Declaring the moves also rules
    // out copies, which would release it twice.
    Acc(Acc&& o) noexcept : P(o.P) { o.P = nullptr; }
    // Swaps instead of releasing: the old reference leaves with `o` and is released when `o` is
    // destroyed.
    Acc& operator=(Acc&& o) noexcept {
        std::swap(P, o.P);
        return *this;
    }
    ~Acc() {
        if (P) P->Release();
    }
    explicit operator bool() const { return P != nullptr; }
};

// Asks for the client area's object, the one a control supplies for its own content. A null window
// or a failed call gives an empty Acc.
Acc FromWindow(HWND h) {
    IAccessible* a = nullptr;
    if (!h || FAILED(AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                                reinterpret_cast<void**>(&a))))
        return Acc();
    return Acc(a);
}

// Consumes the reference in `d`: it is released whether or not the object supports IAccessible,
// and the result holds the one QueryInterface added. Callers must not release `d` again.
Acc FromDispatch(IDispatch* d) {
    if (!d) return Acc();
    IAccessible* a = nullptr;
    d->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(&a));
    d->Release();
    return Acc(a);
}

// A child as an object (the only kind the grid's rows and cells are).
Acc ChildOf(const Acc& a, LONG id) {
    // Compared with S_OK and not by SUCCEEDED, because S_FALSE is a success code that comes
    // without an object.
    IDispatch* d = nullptr;
    if (!a || a.P->get_accChild(Child(id), &d) != S_OK) return Acc();
    return FromDispatch(d);
}

// Takes the reference out of the variant, so the caller must not clear `v` afterwards. Any other
// type, such as a VT_I4 child id for an element without an object of its own, is cleared and gives
// an empty Acc.
Acc FromVariant(VARIANT& v) {
    if (v.vt == VT_DISPATCH) return FromDispatch(v.pdispVal);
    VariantClear(&v);
    return Acc();
}

// Shared by Name and Value, which pass the getter as a member pointer. A null object, any result
// but S_OK and a null string all give empty text. The length comes from the BSTR itself, so
// embedded nulls are kept.
std::wstring Text(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*), const Acc& a, LONG id = 0) {
    BSTR b = nullptr;
    if (!a || (a.P->*get)(Child(id), &b) != S_OK || !b) return L"";
    std::wstring s(b, SysStringLen(b));
    SysFreeString(b);
    return s;
}
std::wstring Name(const Acc& a, LONG id = 0) { return Text(&IAccessible::get_accName, a, id); }
std::wstring Value(const Acc& a, LONG id = 0) { return Text(&IAccessible::get_accValue, a, id); }

// The counterpart of Text for Role and State. It gives -1 when there is no object, the call fails
// or the answer is not a VT_I4; no role has that value, so the role checks then fail.
LONG Number(HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*), const Acc& a, LONG id = 0) {
    VARIANT v{};
    if (!a || (a.P->*get)(Child(id), &v) != S_OK || v.vt != VT_I4) return -1;
    return v.lVal;
}
LONG Role(const Acc& a, LONG id = 0) { return Number(&IAccessible::get_accRole, a, id); }
LONG State(const Acc& a, LONG id = 0) { return Number(&IAccessible::get_accState, a, id); }

// accLocation gives a position and a size in screen coordinates; this turns them into edges, so x
// = 10 and w = 64 give right = 74. A failure gives the all-zero rectangle, which Inside rejects.
RECT Location(const Acc& a, LONG id = 0) {
    long x = 0, y = 0, w = 0, h = 0;
    if (!a || a.P->accLocation(&x, &y, &w, &h, Child(id)) != S_OK) return RECT{0, 0, 0, 0};
    return RECT{x, y, x + w, y + h};
}

Acc Navigate(const Acc& a, LONG dir) {
    VARIANT v{};
    if (!a || a.P->accNavigate(dir, Child(CHILDID_SELF), &v) != S_OK) return Acc();
    return FromVariant(v);
}

// An ordinary function, so `what` is built even when the check passes, including the calls for
// names and states in its expression.
void Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
}

// Two all-zero rectangles count as the same. Grid therefore also tests its reference cells with
// Inside, which fails for an empty one.
bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
// Edges may touch, but the inner rectangle must have a width and a height.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
}

// Only a missing grid object ends the run early. After that each check stands alone, and objects
// that could not be fetched fail their checks through the empty answers of the helpers.
int Grid(const std::wstring& title, const std::wstring& text) {
    HWND h = FindPart(title, L"TVeltraGrid");
    Acc grid = FromWindow(h);
    if (!grid) {
        Fail("no accessible object for the grid");
        return 1;
    }
    // In screen coordinates, as accLocation's answers are, so the two can be compared directly.
    RECT window;
    GetWindowRect(h, &window);
    long rows = 0;
    grid.P->get_accChildCount(&rows);
    Expect(Role(grid) == ROLE_SYSTEM_TABLE, "the grid's role is not table");
    Expect(rows >= 2, "the grid has " + std::to_string(rows) + " rows");
    Expect((State(grid) & STATE_SYSTEM_FOCUSABLE) != 0, "the grid is not focusable");

    // The fixed row: column headers named by their titles.
    static const wchar_t* const kHeaders[] = {L"esSimple",  L"esEllipsis", L"esPickList", L"fkDate",
                                              L"fkInteger", L"fkFloat",    L"fkCurrency"};
    Acc header = ChildOf(grid, 1);
    Expect(Role(header) == ROLE_SYSTEM_ROW, "child 1 of the grid is not a row");
    // Stays 0 without a header object: the count check then fails and the loop is skipped.
    long cols = 0;
    if (header) header.P->get_accChildCount(&cols);
    Expect(cols == 7, "the header row has " + std::to_string(cols) + " cells, not 7");
    // Bounded both by the seven titles and by the cells there are. Column c is child c + 1, as
    // child ids start at 1.
    for (LONG c = 0; c < 7 && c < cols; ++c) {
        Acc cell = ChildOf(header, c + 1);
        Expect(Role(cell) == ROLE_SYSTEM_COLUMNHEADER, "header cell " + std::to_string(c) + " is no column header");
        Expect(Name(cell) == kHeaders[c], "header cell " + std::to_string(c) + " is named '" + Utf8(Name(cell)) + "'");
    }

    // Row 1: the current cell (0, 1) holds TEXT and has the focus (its
    // editor has); its neighbour neither.
    Acc row = ChildOf(grid, 2);
    Expect(Role(row) == ROLE_SYSTEM_ROW, "child 2 of the grid is not a row");
    Expect(Name(row) == L"Row 1", "row 1 is named '" + Utf8(Name(row)) + "'");
    Acc current = ChildOf(row, 1), next = ChildOf(row, 2);
    Expect(Role(current) == ROLE_SYSTEM_CELL, "cell (0, 1) is not a cell");
    Expect(Name(current) == text && Value(current) == text,
           "cell (0, 1) is named '" + Utf8(Name(current)) + "' with value '" + Utf8(Value(current)) + "'");
    // Masks the two bits and compares with both, so each must be set while other state bits don't
    // matter.
    Expect((State(current) & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED)) ==
               (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED),
           "cell (0, 1) is not focused: state " + std::to_string(State(current)));
    Expect(!(State(next) & STATE_SYSTEM_FOCUSED), "cell (1, 1) claims the focus");
    Expect(!(State(next) & STATE_SYSTEM_INVISIBLE), "cell (1, 1) is shown but invisible");

    // Locations: inside the grid's window, side by side, the row around them.
    const RECT rc = Location(current), rn = Location(next), rr = Location(row);
    Expect(Inside(rc, window), "cell (0, 1) lies outside the grid");
    // Allows a gap for a grid line: with (0, 1) ending at 164, (1, 1) may start at 165. Top and
    // bottom must agree exactly.
    Expect(rn.left >= rc.right && rn.top == rc.top && rn.bottom == rc.bottom, "cell (1, 1) is not right of (0, 1)");
    Expect(Inside(rc, rr) && Inside(rn, rr), "row 1 does not hold its cells");

    // Navigation: right, up to the header, the table's first child.
    Acc right = Navigate(current, NAVDIR_RIGHT);
    Expect(right && SameRect(Location(right), rn), "right of (0, 1) is not (1, 1)");
    Acc up = Navigate(next, NAVDIR_UP);
    Expect(Name(up) == L"esEllipsis", "up from (1, 1) is '" + Utf8(Name(up)) + "'");
    Acc first = Navigate(grid, NAVDIR_FIRSTCHILD);
    // Compared by role and place, not by pointer: separate calls may return different pointers for
    // the same element.
    Expect(Role(first) == ROLE_SYSTEM_ROW && SameRect(Location(first), Location(header)),
           "the grid's first child is not the header row");
    Acc down = Navigate(row, NAVDIR_NEXT);
    Expect(down && Location(down).top >= rr.bottom, "the row after row 1 is not below it");

    // Hit-testing the middle of (1, 1): the grid answers the row, the row
    // the cell.
    VARIANT v{};
    const long x = (rn.left + rn.right) / 2, y = (rn.top + rn.bottom) / 2;
    Acc hitRow = grid.P->accHitTest(x, y, &v) == S_OK ? FromVariant(v) : Acc();
    Expect(Role(hitRow) == ROLE_SYSTEM_ROW && SameRect(Location(hitRow), rr), "the grid's hit test misses row 1");
    VARIANT w{};
    Acc hitCell = hitRow && hitRow.P->accHitTest(x, y, &w) == S_OK ? FromVariant(w) : Acc();
    Expect(SameRect(Location(hitCell), rn), "row 1's hit test misses cell (1, 1)");

    // The focus: the current cell's object.
    VARIANT f{};
    Acc focus = grid.P->get_accFocus(&f) == S_OK ? FromVariant(f) : Acc();
    Expect(SameRect(Location(focus), rc), "the grid's focus is not cell (0, 1)");
    return g_failures ? 1 : 0;
}

// The grid's elements through the node functions (tests/UiaClient.h).
namespace gridnode {

// Created on first use, so the library is loaded only for commands that need it, and shared by the
// functions of this namespace.
const TUiaClient& Client() {
    static const TUiaClient client;
    return client;
}

// Answers "(none)" rather than empty text, so that a failure message tells a missing property from
// an empty one.
std::wstring Text(TUiaClient::Node n, PROPERTYID id) {
    VARIANT v;
    VariantInit(&v);
    std::wstring s = L"(none)";
    if (n && Client().GetPropertyValue(n, id, &v) == S_OK && v.vt == VT_BSTR)
        s.assign(v.bstrVal, SysStringLen(v.bstrVal));
    VariantClear(&v);
    return s;
}

// Booleans become 1 or 0, and -1 means no usable answer. A check for 0 therefore needs a real
// "false" and fails when the property is missing.
long Number(TUiaClient::Node n, PROPERTYID id) {
    VARIANT v;
    VariantInit(&v);
    long result = -1;
    if (n && Client().GetPropertyValue(n, id, &v) == S_OK) {
        if (v.vt == VT_I4) result = v.lVal;
        if (v.vt == VT_BOOL) result = v.boolVal == VARIANT_TRUE;
    }
    VariantClear(&v);
    return result;
}

TUiaClient::Node Navigate(TUiaClient::Node from, NavigateDirection dir) { return Client().NavigateTo(from, dir); }

} // namespace gridnode

constexpr long kDataGrid = 50028, kDataItem = 50029, kHeader = 50034, kHeaderItem = 50035;

// One element: its control type and, when given, its name.
void ExpectElement(TUiaClient::Node n, const std::string& what, long type, const wchar_t* name = nullptr) {
    // A missing element counts as one failure and skips the property checks, which could only
    // repeat it.
    if (!n) {
        Fail("no element for " + what);
        return;
    }
    const long got = gridnode::Number(n, UIA_ControlTypePropertyId);
    Expect(got == type, what + " has control type " + std::to_string(got) + ", not " + std::to_string(type));
    if (name)
        Expect(gridnode::Text(n, UIA_NamePropertyId) == name,
               what + " is named '" + Utf8(gridnode::Text(n, UIA_NamePropertyId)) + "'");
}

int UiaGrid(const std::wstring& title, const std::wstring& text) {
    // Usable covers only the three functions Uia needs, so the two for navigation are tested here.
    if (!gridnode::Client().Usable() || !gridnode::Client().Navigate || !gridnode::Client().NodeFromVariant) {
        Fail("uiautomationcore.dll lacks the node functions");
        return 1;
    }
    TUiaClient::Node grid = nullptr;
    HWND h = FindPart(title, L"TVeltraGrid");
    if (!h || gridnode::Client().NodeFromHandle(h, &grid) != S_OK || !grid) {
        Fail("no UI Automation node for the grid");
        return 1;
    }
    ExpectElement(grid, "the grid", kDataGrid, L"VeltraGrid");
    Expect(gridnode::Text(grid, UIA_AutomationIdPropertyId) == L"VeltraGrid", "the grid's automation id is wrong");
    Expect(gridnode::Number(grid, UIA_IsKeyboardFocusablePropertyId) == 1, "the grid is not focusable");
    // Its editor has the focus.
    Expect(gridnode::Number(grid, UIA_HasKeyboardFocusPropertyId) == 0, "the grid claims the keyboard focus");

    // This tree is flatter than the one Grid walks: the header is followed by the data cells as
    // its siblings, and their parent is the grid, with no row elements between.
    TUiaClient::Node header = gridnode::Navigate(grid, NavigateDirection_FirstChild);
    ExpectElement(header, "the grid's first child", kHeader);
    TUiaClient::Node first = gridnode::Navigate(header, NavigateDirection_FirstChild);
    ExpectElement(first, "the header's first child", kHeaderItem, L"esSimple");
    ExpectElement(gridnode::Navigate(first, NavigateDirection_NextSibling), "the second title", kHeaderItem,
                  L"esEllipsis");
    ExpectElement(gridnode::Navigate(first, NavigateDirection_Parent), "a title's parent", kHeader);
    TUiaClient::Node cell = gridnode::Navigate(header, NavigateDirection_NextSibling);
    ExpectElement(cell, "the cell after the header", kDataItem, text.c_str());
    Expect(gridnode::Number(cell, UIA_IsKeyboardFocusablePropertyId) == 1, "cell (0, 1) is not focusable");
    // Unlike the IAccessible state in Grid, where this cell counts as focused, the UI Automation
    // property must leave the focus to the editor.
    Expect(gridnode::Number(cell, UIA_HasKeyboardFocusPropertyId) == 0, "cell (0, 1) claims its editor's focus");
    ExpectElement(gridnode::Navigate(cell, NavigateDirection_NextSibling), "cell (1, 1)", kDataItem);
    ExpectElement(gridnode::Navigate(cell, NavigateDirection_PreviousSibling), "before cell (0, 1)", kHeader);
    ExpectElement(gridnode::Navigate(cell, NavigateDirection_Parent), "cell (0, 1)'s parent", kDataGrid, L"VeltraGrid");
    ExpectElement(gridnode::Navigate(grid, NavigateDirection_LastChild), "the grid's last child", kDataItem);
    return g_failures ? 1 : 0;
}

Acc Editor(const std::wstring& title) { return FromWindow(FindPart(title, L"TVeltraGridInplaceEdit")); }

int EditorInfo(const std::wstring& title) {
    Acc e = Editor(title);
    if (!e) return 1;
    Print(Name(e));
    std::printf("\n");
    long n = 0;
    e.P->get_accChildCount(&n);
    // An editor without a button is a valid answer: "-" is printed and the exit code stays 0.
    if (n < 1) {
        std::printf("-\n");
        return 0;
    }
    std::printf("%ld ", Role(e, 1));
    Print(Name(e, 1));
    std::printf("\n");
    return 0;
}

int Press(const std::wstring& title) {
    Acc e = Editor(title);
    if (!e) return 1;
    // The button is child 1 of the editor, the same id EditorInfo reads. Only S_OK counts as
    // success, so S_FALSE is reported too.
    HRESULT hr = e.P->accDoDefaultAction(Child(1));
    if (hr != S_OK) std::fprintf(stderr, "a11y_probe: accDoDefaultAction: 0x%08lx\n", static_cast<unsigned long>(hr));
    return hr == S_OK ? 0 : 1;
}

int Memo(const std::wstring& title) {
    Acc m = FromWindow(FindPart(title, L"TMemo"));
    if (!m) return 1;
    // The role is a decimal number on a line of its own; the value follows up to the end of the
    // output, with no newline added.
    std::printf("%ld\n", Role(m));
    Print(Value(m));
    return 0;
}

int Uia(const std::wstring& title) {
    HWND memo = FindPart(title, L"TMemo");
    TUiaClient client;
    if (!memo || !client.Usable()) return 1;
    TUiaClient::Node node = nullptr;
    if (client.NodeFromHandle(memo, &node) != S_OK || !node) return 1;
    // Name, ControlType, AutomationId, IsKeyboardFocusable, HasKeyboardFocus.
    for (int id : {30005, 30003, 30011, 30009, 30008}) {
        // Starts empty, so a property that gives no value prints "-" and still takes its line. The
        // reader can thus rely on the order of the five lines; a failed call also sets exit code
        // 1.
        VARIANT v{};
        if (client.GetPropertyValue(node, id, &v) != S_OK) Fail("UiaGetPropertyValue " + std::to_string(id));
        if (v.vt == VT_BSTR)
            Print(std::wstring(v.bstrVal, SysStringLen(v.bstrVal)));
        else if (v.vt == VT_I4)
            std::printf("%ld", static_cast<long>(v.lVal));
        else if (v.vt == VT_BOOL)
            std::printf("%d", v.boolVal ? 1 : 0);
        else
            std::printf("-");
        std::printf("\n");
        VariantClear(&v);
    }
    client.NodeRelease(node);
    return g_failures ? 1 : 0;
}

// Runs on the thread that set the hooks, while Watch fetches messages. Events for other parts of a
// window, such as the caret, are dropped. When the object can't be fetched the line is still
// printed, with an empty name or length 0.
void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND h, LONG object, LONG child, DWORD, DWORD) {
    if (object != OBJID_CLIENT || !h) return;
    wchar_t cls[128] = L"";
    GetClassNameW(h, cls, 128);
    IAccessible* a = nullptr;
    VARIANT v{};
    std::wstring name, value;
    if (AccessibleObjectFromEvent(h, static_cast<DWORD>(object), static_cast<DWORD>(child), &a, &v) == S_OK && a) {
        BSTR b = nullptr;
        if (a->get_accName(v, &b) == S_OK && b) name.assign(b, SysStringLen(b));
        SysFreeString(b);
        // Reset so that a failing get_accValue doesn't leave the freed name to be freed again.
        // SysFreeString accepts null.
        b = nullptr;
        if (a->get_accValue(v, &b) == S_OK && b) value.assign(b, SysStringLen(b));
        SysFreeString(b);
        a->Release();
    }
    if (event == EVENT_OBJECT_FOCUS) {
        std::printf("focus ");
        Print(cls);
        std::printf(" ");
        Print(name);
        std::printf("\n");
    } else {
        std::printf("value ");
        Print(cls);
        // Prints the length in UTF-16 units instead of the text, which keeps a value with line
        // breaks on one line.
        std::printf(" %zu\n", value.size());
    }
    // Output to a pipe is buffered, so each event is flushed for a reader that follows along.
    std::fflush(stdout);
}

int Watch(int seconds) {
    // Two hooks of one event each, because a single range from focus to value change would also
    // deliver the events numbered between them. The zeros ask for all processes and threads.
    HWINEVENTHOOK focus = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnEvent, 0, 0,
                                          WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    HWINEVENTHOOK value = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, OnEvent, 0, 0,
                                          WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!focus || !value) return 1;
    // Printed only once both hooks are set, so a script that waits for it misses no event it
    // causes afterwards.
    std::printf("ready\n");
    std::fflush(stdout);
    const DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    for (;;) {
        const DWORD now = GetTickCount();
        // The signed difference stays right when the tick count wraps: with now = 0xFFFFFFF0 and
        // 1000 ms to go, end is 0x3D8 and end - now is still 1000.
        if (static_cast<LONG>(end - now) <= 0) break;
        // Sleeps until a message arrives or the time is up. The events reach OnEvent only through
        // message retrieval, so the loop below must run, and it empties the queue before the next
        // wait.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
    UnhookWinEvent(focus);
    UnhookWinEvent(value);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    // Must precede the commands, which use COM objects on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::string command = argv[1];
    const std::wstring arg = Wide(argv[2]);
    // Stays 2 for an unknown command or a missing TEXT, apart from the 1 of a failed check.
    int rc = 2;
    // The number of arguments chooses between the two "uia" commands: with TEXT it is the grid's,
    // without it the memo's. The longer form must be tested first, as the shorter test would match
    // both.
    if (command == "grid" && argc >= 4)
        rc = Grid(arg, Wide(argv[3]));
    else if (command == "uia" && argc >= 4)
        rc = UiaGrid(arg, Wide(argv[3]));
    else if (command == "editor")
        rc = EditorInfo(arg);
    else if (command == "press")
        rc = Press(arg);
    else if (command == "memo")
        rc = Memo(arg);
    else if (command == "uia")
        rc = Uia(arg);
    else if (command == "watch")
        rc = Watch(std::atoi(argv[2]));
    // The Acc objects are locals of the commands, so their references are released by now, as they
    // must be before COM shuts down.
    CoUninitialize();
    return rc;
}
