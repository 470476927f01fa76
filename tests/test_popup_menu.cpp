// The popup menu on the real menu loop: the native menu built from the
// items, choosing items with the keyboard, the pop-up hook, errors, the
// placement, objects destroyed while the menu is shown, the form's cancel
// mode, and the owner-drawn look.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/MenuDriver.h"
#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

using namespace menutest;

namespace {

// ---------------------------------------------------------------- the native menu

class PopupMenuTest : public ::testing::Test {
protected:
    // The new item is owned by `form`, not by its parent item, so tests hold plain pointers and
    // delete nothing themselves. `parent` may be the menu's root or another item, which then
    // becomes a submenu. The handler set here only records the sender in `clicks`; a test that
    // needs another reaction replaces it with its own SetOnClick.
    TMenuItem* Add(TMenuItem* parent, const std::u16string& caption) {
        auto* item = new TMenuItem(form.get());
        item->SetCaption(caption);
        item->SetOnClick([this](TObject* sender) { clicks.push_back(static_cast<TMenuItem*>(sender)); });
        parent->Add(item);
        return item;
    }

    // Must be declared before `menu`, whose initializer already uses it as the owner. Destroying
    // it destroys the menu and the items made by Add, so a test can end them all early with
    // form.reset().
    std::unique_ptr<TComponent> form = std::make_unique<TComponent>(nullptr);
    TPopupMenu* menu = new TPopupMenu(form.get());
    std::vector<TMenuItem*> clicks;
};

// Seven items go in at the top level and one is hidden, so the native menu must hold six, with
// "More" moving up to position 5. The hidden item in the submenu must be left out in the same way.
TEST_F(PopupMenuTest, BuildsTheNativeMenuFromTheVisibleItems) {
    TMenuItem* open = Add(menu->Items(), u"&Open");
    open->SetShortCut(scCtrl | 'O');
    TMenuItem* line = Add(menu->Items(), u"-");
    Add(menu->Items(), u"Hidden")->SetVisible(false);
    TMenuItem* grey = Add(menu->Items(), u"Grey");
    grey->SetEnabled(false);
    TMenuItem* wrap = Add(menu->Items(), u"Wrap");
    wrap->SetChecked(true);
    TMenuItem* data = Add(menu->Items(), u"Tom & Jerry.txt");
    data->SetShowAccelChar(false);
    TMenuItem* sub = Add(menu->Items(), u"More");
    TMenuItem* one = Add(sub, u"One");
    Add(sub, u"Two (hidden)")->SetVisible(false);

    std::vector<NativeItem> top, inner;
    // The native menu exists only while it is shown: Handle() is null again once Choose returns.
    // Whatever the checks below need is therefore copied out inside the callback.
    RunResult r = Choose(*menu, {VK_ESCAPE}, [&](HWND, HMENU shown) {
        EXPECT_EQ(shown, menu->Handle());
        top = ReadItems(shown);
        // The size is tested before top[5] is touched, because the count is asserted only after
        // the menu has closed. With a wrong count `inner` stays empty and the assertions below
        // report it.
        if (top.size() == 6 && top[5].sub) inner = ReadItems(top[5].sub);
    });
    ASSERT_TRUE(r.shown);
    EXPECT_FALSE(r.forcedClose);
    EXPECT_EQ(menu->Handle(), nullptr);
    EXPECT_TRUE(clicks.empty());

    ASSERT_EQ(top.size(), 6u);
    // The shortcut follows the caption after a tab. The "&" of the file name is doubled, since a
    // single one in a native caption would underline the next character instead of showing.
    EXPECT_EQ(Captions(top), (std::vector<std::u16string>{u"&Open\tCtrl+O", u"-", u"Grey", u"Wrap",
                                                          u"Tom && Jerry.txt", u"More"}));
    const std::vector<TMenuItem*> expected = {open, line, grey, wrap, data, sub};
    // Each native entry carries the TMenuItem it was built from. Comparing the pointers by
    // position shows that leaving out the hidden item did not shift that link.
    for (size_t i = 0; i < top.size(); ++i) EXPECT_EQ(top[i].item, expected[i]) << "position " << i;
    EXPECT_TRUE(top[1].type & MFT_SEPARATOR);
    EXPECT_TRUE(top[2].state & MFS_GRAYED);
    EXPECT_FALSE(top[3].state & MFS_GRAYED);
    EXPECT_TRUE(top[3].state & MFS_CHECKED);
    EXPECT_FALSE(top[0].state & MFS_CHECKED);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].text, u"One");
    EXPECT_EQ(inner[0].item, one);
}

// Choosing through the keyboard, with system-drawn and owner-drawn items
// (owner-drawn access keys go through the menu's WM_MENUCHAR answer).
class ChooseTest : public PopupMenuTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChooseTest, TheChosenItemIsClickedOnceTheMenuIsGone) {
    menu->SetOwnerDraw(GetParam());
    Add(menu->Items(), u"&Alpha");
    Add(menu->Items(), u"-");
    Add(menu->Items(), u"&Beta");
    Add(menu->Items(), u"&Disabled")->SetEnabled(false);
    Add(menu->Items(), u"Salt&Pepper.txt")->SetShowAccelChar(false);
    TMenuItem* sub = Add(menu->Items(), u"&Sub");
    Add(sub, u"Sub one");
    Add(sub, u"Sub two");
    Add(menu->Items(), u"&Gamma");

    struct Case {
        const char* name;
        std::vector<WORD> keys;
        const char16_t* chosen; // null: nothing
    };
    // No item is highlighted when the menu opens, so Up goes round to the last one. 'S' opens the
    // submenu with its first entry highlighted, and one Down then reaches "Sub two". An access key
    // such as 'B' chooses at once, without Return. Where a key must choose nothing the menu is
    // still open, so Escape has to end the case.
    const std::vector<Case> cases = {
        {"first item", {VK_DOWN, VK_RETURN}, u"&Alpha"},
        {"the separator is skipped", {VK_DOWN, VK_DOWN, VK_RETURN}, u"&Beta"},
        {"last item", {VK_UP, VK_RETURN}, u"&Gamma"},
        {"in the submenu", {'S', kSettle, VK_DOWN, VK_RETURN}, u"Sub two"},
        {"access key", {'B'}, u"&Beta"},
        {"a disabled item", {'D', kSettle, VK_ESCAPE}, nullptr},
        {"an \"&\" shown as stored marks no access key", {'P', kSettle, VK_ESCAPE}, nullptr},
        {"cancelled", {VK_ESCAPE}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        bool menuGoneAtClick = false;
        // Puts a new handler on every item, submenus included, in place of the one from Add. It is
        // a std::function because it calls itself. The handlers refer to `menuGoneAtClick`, which
        // lives for one pass of the loop, so they have to be installed again for each case.
        // `target` is captured by value because it differs from item to item.
        std::function<void(TMenuItem*)> watch = [&](TMenuItem* parent) {
            for (int i = 0; i < parent->Count(); ++i) {
                TMenuItem* target = parent->Items(i);
                watch(target);
                target->SetOnClick([&, target](TObject* sender) {
                    EXPECT_EQ(sender, target);
                    // Taken at the moment of the click, since after Choose returns the menu is
                    // gone in any case. Both the component's handle and the window on the screen
                    // must have disappeared by then.
                    menuGoneAtClick = menu->Handle() == nullptr && !detail::ShownMenuWindow();
                    clicks.push_back(target);
                });
            }
        };
        watch(menu->Items());
        RunResult r = Choose(*menu, c.keys);
        EXPECT_TRUE(r.shown);
        EXPECT_FALSE(r.forcedClose);
        if (!c.chosen) {
            EXPECT_TRUE(clicks.empty());
            continue;
        }
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0]->Caption(), c.chosen);
        EXPECT_TRUE(menuGoneAtClick);
    }
}

// The parameter is the OwnerDraw setting, so each case runs once per drawing mode. The generator
// gives the two runs readable names in place of indexes.
INSTANTIATE_TEST_SUITE_P(Drawing, ChooseTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OwnerDrawn" : "SystemDrawn"; });

// A subclass whose pop-up hook fills the menu, as the MRU menu does.
class THookedMenu : public TPopupMenu {
public:
    using TPopupMenu::TPopupMenu;
    std::vector<std::string> log;

protected:
    // The item is added before the inherited call, which fires OnPopup; the other way round the
    // handler would count 0 items instead of 1. Each run adds one more item, so a needless second
    // run would show up in the log and in the menu.
    void DoPopup(TObject* Sender) override {
        POINT p = PopupPoint();
        log.push_back("hook at " + std::to_string(p.x) + "," + std::to_string(p.y));
        auto* item = new TMenuItem(this);
        item->SetCaption(u"Made by the hook");
        Items()->Add(item);
        TPopupMenu::DoPopup(Sender);
    }
};

// The log proves the order: the hook first, with the pop-up point already set, then OnPopup with
// the hook's item in place. A nested Popup that was carried out would add two more lines and move
// PopupPoint to 5,5.
TEST(PopupHook, RunsBeforeTheNativeMenuAndFiresOnPopupLast) {
    THookedMenu menu(nullptr);
    menu.SetOnPopup([&](TObject* sender) {
        EXPECT_EQ(sender, &menu);
        EXPECT_EQ(menu.Handle(), nullptr); // nothing native yet
        menu.log.push_back("OnPopup sees " + std::to_string(menu.Items()->Count()) + " item(s)");
    });
    std::vector<std::u16string> shown;
    RunResult r = Choose(menu, {VK_ESCAPE}, [&](HWND, HMENU m) {
        shown = Captions(ReadItems(m));
        menu.Popup(5, 5); // while shown: ignored, no second rebuild
    });
    ASSERT_TRUE(r.shown);
    EXPECT_EQ(menu.PopupPoint().x, 100);
    EXPECT_EQ(menu.log, (std::vector<std::string>{"hook at 100,100", "OnPopup sees 1 item(s)"}));
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Made by the hook"}));
}

// OnPopup fires before the native menu is built. An exception there must leave through Popup with
// no menu shown, so the inspecting callback does not run and no handle remains.
TEST_F(PopupMenuTest, AnErrorInThePopupHookShowsNothing) {
    Add(menu->Items(), u"Alpha");
    menu->SetOnPopup([](TObject*) { throw Exception(u"no menu today"); });
    bool inspected = false;
    EXPECT_THROW(Choose(*menu, {VK_ESCAPE}, [&](HWND, HMENU) { inspected = true; }), Exception);
    EXPECT_FALSE(inspected);
    EXPECT_EQ(menu->Handle(), nullptr);
}

// The click handler runs inside Popup, after the menu has closed. Its exception therefore reaches
// the caller, and neither a handle nor a menu window may be left behind.
TEST_F(PopupMenuTest, AnErrorInOnClickLeavesPopup) {
    TMenuItem* item = Add(menu->Items(), u"Alpha");
    item->SetOnClick([](TObject*) { throw Exception(u"click failed"); });
    EXPECT_THROW(Choose(*menu, {VK_DOWN, VK_RETURN}), Exception);
    EXPECT_EQ(menu->Handle(), nullptr);
    EXPECT_EQ(detail::ShownMenuWindow(), nullptr);
}

TEST_F(PopupMenuTest, AlignmentPlacesTheMenuAgainstThePoint) {
    Add(menu->Items(), u"An item of some width");
    // The point needs room on both sides and below: the system moves a menu that would cross the
    // edge of the screen, and the edges compared below would no longer meet the point.
    const int x = 400, y = 300;
    const std::vector<std::pair<TPopupAlignment, const char*>> cases = {
        {TPopupAlignment::paLeft, "left"}, {TPopupAlignment::paRight, "right"}, {TPopupAlignment::paCenter, "centre"}};
    for (const auto& [alignment, name] : cases) {
        SCOPED_TRACE(name);
        menu->SetAlignment(alignment);
        RECT rect{};
        RunResult r = RunSteps(*menu, {Step{[&](HWND w, HMENU) { GetWindowRect(w, &rect); }, {VK_ESCAPE}}}, x, y);
        ASSERT_TRUE(r.shown);
        EXPECT_EQ(menu->PopupPoint().x, x);
        EXPECT_EQ(menu->PopupPoint().y, y);
        EXPECT_EQ(rect.top, y);
        switch (alignment) {
        case TPopupAlignment::paLeft: EXPECT_EQ(rect.left, x); break;
        case TPopupAlignment::paRight: EXPECT_EQ(rect.right, x); break;
        // One pixel is allowed for rounding. A menu 151 pixels wide from 324 to 475 has its middle
        // at 799 / 2 = 399, not 400.
        case TPopupAlignment::paCenter: EXPECT_NEAR((rect.left + rect.right) / 2, x, 1); break;
        }
    }
}

// An item, and then the whole menu, is deleted from inside the menu loop. Owner drawing is on so
// that repainting goes through the program's own code, which would otherwise reach for the deleted
// item.
TEST_F(PopupMenuTest, ItemsOrTheMenuDestroyedWhileShownAreNotTouched) {
    TMenuItem* alpha = Add(menu->Items(), u"Alpha");
    Add(menu->Items(), u"Beta");
    menu->SetOwnerDraw(true);
    // The chosen item goes while the menu is shown: nothing is clicked.
    RunResult r = RunSteps(*menu, {Step{[&](HWND, HMENU) { delete alpha; }, {VK_DOWN}},
                              Step{[&](HWND w, HMENU) { InvalidateRect(w, nullptr, TRUE); }, {VK_RETURN}}});
    EXPECT_TRUE(r.shown);
    EXPECT_FALSE(r.forcedClose);
    EXPECT_TRUE(clicks.empty());

    // The whole menu goes: the menu closes and Popup returns.
    TPopupMenu* doomed = menu;
    HWND owner = nullptr;
    // The step sends no keys, so only the destruction of the menu can end the loop; `forcedClose`
    // staying false shows that it did. The owner window is looked up first, because afterwards
    // there is nothing left to find. From here on `menu` and `doomed` point to a deleted object,
    // while `clicks` belongs to the fixture and can still be read.
    r = RunSteps(*doomed, {Step{[&](HWND, HMENU) {
                     owner = FindWindowW(L"VclPopupMenuWindow", nullptr);
                     form.reset();
                 },
                                 {}}});
    EXPECT_TRUE(r.shown);
    EXPECT_FALSE(r.forcedClose);
    EXPECT_TRUE(clicks.empty());
    // It was the last menu: the window that owned it goes too.
    ASSERT_NE(nullptr, owner);
    EXPECT_FALSE(IsWindow(owner));
}

// A control that writes down the cancel-mode notices its form sends it.
class TCancelProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<LPARAM> cancels;

protected:
    // The LParam is recorded before the inherited handling, which still runs, so the probe
    // otherwise behaves as an ordinary control.
    void CMCancelMode(TMessage& m) override {
        cancels.push_back(m.LParam);
        TCustomControl::CMCancelMode(m);
    }
};

TEST(PopupMenuAndForms, ShowingTheMenuCancelsTheActiveControlsMode) {
    TForm form(nullptr);
    form.SetBounds(100, 100, 300, 200);
    auto* probe = new TCancelProbe(&form);
    probe->SetParent(&form);
    probe->SetBounds(10, 10, 100, 50);
    form.Show();
    PumpUntilIdle();
    SetForegroundWindow(form.Handle());
    probe->SetFocus();
    PumpUntilIdle();
    // Precondition of the test: the notice is expected at the active control of the active form,
    // so a form that failed to come to the front must stop the test here.
    ASSERT_EQ(Screen->ActiveForm(), &form);
    ASSERT_EQ(form.ActiveControl(), probe);

    auto* menu = new TPopupMenu(&form);
    auto* item = new TMenuItem(&form);
    item->SetCaption(u"Alpha");
    menu->Items()->Add(item);
    // Drops whatever notices came while the form was shown and focused, so that only those caused
    // by the menu are counted.
    probe->cancels.clear();
    std::vector<LPARAM> whileShown;
    // Copied while the menu is up, which keeps notices that might come with its closing out of the
    // comparison.
    RunResult r = Choose(*menu, {VK_ESCAPE}, [&](HWND, HMENU) { whileShown = probe->cancels; });
    ASSERT_TRUE(r.shown);
    EXPECT_EQ(whileShown, (std::vector<LPARAM>{0})); // once, naming no control
}

// ---------------------------------------------------------------- owner-drawn look

class OwnerDrawTest : public PopupMenuTest {
protected:
    void SetUp() override {
        PopupMenuTest::SetUp();
        menu->SetOwnerDraw(true);
    }
    // Looks for an exact match. Blended pixels at the edges of letters do not count, so at least
    // one pixel must have the full system colour.
    static bool Has(const std::vector<COLORREF>& pixels, int sysColor) {
        return std::find(pixels.begin(), pixels.end(), GetSysColor(sysColor)) != pixels.end();
    }
};

TEST_F(OwnerDrawTest, CaptionsShowAsStoredWhenTheyMarkNoAccessKey) {
    Add(menu->Items(), u"Tom & Jerry.txt")->SetShowAccelChar(false);
    Add(menu->Items(), u"Tom && Jerry.txt"); // "&&" shows one "&"
    Add(menu->Items(), u"Tom & Jerry.txt");  // "& " marks an access key
    std::vector<COLORREF> asStored, escaped, accel;
    RunResult r = Choose(*menu, {VK_ESCAPE}, [&](HWND w, HMENU m) {
        asStored = Capture(w, ItemRect(m, 0));
        escaped = Capture(w, ItemRect(m, 1));
        accel = Capture(w, ItemRect(m, 2));
        SaveClientImage(w, L"menus_owner_drawn_ampersand");
    });
    ASSERT_TRUE(r.shown);
    ASSERT_FALSE(asStored.empty());
    // Two blank captures would be equal as well; this makes sure that text was really drawn before
    // the images are compared.
    EXPECT_TRUE(Has(asStored, COLOR_MENUTEXT));
    EXPECT_EQ(asStored, escaped);
    EXPECT_NE(asStored, accel);
}

TEST_F(OwnerDrawTest, HighlightSeparatorGreyTextAndShortcut) {
    Add(menu->Items(), u"Open")->SetShortCut(scCtrl | 'O');
    Add(menu->Items(), u"-");
    Add(menu->Items(), u"Grey")->SetEnabled(false);
    Add(menu->Items(), u"Open");
    std::vector<COLORREF> selected, line, grey, plain;
    std::vector<COLORREF> selectedRight, plainRight; // the right third of the item
    // The first step only presses Down, which highlights item 0; the second captures once that has
    // been drawn. Items 0 and 3 share the caption "Open", so they differ only in highlight and
    // shortcut.
    RunResult r = RunSteps(*menu, {Step{{}, {VK_DOWN}}, Step{[&](HWND w, HMENU m) {
                                                      RECT r0 = ItemRect(m, 0), r3 = ItemRect(m, 3);
                                                      selected = Capture(w, r0);
                                                      line = Capture(w, ItemRect(m, 1));
                                                      grey = Capture(w, ItemRect(m, 2));
                                                      plain = Capture(w, r3);
                                                      // Keeps the right third: an item from 0 to 150 gives
                                                      // 150 - 150 / 3 = 100 as the new left edge.
                                                      r0.left = r0.right - (r0.right - r0.left) / 3;
                                                      r3.left = r3.right - (r3.right - r3.left) / 3;
                                                      selectedRight = Capture(w, r0);
                                                      plainRight = Capture(w, r3);
                                                      SaveClientImage(w, L"menus_owner_drawn_look");
                                                  },
                                                  {VK_ESCAPE}}});
    ASSERT_TRUE(r.shown);
    EXPECT_TRUE(Has(selected, COLOR_HIGHLIGHT));
    EXPECT_TRUE(Has(selected, COLOR_HIGHLIGHTTEXT));
    EXPECT_FALSE(Has(plain, COLOR_HIGHLIGHT));
    EXPECT_TRUE(Has(plain, COLOR_MENUTEXT));
    EXPECT_TRUE(Has(line, COLOR_BTNSHADOW));
    EXPECT_TRUE(Has(line, COLOR_BTNHIGHLIGHT));
    EXPECT_TRUE(Has(grey, COLOR_GRAYTEXT));
    EXPECT_FALSE(Has(grey, COLOR_MENUTEXT));
    // The shortcut text stands at the right end; the same caption without
    // one leaves that part empty.
    EXPECT_TRUE(Has(selectedRight, COLOR_HIGHLIGHTTEXT));
    EXPECT_FALSE(Has(plainRight, COLOR_MENUTEXT));
}

// Owner-drawn items are measured in the menu font and metrics of the
// resolution of the control the menu pops up for.
TEST_F(OwnerDrawTest, ItemsAreSizedAtTheResolutionOfTheControlTheyPopUpFor) {
    Add(menu->Items(), u"Open")->SetShortCut(scCtrl | 'O');
    Add(menu->Items(), u"-");
    Add(menu->Items(), u"A longer caption");
    auto* owner = new TForm(form.get());
    owner->SetBounds(100, 100, 200, 150);
    menu->SetPopupComponent(owner);
    // Shows the menu anew on every call, because items are measured when the native menu is built.
    // Returns the width and height of the three items in order, or an empty list if the menu did
    // not appear.
    auto sizes = [&] {
        std::vector<SIZE> found;
        RunResult r = Choose(*menu, {VK_ESCAPE}, [&](HWND, HMENU m) {
            for (int i = 0; i < 3; ++i) {
                const RECT rect = ItemRect(m, i);
                found.push_back(SIZE{rect.right - rect.left, rect.bottom - rect.top});
            }
        });
        EXPECT_TRUE(r.shown);
        return found;
    };
    const int ppi = owner->CurrentPPI();
    const std::vector<SIZE> at = sizes();
    RECT place;
    GetWindowRect(owner->Handle(), &place);
    // Acts as if the window had moved to a monitor of twice the resolution, for example 96 to 192.
    // The message also carries the rectangle the window should take; passing the present one keeps
    // it in place.
    SendMessageW(owner->Handle(), WM_DPICHANGED, msg::PackDpi(ppi * 2), msg::PackRect(&place));
    ASSERT_EQ(ppi * 2, owner->CurrentPPI());
    const std::vector<SIZE> twice = sizes();
    ASSERT_EQ(3u, at.size());
    ASSERT_EQ(3u, twice.size());
    // Compares ratios, not pixels: an item 20 pixels high may come out anywhere from 34 to 46
    // pixels at the doubled resolution. An item that ignored the change would give 1.0 and fail.
    for (size_t i = 0; i < at.size(); ++i) {
        SCOPED_TRACE(i);
        // Text does not scale exactly with the font's height.
        EXPECT_NEAR(2.0, static_cast<double>(twice[i].cy) / at[i].cy, 0.35);
        EXPECT_NEAR(2.0, static_cast<double>(twice[i].cx) / at[i].cx, 0.35);
    }
}

} // namespace
