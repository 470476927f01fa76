// Ortavo's grid as UI Automation clients see it: its elements and pattern
// objects called directly in this process (Wine's pattern functions are
// stubs that abort the process), the events they raise (through the core's
// observer), and what a client holds after its cell or the grid is gone.
// What another process sees through the system's node functions:
// tests/e2e/a11y.sh.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "tests/OrtavoForm.h"
#include "vcl/UiaElement.h"

namespace {

using Ids = std::vector<int>;

// A cell's runtime id as the grid's elements append it.
Ids CellId(int col, int row) { return {UiaAppendRuntimeId, 1, col, row}; }
const Ids kHeaderId{UiaAppendRuntimeId, 2};

Ids RuntimeId(IUnknown* e) {
    Ids ids;
    IRawElementProviderFragment* f = nullptr;
    if (!e || e->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&f)) != S_OK) return ids;
    SAFEARRAY* a = nullptr;
    if (f->GetRuntimeId(&a) == S_OK && a) {
        LONG upper = -1;
        SafeArrayGetUBound(a, 1, &upper);
        for (LONG i = 0; i <= upper; ++i) {
            int v = 0;
            SafeArrayGetElement(a, &i, &v);
            ids.push_back(v);
        }
        SafeArrayDestroy(a);
    }
    f->Release();
    return ids;
}

struct TRaised {
    EVENTID Event;
    Ids Element;
    bool operator==(const TRaised&) const = default;
};
void PrintTo(const TRaised& r, std::ostream* os) {
    *os << "event " << r.Event << " on {";
    for (int id : r.Element) *os << " " << id;
    *os << " }";
}
std::vector<TRaised> gRaised;
void Record(IRawElementProviderSimple* e, EVENTID id) { gRaised.push_back({id, RuntimeId(e)}); }

class OrtavoGridUia : public OrtavoForm {
protected:
    void SetUp() override {
        OrtavoForm::SetUp();
        form->Show();
        PumpUntilIdle();
        SetForegroundWindow(form->Handle());
        grid = form->VeltraGrid;
        grid->SetFocus();
        PumpUntilIdle();
        root = Keep(static_cast<IRawElementProviderSimple*>(grid->UiaElement()));
        root->AddRef();
        gRaised.clear();
        uia::SetEventObserver(Record);
    }
    void TearDown() override {
        uia::SetEventObserver(nullptr);
        OrtavoForm::TearDown();
        for (IUnknown* u : held) u->Release();
    }

    // Released at the end of the test, after the form.
    template <class T>
    T* Keep(T* p) {
        if (p) held.push_back(p);
        return p;
    }
    template <class I>
    I* Pattern(IRawElementProviderSimple* e, PATTERNID id) {
        IUnknown* u = nullptr;
        if (!e || e->GetPatternProvider(id, &u) != S_OK || !u) return nullptr;
        I* p = nullptr;
        u->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&p));
        u->Release();
        return Keep(p);
    }
    IRawElementProviderSimple* Simple(IUnknown* u) {
        IRawElementProviderSimple* s = nullptr;
        if (u) u->QueryInterface(IID_IRawElementProviderSimple, reinterpret_cast<void**>(&s));
        return Keep(s);
    }
    // The data cell (col, row) through the Grid pattern, which counts from
    // the first cell after the fixed ones.
    IRawElementProviderSimple* Cell(int col, int row) {
        IRawElementProviderSimple* e = nullptr;
        Pattern<IGridProvider>(root, UIA_GridPatternId)->GetItem(row - grid->FixedRows(), col - grid->FixedCols(), &e);
        return Keep(e);
    }
    IRawElementProviderSimple* Navigate(IUnknown* from, NavigateDirection dir) {
        IRawElementProviderFragment* f = nullptr;
        IRawElementProviderFragment* to = nullptr;
        if (from && from->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&f)) == S_OK) {
            f->Navigate(dir, &to);
            f->Release();
        }
        IRawElementProviderSimple* s = Simple(to);
        if (to) to->Release();
        return s;
    }
    std::vector<IRawElementProviderSimple*> Elements(SAFEARRAY* a) {
        std::vector<IRawElementProviderSimple*> out;
        if (!a) return out;
        LONG upper = -1;
        SafeArrayGetUBound(a, 1, &upper);
        for (LONG i = 0; i <= upper; ++i) {
            IUnknown* u = nullptr;
            SafeArrayGetElement(a, &i, &u);
            out.push_back(Simple(u));
            if (u) u->Release();
        }
        SafeArrayDestroy(a);
        return out;
    }
    static String Text(IRawElementProviderSimple* e, PROPERTYID id) {
        VARIANT v{};
        String s = u"(none)";
        if (e && e->GetPropertyValue(id, &v) == S_OK && v.vt == VT_BSTR) s = FromW(v.bstrVal, SysStringLen(v.bstrVal));
        VariantClear(&v);
        return s;
    }
    static LONG Number(IRawElementProviderSimple* e, PROPERTYID id) {
        VARIANT v{};
        LONG n = -1;
        if (e && e->GetPropertyValue(id, &v) == S_OK) {
            if (v.vt == VT_I4) n = v.lVal;
            if (v.vt == VT_BOOL) n = v.boolVal == VARIANT_TRUE;
        }
        VariantClear(&v);
        return n;
    }
    bool SameElement(IUnknown* a, IUnknown* b) {
        IUnknown* ua = nullptr;
        IUnknown* ub = nullptr;
        if (a) a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua));
        if (b) b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub));
        const bool same = ua && ua == ub;
        if (ua) ua->Release();
        if (ub) ub->Release();
        return same;
    }

    TVeltraGrid* grid = nullptr;
    IRawElementProviderSimple* root = nullptr;
    std::vector<IUnknown*> held;
};

const char16_t* const kHeaders[] = {u"esSimple",  u"esEllipsis", u"esPickList", u"fkDate",
                                    u"fkInteger", u"fkFloat",    u"fkCurrency"};

// The root is a DataGrid named by the grid; the Grid and Table patterns count
// and reach the cells outside the fixed row, whose cells are the column
// headers; the tree is the Header of the fixed row, then the cells row by
// row, and a point finds its cell.
TEST_F(OrtavoGridUia, TheGridIsADataGridOfCellsUnderAHeader) {
    EXPECT_EQ(Number(root, UIA_ControlTypePropertyId), UIA_DataGridControlTypeId);
    EXPECT_EQ(Text(root, UIA_NamePropertyId), u"VeltraGrid");
    grid->SetCells(4, 2, u"42");

    IGridProvider* table = Pattern<IGridProvider>(root, UIA_GridPatternId);
    ASSERT_NE(table, nullptr);
    int rows = 0, cols = 0;
    table->get_RowCount(&rows);
    table->get_ColumnCount(&cols);
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(cols, 7);
    IRawElementProviderSimple* cell = Cell(4, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(Text(cell, UIA_NamePropertyId), u"42");
    EXPECT_EQ(Number(cell, UIA_ControlTypePropertyId), UIA_DataItemControlTypeId);
    EXPECT_EQ(RuntimeId(cell), CellId(4, 2));
    for (auto [row, col] : {std::pair{4, 0}, std::pair{0, 7}, std::pair{-1, 0}}) {
        IRawElementProviderSimple* none = nullptr;
        EXPECT_EQ(table->GetItem(row, col, &none), E_INVALIDARG) << row << "," << col;
        EXPECT_EQ(none, nullptr);
    }

    IGridItemProvider* item = Pattern<IGridItemProvider>(cell, UIA_GridItemPatternId);
    ASSERT_NE(item, nullptr);
    int r = -1, c = -1, rs = 0, cs = 0;
    item->get_Row(&r);
    item->get_Column(&c);
    item->get_RowSpan(&rs);
    item->get_ColumnSpan(&cs);
    EXPECT_EQ((std::vector<int>{r, c, rs, cs}), (std::vector<int>{1, 4, 1, 1}));
    IRawElementProviderSimple* container = nullptr;
    ASSERT_EQ(item->get_ContainingGrid(&container), S_OK);
    EXPECT_TRUE(SameElement(Keep(container), root));

    ITableProvider* headers = Pattern<ITableProvider>(root, UIA_TablePatternId);
    ASSERT_NE(headers, nullptr);
    SAFEARRAY* a = nullptr;
    ASSERT_EQ(headers->GetColumnHeaders(&a), S_OK);
    const auto columnHeaders = Elements(a);
    ASSERT_EQ(columnHeaders.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(Text(columnHeaders[i], UIA_NamePropertyId), kHeaders[i]);
        EXPECT_EQ(Number(columnHeaders[i], UIA_ControlTypePropertyId), UIA_HeaderItemControlTypeId);
    }
    a = nullptr;
    EXPECT_EQ(headers->GetRowHeaders(&a), S_OK);
    EXPECT_TRUE(Elements(a).empty()) << "Ortavo's grid has no fixed column";
    RowOrColumnMajor major = RowOrColumnMajor_Indeterminate;
    headers->get_RowOrColumnMajor(&major);
    EXPECT_EQ(major, RowOrColumnMajor_RowMajor);
    ITableItemProvider* tableItem = Pattern<ITableItemProvider>(cell, UIA_TableItemPatternId);
    ASSERT_NE(tableItem, nullptr);
    a = nullptr;
    ASSERT_EQ(tableItem->GetColumnHeaderItems(&a), S_OK);
    const auto own = Elements(a);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(Text(own[0], UIA_NamePropertyId), u"fkInteger");
    a = nullptr;
    tableItem->GetRowHeaderItems(&a);
    EXPECT_TRUE(Elements(a).empty());
    EXPECT_EQ(Pattern<IValueProvider>(own[0], UIA_ValuePatternId), nullptr) << "headers are not edited";

    // The tree: each step from an element, and where it leads.
    IRawElementProviderSimple* header = Navigate(root, NavigateDirection_FirstChild);
    IRawElementProviderSimple* firstTitle = Navigate(header, NavigateDirection_FirstChild);
    IRawElementProviderSimple* firstCell = Navigate(header, NavigateDirection_NextSibling);
    struct Step {
        const char* What;
        IRawElementProviderSimple* To;
        Ids Expected;
    };
    const Step steps[] = {
        {"the root's first child", header, kHeaderId},
        {"the header's first child", firstTitle, CellId(0, 0)},
        {"the next title", Navigate(firstTitle, NavigateDirection_NextSibling), CellId(1, 0)},
        {"the header's last child", Navigate(header, NavigateDirection_LastChild), CellId(6, 0)},
        {"after the last title",
         Navigate(Navigate(header, NavigateDirection_LastChild), NavigateDirection_NextSibling),
         {}},
        {"a title's parent", Navigate(firstTitle, NavigateDirection_Parent), kHeaderId},
        {"after the header", firstCell, CellId(0, 1)},
        {"before the first cell", Navigate(firstCell, NavigateDirection_PreviousSibling), kHeaderId},
        {"after a row's end", Navigate(Cell(6, 1), NavigateDirection_NextSibling), CellId(0, 2)},
        {"before a row's start", Navigate(Cell(0, 3), NavigateDirection_PreviousSibling), CellId(6, 2)},
        {"the root's last child", Navigate(root, NavigateDirection_LastChild), CellId(6, 4)},
        {"after the last cell", Navigate(Cell(6, 4), NavigateDirection_NextSibling), {}},
        {"a cell's children", Navigate(cell, NavigateDirection_FirstChild), {}},
    };
    for (const Step& s : steps) EXPECT_EQ(RuntimeId(s.To), s.Expected) << s.What;
    EXPECT_EQ(Number(header, UIA_ControlTypePropertyId), UIA_HeaderControlTypeId);
    EXPECT_TRUE(SameElement(Navigate(firstCell, NavigateDirection_Parent), root));

    // Where a cell is, and what is there.
    IRawElementProviderFragment* cellFragment = nullptr;
    cell->QueryInterface(IID_IRawElementProviderFragment, reinterpret_cast<void**>(&cellFragment));
    Keep(cellFragment);
    UiaRect bounds{};
    ASSERT_EQ(cellFragment->get_BoundingRectangle(&bounds), S_OK);
    RECT expected = grid->CellRect(4, 2);
    MapWindowPoints(grid->Handle(), nullptr, reinterpret_cast<POINT*>(&expected), 2);
    EXPECT_EQ(bounds.left, expected.left);
    EXPECT_EQ(bounds.top, expected.top);
    EXPECT_EQ(bounds.width, expected.right - expected.left);
    IRawElementProviderFragmentRoot* fragmentRoot = nullptr;
    root->QueryInterface(IID_IRawElementProviderFragmentRoot, reinterpret_cast<void**>(&fragmentRoot));
    Keep(fragmentRoot);
    IRawElementProviderFragment* hit = nullptr;
    ASSERT_EQ(
        fragmentRoot->ElementProviderFromPoint(bounds.left + bounds.width / 2, bounds.top + bounds.height / 2, &hit),
        S_OK);
    EXPECT_EQ(RuntimeId(Keep(hit)), CellId(4, 2));
    EXPECT_EQ(Number(cell, UIA_IsOffscreenPropertyId), 0);
    grid->SetRowCount(40);
    EXPECT_EQ(Number(Cell(4, 39), UIA_IsOffscreenPropertyId), 1);
}

// SetValue goes the way typing goes: the cell becomes current, the editor
// is loaded with it (its format kind recorded, so the commit normalises by
// it) and commits once (OnSetEditText), and the value change is raised. A
// cell the grid refuses to make current, or whose editor loads read-only
// (Ortavo's ellipsis column), is not set.
TEST_F(OrtavoGridUia, SettingACellsValueGoesThroughTheEditor) {
    std::vector<std::pair<Ids, String>> commits;
    grid->SetOnSetEditText([&](TObject*, int col, int row, const String& v) {
        commits.push_back({CellId(col, row), v});
    });
    grid->SetOnSelectCell([](TObject*, int col, int row, bool& can) { can = !(col == 5 && row == 3); });
    struct Case {
        int Col, Row;
        const wchar_t* Value;
        HRESULT Result;
        const char16_t* Stored;
    };
    const Case cases[] = {
        {0, 2, L"typed", S_OK, u"typed"},
        {4, 3, L"abc", S_OK, u"0"},                       // the integer column's failure text
        {1, 2, L"by hand", UIA_E_ELEMENTNOTENABLED, u""}, // the ellipsis column's editor is read-only
        {5, 3, L"1.5", UIA_E_ELEMENTNOTENABLED, u""},     // OnSelectCell refuses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Col) + "," + std::to_string(c.Row));
        IValueProvider* value = Pattern<IValueProvider>(Cell(c.Col, c.Row), UIA_ValuePatternId);
        ASSERT_NE(value, nullptr);
        commits.clear();
        gRaised.clear();
        EXPECT_EQ(value->SetValue(c.Value), c.Result);
        PumpUntilIdle();
        EXPECT_EQ(grid->Cells(c.Col, c.Row), c.Stored);
        std::vector<String> here;
        for (const auto& [cell, text] : commits)
            if (cell == CellId(c.Col, c.Row)) here.push_back(text);
        const bool set = c.Result == S_OK;
        EXPECT_EQ(here, set ? std::vector<String>{c.Stored} : std::vector<String>{}) << "one commit, normalised";
        const TRaised changed{UIA_AutomationPropertyChangedEventId, CellId(c.Col, c.Row)};
        EXPECT_EQ(std::count(gRaised.begin(), gRaised.end(), changed), set ? 2 : 0) << "value and name";
        BSTR shown = nullptr;
        ASSERT_EQ(value->get_Value(&shown), S_OK);
        EXPECT_EQ(FromW(shown, SysStringLen(shown)), c.Stored);
        SysFreeString(shown);
        if (c.Col == 1) {
            BOOL readOnly = FALSE;
            value->get_IsReadOnly(&readOnly);
            EXPECT_TRUE(readOnly) << "the editor holding it was loaded read-only";
        }
    }
    EXPECT_EQ(grid->Col(), 1) << "the refused cell did not become current";
    EXPECT_EQ(grid->Row(), 2);

    // Without an editor always shown, the editor opens for the text and
    // closes again, as Enter closes it; a refused text leaves it closed
    // without a commit.
    grid->SetOptions(grid->Options() & ~goAlwaysShowEditor);
    grid->HideEditor();
    PumpUntilIdle();
    for (const Case& c : {Case{0, 4, L"closed", S_OK, u"closed"}, Case{1, 4, L"x", UIA_E_ELEMENTNOTENABLED, u""}}) {
        SCOPED_TRACE(std::to_string(c.Col) + "," + std::to_string(c.Row) + " with the editor closed");
        commits.clear();
        EXPECT_EQ(Pattern<IValueProvider>(Cell(c.Col, c.Row), UIA_ValuePatternId)->SetValue(c.Value), c.Result);
        PumpUntilIdle();
        EXPECT_EQ(grid->Cells(c.Col, c.Row), c.Stored);
        EXPECT_EQ(commits.size(), c.Result == S_OK ? 1u : 0u);
        EXPECT_FALSE(grid->EditorMode());
        EXPECT_FALSE(grid->InplaceEditor()->Visible());
        EXPECT_EQ(GetFocus(), grid->Handle());
    }
}

// Selecting a cell makes it current; the selection is the grid's rectangle,
// which no cell joins or leaves alone. Moves raise the element-selected
// event, extending the selection the added one, and with the grid itself
// focused (no editor shown) the focus event, its cell then having the
// keyboard focus.
TEST_F(OrtavoGridUia, SelectionAndFocusFollowTheCurrentCell) {
    IRawElementProviderSimple* cell = Cell(2, 3);
    ISelectionItemProvider* item = Pattern<ISelectionItemProvider>(cell, UIA_SelectionItemPatternId);
    ISelectionItemProvider* other = Pattern<ISelectionItemProvider>(Cell(2, 2), UIA_SelectionItemPatternId);
    ASSERT_TRUE(item && other);
    EXPECT_EQ(item->Select(), S_OK);
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 3);
    BOOL selected = FALSE;
    item->get_IsSelected(&selected);
    EXPECT_TRUE(selected);
    other->get_IsSelected(&selected);
    EXPECT_FALSE(selected);
    EXPECT_EQ(other->AddToSelection(), UIA_E_INVALIDOPERATION);
    EXPECT_EQ(other->RemoveFromSelection(), S_OK);
    EXPECT_EQ(item->RemoveFromSelection(), UIA_E_INVALIDOPERATION);
    EXPECT_EQ(item->AddToSelection(), S_OK);
    IRawElementProviderSimple* container = nullptr;
    ASSERT_EQ(item->get_SelectionContainer(&container), S_OK);
    EXPECT_TRUE(SameElement(Keep(container), root));
    EXPECT_EQ(gRaised, (std::vector<TRaised>{{UIA_SelectionItem_ElementSelectedEventId, CellId(2, 3)}}));

    // Shift+Down (the editor passes it to the grid) extends the selection.
    gRaised.clear();
    PressKey(nullptr, VK_DOWN, Mod::Shift);
    PumpUntilIdle();
    EXPECT_EQ(gRaised, (std::vector<TRaised>{{UIA_SelectionItem_ElementAddedToSelectionEventId, CellId(2, 4)}}));
    ISelectionProvider* selection = Pattern<ISelectionProvider>(root, UIA_SelectionPatternId);
    ASSERT_NE(selection, nullptr);
    SAFEARRAY* a = nullptr;
    ASSERT_EQ(selection->GetSelection(&a), S_OK);
    std::vector<Ids> ids;
    for (IRawElementProviderSimple* e : Elements(a)) ids.push_back(RuntimeId(e));
    EXPECT_EQ(ids, (std::vector<Ids>{CellId(2, 3), CellId(2, 4)}));
    BOOL multiple = FALSE, required = FALSE;
    selection->get_CanSelectMultiple(&multiple);
    selection->get_IsSelectionRequired(&required);
    EXPECT_TRUE(multiple && required);

    // The editor has the focus: no cell has it.
    IRawElementProviderFragmentRoot* fragmentRoot = nullptr;
    root->QueryInterface(IID_IRawElementProviderFragmentRoot, reinterpret_cast<void**>(&fragmentRoot));
    Keep(fragmentRoot);
    IRawElementProviderFragment* focused = nullptr;
    ASSERT_EQ(fragmentRoot->GetFocus(&focused), S_OK);
    EXPECT_EQ(focused, nullptr);

    grid->SetOptions(grid->Options() & ~goAlwaysShowEditor);
    grid->HideEditor();
    PumpUntilIdle();
    ASSERT_EQ(GetFocus(), grid->Handle());
    gRaised.clear();
    PressKey(grid->Handle(), VK_DOWN);
    PumpUntilIdle();
    EXPECT_EQ(gRaised, (std::vector<TRaised>{{UIA_SelectionItem_ElementSelectedEventId, CellId(2, 4)},
                                             {UIA_AutomationFocusChangedEventId, CellId(2, 4)}}));
    ASSERT_EQ(fragmentRoot->GetFocus(&focused), S_OK);
    EXPECT_EQ(RuntimeId(Keep(focused)), CellId(2, 4));
    EXPECT_EQ(Number(Cell(2, 4), UIA_HasKeyboardFocusPropertyId), 1);
    EXPECT_EQ(Number(cell, UIA_HasKeyboardFocusPropertyId), 0);
}

// The other changes a client hears of: a program's text (the cell's value
// and name), the cells moving (the current cell's bounds), the selection
// changing past what a client reads cell by cell (invalidated), rows added
// (the root's children; the core does not pass it on under Wine).
TEST_F(OrtavoGridUia, ChangesAreRaisedOnTheirElements) {
    const Ids rootId{};
    const TRaised value{UIA_AutomationPropertyChangedEventId, CellId(3, 2)};
    const TRaised moved{UIA_AutomationPropertyChangedEventId, CellId(0, 1)};
    struct Case {
        const char* What;
        std::function<void()> Do;
        std::vector<TRaised> Raised;
    };
    const Case cases[] = {
        {"a program sets a text", [&] { grid->SetCells(3, 2, u"01.02.2024"); }, {value}},
        {"the same text again", [&] { grid->SetCells(3, 2, u"01.02.2024"); }, {}},
        {"a column widens", [&] { grid->SetColWidths(0, 90); }, {moved}},
        {"rows are added", [&] { grid->SetRowCount(60); }, {{UIA_StructureChangedEventId, rootId}, moved}},
        {"Shift+Ctrl+End", [&] { PressKey(nullptr, VK_END, Mod::Shift | Mod::Ctrl); },
         {{UIA_Selection_InvalidatedEventId, rootId}, moved}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        gRaised.clear();
        c.Do();
        PumpUntilIdle();
        // Neither the order within one change nor a repeat (a change that
        // shows a scroll bar lays the cells out twice) is part of the
        // contract.
        auto sorted = [](std::vector<TRaised> v) {
            auto key = [](const TRaised& r) { return std::tie(r.Event, r.Element); };
            std::sort(v.begin(), v.end(), [&](const TRaised& a, const TRaised& b) { return key(a) < key(b); });
            v.erase(std::unique(v.begin(), v.end()), v.end());
            return v;
        };
        EXPECT_EQ(sorted(gRaised), sorted(c.Raised));
    }
}

// A client keeps a cell, its patterns and the grid's: when the cell's row
// goes, the cell answers that it is not available while the others go on;
// when the grid goes, everything does, and nothing reaches the freed grid.
TEST_F(OrtavoGridUia, WhatAClientHoldsAnswersNotAvailableOnceItsCellIsGone) {
    IRawElementProviderSimple* last = Cell(6, 4);
    IRawElementProviderSimple* first = Cell(0, 1);
    IValueProvider* lastValue = Pattern<IValueProvider>(last, UIA_ValuePatternId);
    IValueProvider* firstValue = Pattern<IValueProvider>(first, UIA_ValuePatternId);
    ISelectionItemProvider* firstItem = Pattern<ISelectionItemProvider>(first, UIA_SelectionItemPatternId);
    IGridProvider* table = Pattern<IGridProvider>(root, UIA_GridPatternId);
    ASSERT_TRUE(lastValue && firstValue && firstItem && table);

    grid->SetRowCount(3);
    VARIANT v{};
    EXPECT_EQ(last->GetPropertyValue(UIA_NamePropertyId, &v), UIA_E_ELEMENTNOTAVAILABLE);
    BSTR text = nullptr;
    EXPECT_EQ(lastValue->get_Value(&text), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(lastValue->SetValue(L"x"), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(Navigate(last, NavigateDirection_PreviousSibling), nullptr);
    EXPECT_EQ(firstValue->get_Value(&text), S_OK);
    SysFreeString(text);

    delete form;
    form = nullptr;
    PumpUntilIdle();
    EXPECT_EQ(root->GetPropertyValue(UIA_NamePropertyId, &v), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(first->GetPropertyValue(UIA_NamePropertyId, &v), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(firstValue->SetValue(L"x"), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(firstItem->Select(), UIA_E_ELEMENTNOTAVAILABLE);
    int rows = -1;
    EXPECT_EQ(table->get_RowCount(&rows), UIA_E_ELEMENTNOTAVAILABLE);
    IRawElementProviderSimple* none = nullptr;
    EXPECT_EQ(table->GetItem(0, 0, &none), UIA_E_ELEMENTNOTAVAILABLE);
    EXPECT_EQ(none, nullptr);
}

} // namespace
