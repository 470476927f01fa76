// A control freed by its own event handler: closing a dialog from a key
// press, replacing a grid from its cell events. Each case's handler deletes
// its control (or the whole form) from inside the event, then the message
// loop runs on and the library must not touch the freed object again.
//
// There is no address sanitizer under Wine, so the objects of these tests
// give their memory back poisoned and never for reuse: a member the library
// read after the delete would hold the poison, and a virtual call through it
// (the follow-up KeyPress, MouseUp, DefaultHandler ...) would fault at once.
// The poison leaves IsDestroying() false, so a site that relies on that
// check instead of the guard goes on into the poison as well.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "VeltraGrid/VeltraGrid.h"
#include "tests/MenuDriver.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/GridAccessible.h"
#include "vcl/Grids.h"
#include "vcl/Memo.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace {

// A byte whose pattern reads as a non-null handle, a state without
// csDestroying and a vtable pointer no code can be at.
constexpr unsigned char kPoison = 0xAB;

int g_deaths = 0;

// The library's class, except that deleting it poisons its memory and
// keeps it from being reused for the rest of the test program.
template <class Base>
class TPoisoned : public Base {
public:
    using Base::Base;
    ~TPoisoned() override { ++g_deaths; }
    static void operator delete(void* p, std::size_t size) { std::memset(p, kPoison, size); }
};

// A control of the library's own (no native procedure under it).
class TPad : public TCustomControl {
public:
    explicit TPad(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }

protected:
    void Paint() override {
        Canvas().Brush().SetColor(clWindow);
        Canvas().FillRect(ClientRect());
    }
};

using TPoisonedForm = TPoisoned<TForm>;

// One case: the control it makes (its handler wired to `kill`), and the
// input that fires the handler, given the control's window and the form.
struct Case {
    const char* name;
    bool freesForm; // the handler deletes the form, and the control with it
    std::function<TWinControl*(TForm* form, std::function<void()> kill)> make;
    std::function<void(HWND control, TForm* form)> drive;
};

constexpr int kCellSize = 30;
constexpr int kControlSize = 80;

TPoisoned<TPad>* MakePad(TForm* form) {
    auto* pad = new TPoisoned<TPad>(form);
    pad->SetParent(form);
    pad->SetBounds(10, 10, kControlSize, kControlSize);
    return pad;
}

// A pad whose `Event` handler runs kill().
template <auto Event>
TWinControl* PadKilledBy(TForm* form, std::function<void()> kill) {
    auto* pad = MakePad(form);
    pad->*Event = [kill](auto&&...) { kill(); };
    return pad;
}

TPoisoned<TEdit>* MakeEdit(TForm* form, int top = 10) {
    auto* edit = new TPoisoned<TEdit>(form);
    edit->SetParent(form);
    edit->SetBounds(10, top, kControlSize, 24);
    return edit;
}

// A grid whose editor is poisoned as well: after a cell event the code
// that runs on is often the editor's.
template <class Grid, class Editor>
class TPoisonedGrid : public TPoisoned<Grid> {
public:
    explicit TPoisonedGrid(TComponent* owner) : TPoisoned<Grid>(owner) {}

protected:
    TInplaceEdit* CreateEditor() override { return new TPoisoned<Editor>(this); }
};

// A 4 x 4 grid (one fixed column and row) showing every cell, its cells
// editable.
template <class Grid = TStringGrid, class Editor = TInplaceEdit>
Grid* MakeGrid(TForm* form) {
    auto* grid = new TPoisonedGrid<Grid, Editor>(form);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 4 * kCellSize + 10, 4 * kCellSize + 10);
    grid->SetColCount(4);
    grid->SetRowCount(4);
    grid->SetDefaultColWidth(kCellSize);
    grid->SetDefaultRowHeight(kCellSize);
    grid->SetOptions(grid->Options() | goEditing);
    return grid;
}

// The form's one control, for cases that call a setter of it.
TCustomGrid* GridOf(TForm* form) { return dynamic_cast<TCustomGrid*>(form->Controls(0)); }

// A grid of the component whose cells all have `style`, the pick list
// offering two items.
TVeltraGrid* MakeStyledGrid(TForm* form, TEditStyle style) {
    auto* grid = MakeGrid<TVeltraGrid, TVeltraGridInplaceEdit>(form);
    grid->SetOnGetEditStyle([style](TObject*, int, int, TEditStyle& value, bool&) { value = style; });
    grid->SetOnGetDropDownList([](TObject*, int, int, TStrings* items) {
        items->Add(u"one");
        items->Add(u"two");
    });
    return grid;
}

// The same, its editor showing whenever the grid has the focus.
TVeltraGrid* MakeEditingStyledGrid(TForm* form, TEditStyle style) {
    TVeltraGrid* grid = MakeStyledGrid(form, style);
    grid->SetOptions(grid->Options() | goAlwaysShowEditor);
    return grid;
}

// The centre of the grid's cell (col, row), gridlines of one pixel.
POINT CellCentre(int col, int row) { return POINT{col * (kCellSize + 1) + kCellSize / 2, row * (kCellSize + 1) + kCellSize / 2}; }

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"OnKeyDown of an edit", false,
         [](TForm* f, auto kill) {
             auto* c = MakeEdit(f);
             c->OnKeyDown = [kill](TObject*, WORD&, TShiftState) { kill(); };
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, 'A'); }},
        {"OnKeyPress of an edit", false,
         [](TForm* f, auto kill) {
             auto* c = MakeEdit(f);
             c->OnKeyPress = [kill](TObject*, Char&) { kill(); };
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, 'A'); }},
        {"OnKeyUp of an edit", false,
         [](TForm* f, auto kill) {
             auto* c = MakeEdit(f);
             c->OnKeyUp = [kill](TObject*, WORD&, TShiftState) { kill(); };
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, 'A'); }},
        {"OnKeyDown of an edit frees the form", true,
         [](TForm* f, auto kill) {
             auto* c = MakeEdit(f);
             c->OnKeyDown = [kill](TObject*, WORD& key, TShiftState) {
                 if (key == VK_ESCAPE) kill();
             };
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_ESCAPE); }},
        {"OnKeyPress of a memo", false,
         [](TForm* f, auto kill) {
             auto* c = new TPoisoned<TMemo>(f);
             c->SetParent(f);
             c->SetBounds(10, 10, kControlSize, kControlSize);
             c->OnKeyPress = [kill](TObject*, Char&) { kill(); };
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_RETURN); }},
        {"OnChange of a memo", false,
         [](TForm* f, auto kill) {
             auto* c = new TPoisoned<TMemo>(f);
             c->SetParent(f);
             c->SetBounds(10, 10, kControlSize, kControlSize);
             c->OnChange = [kill](TObject*) { kill(); };
             return c;
         },
         [](HWND h, TForm*) { TypeText(h, u"x"); }},
        {"OnMouseDown", false,
         PadKilledBy<&TPad::OnMouseDown>,
         [](HWND h, TForm*) { ClickAt(h, 5, 5); }},
        {"OnMouseUp", false,
         PadKilledBy<&TPad::OnMouseUp>,
         [](HWND h, TForm*) { ClickAt(h, 5, 5); }},
        {"OnClick", false,
         PadKilledBy<&TPad::OnClick>,
         [](HWND h, TForm*) { ClickAt(h, 5, 5); }},
        {"OnClick frees the form", true,
         PadKilledBy<&TPad::OnClick>,
         [](HWND h, TForm*) { ClickAt(h, 5, 5); }},
        {"OnDblClick", false,
         PadKilledBy<&TPad::OnDblClick>,
         [](HWND h, TForm*) { DoubleClickAt(h, 5, 5); }},
        {"OnMouseMove", false,
         PadKilledBy<&TPad::OnMouseMove>,
         [](HWND h, TForm*) { MouseMoveTo(h, 7, 7); }},
        {"right button OnMouseDown", false,
         PadKilledBy<&TPad::OnMouseDown>,
         [](HWND h, TForm*) { ClickAt(h, 5, 5, MouseButton::Right); }},
        // Tab from the first edit (which has the focus) to the control.
        {"OnEnter", false,
         [](TForm* f, auto kill) {
             auto* c = MakePad(f);
             c->SetTop(50);
             c->SetTabOrder(1);
             c->OnEnter = [kill](TObject*) { kill(); };
             return c;
         },
         [](HWND, TForm* f) { PressKey(nullptr, VK_TAB); (void)f; }},
        // The control has the focus; Tab moves it to another edit.
        {"OnExit", false,
         [](TForm* f, auto kill) {
             auto* c = MakeEdit(f);
             MakeEdit(f, 50);
             c->OnExit = [kill](TObject*) { kill(); };
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_TAB); }},
        {"OnExit frees the form", true,
         [](TForm* f, auto kill) {
             auto* c = MakeEdit(f);
             MakeEdit(f, 50);
             c->OnExit = [kill](TObject*) { kill(); };
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_TAB); }},
        {"grid OnSelectCell by key", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->SetOnSelectCell([kill](TObject*, int, int, bool&) { kill(); });
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_DOWN); }},
        {"grid OnSelectCell by mouse", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->SetOnSelectCell([kill](TObject*, int, int, bool&) { kill(); });
             return c;
         },
         [](HWND h, TForm*) {
             POINT p = CellCentre(2, 2);
             ClickAt(h, p.x, p.y);
         }},
        {"grid OnSelectCell by accSelect", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->SetOnSelectCell([kill](TObject*, int, int, bool&) { kill(); });
             return c;
         },
         [](HWND h, TForm*) {
             IAccessible* table = nullptr;
             AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&table));
             ASSERT_NE(table, nullptr);
             VARIANT cell{};
             cell.vt = VT_I4;
             cell.lVal = GridCellChildId(*static_cast<TCustomGrid*>(TWinControl::FromHandle(h)), 2, 2);
             EXPECT_EQ(table->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, cell), S_FALSE);
             table->Release();
         }},
        {"grid OnKeyDown", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->OnKeyDown = [kill](TObject*, WORD&, TShiftState) { kill(); };
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_RIGHT); }},
        {"grid OnKeyPress", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->OnKeyPress = [kill](TObject*, Char&) { kill(); };
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_RETURN); }},
        // F2 opens the editor on (1, 1); Down commits its text to the cell
        // it was loaded with, whose handler frees the grid.
        {"grid OnSetEditText", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->SetOnSetEditText([kill](TObject*, int, int, const String&) { kill(); });
             return c;
         },
         [](HWND h, TForm*) {
             PressKey(h, VK_F2);
             PressKey(nullptr, VK_DOWN);
         }},
        {"grid OnGetEditMask", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->SetOnGetEditMask([kill](TObject*, int, int, String&) { kill(); });
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_F2); }},
        {"grid OnGetEditText", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->SetOnGetEditText([kill](TObject*, int, int, String&) { kill(); });
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_F2); }},
        // Page Down past the four rows shown scrolls the view.
        {"grid OnTopLeftChanged", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->SetRowCount(20);
             c->SetOnTopLeftChanged([kill](TObject*) { kill(); });
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_NEXT); }},
        // Options without goEditing close the open editor, which commits.
        {"grid OnSetEditText from SetOptions", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->SetOnSetEditText([kill](TObject*, int, int, const String&) { kill(); });
             return c;
         },
         [](HWND h, TForm* f) {
             PressKey(h, VK_F2);
             TCustomGrid* grid = GridOf(f);
             grid->SetOptions(grid->Options() & ~goEditing);
         }},
        // A second fixed row moves the current cell off the editor's, whose
        // text is committed.
        {"grid OnSetEditText from a structure change", false,
         [](TForm* f, auto kill) {
             auto* c = MakeGrid(f);
             c->SetOnSetEditText([kill](TObject*, int, int, const String&) { kill(); });
             return c;
         },
         [](HWND h, TForm* f) {
             PressKey(h, VK_F2);
             GridOf(f)->SetFixedRows(2);
         }},
        // Delete from the context menu a right click opens.
        {"memo context menu command", false,
         [](TForm* f, auto kill) {
             auto* c = new TPoisoned<TMemo>(f);
             c->SetParent(f);
             c->SetBounds(10, 10, kControlSize, kControlSize);
             c->SetText(u"some text");
             c->OnChange = [kill](TObject*) { kill(); };
             return c;
         },
         [](HWND h, TForm*) {
             SendMessageW(h, EM_SETSEL, 0, -1);
             menutest::RunStepsWhile([h] { ClickAt(h, 10, 10, MouseButton::Right); }, {menutest::Step{{}, {'D'}}});
         }},
        // Enter drops the list and its character accepts the (empty) choice.
        {"pick list OnCloseUp", false,
         [](TForm* f, auto kill) {
             auto* c = MakeEditingStyledGrid(f, esPickList);
             c->SetOnCloseUp([kill](TObject*) { kill(); });
             return c;
         },
         [](HWND, TForm*) { PressKey(nullptr, VK_RETURN); }},
        {"ellipsis OnEditButtonClick", false,
         [](TForm* f, auto kill) {
             auto* c = MakeEditingStyledGrid(f, esEllipsis);
             c->SetOnEditButtonClick([kill](TObject*) { kill(); });
             return c;
         },
         [](HWND, TForm* f) {
             auto* editor = dynamic_cast<TVeltraGridInplaceEdit*>(GridOf(f)->InplaceEditor());
             ClickAt(editor->Handle(), editor->Width() - editor->ButtonWidth() / 2, editor->Height() / 2);
         }},
        // The component grid's questions while F2 loads its editor.
        {"component grid OnGetEditStyle", false,
         [](TForm* f, auto kill) {
             auto* c = MakeStyledGrid(f, esPickList);
             c->SetOnGetEditStyle([kill](TObject*, int, int, TEditStyle&, bool&) { kill(); });
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_F2); }},
        {"component grid OnGetDropDownList", false,
         [](TForm* f, auto kill) {
             auto* c = MakeStyledGrid(f, esPickList);
             c->SetOnGetDropDownList([kill](TObject*, int, int, TStrings*) { kill(); });
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_F2); }},
        {"component grid OnGetFormatKind", false,
         [](TForm* f, auto kill) {
             auto* c = MakeStyledGrid(f, esSimple);
             c->SetOnGetFormatKind([kill](TObject*, int, int, TFormatKind&) { kill(); });
             return c;
         },
         [](HWND h, TForm*) { PressKey(h, VK_F2); }},
    };
    return cases;
}

class SelfDestruct : public testing::TestWithParam<size_t> {
protected:
    void TearDown() override {
        if (form) delete form;
        PumpUntilIdle();
        Application->OnException = nullptr;
    }
    TForm* form = nullptr;
};

TEST_P(SelfDestruct, LoopRunsOnWithoutTheControl) {
    const Case& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    std::vector<std::string> errors;
    Application->OnException = [&](TObject*, const std::exception& e) { errors.push_back(e.what()); };

    form = new TPoisonedForm(nullptr);
    form->SetBounds(80, 80, 300, 260);
    form->SetCaption(u"Self-destruct test");
    TWinControl* control = nullptr;
    int fired = 0;
    auto kill = [&] {
        ++fired;
        if (c.freesForm) {
            delete std::exchange(form, nullptr);
        } else {
            delete std::exchange(control, nullptr);
        }
    };
    // The edit before the control in tab order holds the focus first in the
    // OnEnter case; elsewhere the control itself does.
    TWinControl* first = nullptr;
    if (std::string(c.name) == "OnEnter") first = MakeEdit(form);
    control = c.make(form, kill);
    form->Show();
    PumpUntilIdle();
    SetForegroundWindow(form->Handle());
    (first ? first : control)->SetFocus();
    PumpUntilIdle();

    const int deathsBefore = g_deaths;
    HWND h = control->Handle();
    c.drive(h, form);
    PumpUntilIdle();

    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(c.freesForm ? form == nullptr : control == nullptr);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_GE(g_deaths, deathsBefore + 1);
    EXPECT_TRUE(errors.empty()) << errors.front();

    // The program goes on: a new form takes input as usual.
    TForm other(nullptr);
    other.SetBounds(80, 80, 200, 120);
    auto* edit = new TEdit(&other);
    edit->SetParent(&other);
    edit->SetBounds(10, 10, 100, 24);
    other.Show();
    PumpUntilIdle();
    SetForegroundWindow(other.Handle());
    edit->SetFocus();
    TypeText(edit->Handle(), u"ok");
    PumpUntilIdle();
    EXPECT_EQ(edit->Text(), u"ok");
}

// A popup menu's handlers: OnPopup frees the menu before it is shown, an
// item's OnClick frees the form that owns the menu.
TEST(SelfDestructMenu, PopupHandlersFreeTheMenuOrItsForm) {
    auto* owner = new TPoisonedForm(nullptr);
    auto* menu = new TPoisoned<TPopupMenu>(owner);
    menu->SetOnPopup([&](TObject*) { delete std::exchange(menu, nullptr); });
    TPopupMenu* shown = menu;
    shown->Popup(100, 100);
    PumpUntilIdle();
    EXPECT_EQ(menu, nullptr);

    menu = new TPoisoned<TPopupMenu>(owner);
    auto* item = new TPoisoned<TMenuItem>(owner);
    item->SetCaption(u"Close");
    int clicks = 0;
    item->SetOnClick([&](TObject*) {
        ++clicks;
        delete std::exchange(owner, nullptr);
    });
    menu->Items()->Add(item);
    menutest::Choose(*menu, {VK_DOWN, VK_RETURN});
    PumpUntilIdle();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(owner, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Events, SelfDestruct, testing::Range<size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name;
                             for (char ch : std::string(Cases()[info.param].name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

} // namespace
