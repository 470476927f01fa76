// Menu items and menus without showing them: the item tree and its
// lifetimes, references to other components, shortcut texts and form
// resources. The popup menu on screen: test_popup_menu.cpp.
#include "vcl/Menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/core/FormReader.h"

namespace {

// Items that write down their destruction.
std::vector<std::u16string> g_destroyed;

class TTracedItem : public TMenuItem {
public:
    TTracedItem(TComponent* owner, const std::u16string& caption) : TMenuItem(owner) { SetCaption(caption); }
    // Runs before TMenuItem's own destructor, so Caption() can still be read. It also means a
    // parent writes itself down before the children that its base destructor goes on to destroy.
    ~TTracedItem() override { g_destroyed.push_back(Caption()); }
};

// Gives the item two separate links: the owner, which destroys it at the latest when it goes
// itself, and the parent, which places it in the tree. Callers keep a plain pointer and need not
// delete it.
TMenuItem* AddItem(TMenuItem* parent, TComponent* owner, const std::u16string& caption) {
    auto* item = new TTracedItem(owner, caption);
    parent->Add(item);
    return item;
}

class MenuTree : public ::testing::Test {
protected:
    // The log is shared by the whole file, and items still held by the previous fixture's owner
    // are written to it after that test's body has ended, so it has to start empty here.
    void SetUp() override { g_destroyed.clear(); }
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
};

// ---------------------------------------------------------------- the tree

TEST_F(MenuTree, AddInsertDeleteAndRemoveKeepTheOrder) {
    // Lives on the stack without an owner, so it goes before the fixture's owner and takes the
    // children it still holds with it. These sign off from the owner, which therefore does not
    // destroy them again.
    TMenuItem parent(nullptr);
    TMenuItem* a = AddItem(&parent, owner.get(), u"a");
    TMenuItem* c = AddItem(&parent, owner.get(), u"c");
    auto* b = new TTracedItem(owner.get(), u"b");
    // Position 1 is where c stands, so [a, c] becomes [a, b, c].
    parent.Insert(1, b);

    ASSERT_EQ(parent.Count(), 3);
    EXPECT_EQ(parent.Items(0), a);
    EXPECT_EQ(parent.Items(1), b);
    EXPECT_EQ(parent.Items(2), c);
    EXPECT_EQ(parent.IndexOf(c), 2);
    EXPECT_EQ(b->Parent(), &parent);
    EXPECT_EQ(b->MenuIndex(), 1);

    parent.Delete(0); // taken out, not destroyed
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(a->MenuIndex(), -1);
    // Takes the item itself, not an index: after the Delete above, c has moved from 2 to 1.
    parent.Remove(c);
    ASSERT_EQ(parent.Count(), 1);
    EXPECT_EQ(parent.Items(0), b);
    EXPECT_TRUE(g_destroyed.empty());
    // Leaving a parent does not touch ownership: a and c are still registered with the owner
    // beside b.
    EXPECT_EQ(owner->ComponentCount(), 3);

    parent.Add(a); // a free item may go in again
    EXPECT_EQ(parent.IndexOf(a), 1);
}

TEST_F(MenuTree, MisuseRaisesEMenuErrorAndChangesNothing) {
    TMenu menu(nullptr);
    TMenuItem* root = menu.Items();
    TMenuItem* top = AddItem(root, owner.get(), u"top");
    TMenuItem* child = AddItem(top, owner.get(), u"child");
    TMenuItem* loose = new TTracedItem(owner.get(), u"loose");
    TMenuItem* looseChild = AddItem(loose, owner.get(), u"loose child");
    TMenu other(nullptr);

    // All cases run in turn on the same tree, so each one relies on those before it having changed
    // nothing. top holds one child: index 1 is the first one out of range for Items and Delete,
    // and 2 lies one past the end position for Insert.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"index below range", [&] { top->Items(-1); }},
        {"index at Count", [&] { top->Items(1); }},
        {"insert past the end", [&] { top->Insert(2, loose); }},
        {"insert before the start", [&] { top->Insert(-1, loose); }},
        {"delete out of range", [&] { top->Delete(1); }},
        {"item already in a parent", [&] { root->Add(child); }},
        {"item into itself", [&] { loose->Add(loose); }},
        {"item into its own child", [&] { looseChild->Add(loose); }},
        {"a menu's root into an item", [&] { loose->Add(other.Items()); }},
        {"no item", [&] { top->Add(nullptr); }},
        {"remove a non-child", [&] { top->Remove(loose); }},
    };
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        // A case that fails to throw does not stop the loop, so later failures may only follow
        // from the first one.
        EXPECT_THROW(action(), EMenuError);
    }
    // top still holds child, top sits in the menu, loose stays free.
    ASSERT_EQ(root->Count(), 1);
    ASSERT_EQ(top->Count(), 1);
    EXPECT_EQ(top->Items(0), child);
    EXPECT_EQ(loose->Parent(), nullptr);
    EXPECT_EQ(looseChild->Parent(), loose);
    // The menu is found from two levels down, by way of top and the menu's root item. A tree that
    // hangs in no menu, such as loose, gives null.
    EXPECT_EQ(child->GetParentMenu(), &menu);
    EXPECT_EQ(loose->GetParentMenu(), nullptr);
}

// ---------------------------------------------------------------- lifetimes

TEST_F(MenuTree, AParentDestroysTheChildrenItStillHolds) {
    auto* parent = new TTracedItem(owner.get(), u"parent");
    TMenuItem* a = AddItem(parent, owner.get(), u"a");
    AddItem(parent, owner.get(), u"b");
    TMenuItem* c = AddItem(parent, owner.get(), u"c");
    AddItem(c, owner.get(), u"c1");
    parent->Delete(0); // a leaves before the parent goes

    delete parent;
    // The parent signs first, then its children go from the last to the first: c, which takes c1
    // with it before b has its turn. a is missing because it was taken out before.
    EXPECT_EQ(g_destroyed, (std::vector<std::u16string>{u"parent", u"c", u"c1", u"b"}));
    // Five items were registered with the owner; the four destroyed ones have signed off.
    EXPECT_EQ(owner->ComponentCount(), 1); // a only
    EXPECT_EQ(owner->Components(0), a);
    EXPECT_EQ(a->Parent(), nullptr);
}

TEST_F(MenuTree, ClearDestroysTheChildrenLastFirst) {
    TMenuItem parent(nullptr);
    for (auto caption : {u"a", u"b", u"c"}) AddItem(&parent, owner.get(), caption);
    // Unlike Delete and Remove, which only take an item out, Clear destroys the items.
    parent.Clear();
    EXPECT_EQ(parent.Count(), 0);
    EXPECT_EQ(g_destroyed, (std::vector<std::u16string>{u"c", u"b", u"a"}));
    EXPECT_EQ(owner->ComponentCount(), 0);
}

TEST_F(MenuTree, AnItemDestroyedByItsOwnerLeavesItsParent) {
    TMenu menu(nullptr);
    AddItem(menu.Items(), owner.get(), u"kept");
    // A second owner for part of the tree: sub and last share their parent with "kept" but not
    // their owner.
    auto itemOwner = std::make_unique<TComponent>(nullptr);
    TMenuItem* sub = AddItem(menu.Items(), itemOwner.get(), u"sub");
    AddItem(sub, itemOwner.get(), u"sub1");
    AddItem(menu.Items(), itemOwner.get(), u"last");

    // sub1 can be reached both through its owner and through its parent sub. Whichever gets to it
    // first, it must leave the other's list, or it would be destroyed twice.
    itemOwner.reset();
    ASSERT_EQ(menu.Items()->Count(), 1);
    EXPECT_EQ(menu.Items()->Items(0)->Caption(), u"kept");

    delete menu.Items()->Items(0); // a plain delete works the same way
    EXPECT_EQ(menu.Items()->Count(), 0);
}

TEST_F(MenuTree, AMenuDestroysTheItemsInItsTreeOnly) {
    auto* menu = new TMenu(owner.get());
    TMenuItem* top = AddItem(menu->Items(), owner.get(), u"top");
    AddItem(top, owner.get(), u"top1");
    auto* outside = new TTracedItem(owner.get(), u"outside");

    delete menu;
    // Both items belong to the same owner as outside, so it is their place in the menu's tree that
    // decides, not their owner.
    EXPECT_EQ(g_destroyed, (std::vector<std::u16string>{u"top", u"top1"}));
    ASSERT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->Components(0), outside);
}

TEST_F(MenuTree, AnOwnerDestroysMenuAndItemsWhicheverCameFirst) {
    // The order of creation sets the order in which the form holds its components, so the two
    // passes let the form's destruction meet menu and items in different orders.
    for (bool itemsFirst : {false, true}) {
        SCOPED_TRACE(itemsFirst ? "items created before the menu" : "menu created first");
        // SetUp runs once per test, not once per pass.
        g_destroyed.clear();
        auto form = std::make_unique<TComponent>(nullptr);
        std::vector<TMenuItem*> items;
        if (itemsFirst)
            for (auto caption : {u"a", u"b"}) items.push_back(new TTracedItem(form.get(), caption));
        auto* menu = new TPopupMenu(form.get());
        if (!itemsFirst)
            for (auto caption : {u"a", u"b"}) items.push_back(new TTracedItem(form.get(), caption));
        for (TMenuItem* item : items) menu->Items()->Add(item);
        AddItem(items[0], form.get(), u"a1");

        form.reset();
        // The order of destruction may differ between the passes; what counts is that each item is
        // written down exactly once.
        std::sort(g_destroyed.begin(), g_destroyed.end());
        EXPECT_EQ(g_destroyed, (std::vector<std::u16string>{u"a", u"a1", u"b"}));
    }
}

// ---------------------------------------------------------------- references

TEST_F(MenuTree, ReferencesAreClearedWhenTheirComponentGoes) {
    for (bool sameOwner : {true, false}) {
        SCOPED_TRACE(sameOwner ? "same owner" : "another owner");
        auto form = std::make_unique<TComponent>(nullptr);
        auto otherForm = std::make_unique<TComponent>(nullptr);
        // With another owner, the menu's own form never owned the referenced components, yet the
        // menu must still learn that they are gone.
        TComponent* owns = sameOwner ? form.get() : otherForm.get();
        auto* menu = new TPopupMenu(form.get());
        auto* images = new TComponent(owns);
        auto* caller = new TComponent(owns);
        menu->SetImages(images);
        menu->SetPopupComponent(caller);

        delete images;
        EXPECT_EQ(menu->Images(), nullptr);
        // Only the reference to the destroyed component is cleared; the other one stays.
        EXPECT_EQ(menu->PopupComponent(), caller);
        delete caller;
        EXPECT_EQ(menu->PopupComponent(), nullptr);
    }
}

// ---------------------------------------------------------------- shortcuts

TEST(ShortCutToText, NamesModifiersThenTheKey) {
    // A shortcut is a key code with modifier flags added. The text names the modifiers as Shift,
    // Ctrl, Alt, in whatever order the flags were combined; letters and digits stand for their own
    // key codes.
    const std::vector<std::pair<TShortCut, std::u16string>> cases = {
        {scCtrl | 'O', u"Ctrl+O"},
        {scShift | scCtrl | VK_F5, u"Shift+Ctrl+F5"},
        {scAlt | VK_RETURN, u"Alt+Enter"},
        {scShift | scCtrl | scAlt | 'Z', u"Shift+Ctrl+Alt+Z"},
        {scCtrl | VK_DELETE, u"Ctrl+Del"},
        {scCtrl | VK_INSERT, u"Ctrl+Ins"},
        {VK_F12, u"F12"},
        {scCtrl | '7', u"Ctrl+7"},
        {scShift | VK_TAB, u"Shift+Tab"},
        {VK_ESCAPE, u"Esc"},
        {scCtrl | VK_NEXT, u"Ctrl+PgDn"},
        {scCtrl | VK_BACK, u"Ctrl+BkSp"},
        {VK_NUMPAD5, u"Num 5"},
        {scCtrl | VK_ADD, u"Ctrl+Num +"},
        {scCtrl | VK_SPACE, u"Ctrl+Space"},
        {0, u""},
        {scCtrl, u""},          // modifiers without a key
        {scCtrl | 0xFF, u""},   // a key without a name
    };
    for (const auto& [shortCut, text] : cases) {
        SCOPED_TRACE(testing::Message() << "shortcut " << shortCut);
        EXPECT_EQ(ShortCutToText(shortCut), text);
    }
}

// ---------------------------------------------------------------- form resources

class TMenuHost : public TComponent {
    VCL_CLASS_INFO
public:
    using TComponent::TComponent;
    int popups = 0;
    int clicks = 0;
    void PopupMenu1Popup(TObject*) { ++popups; }
    void ItemClick(TObject*) { ++clicks; }
};

// The last list maps the handler names used in a form resource to functions that bind the method
// to the given host. A handler missing here cannot be found by its name.
const TClassInfo TMenuHost::StaticClass{
    u"TMenuHost",
    &TComponent::StaticClass,
    {},
    nullptr,
    {},
    {{u"PopupMenu1Popup", [](TObject& o) { return std::any(TNotifyEvent(&static_cast<TMenuHost&>(o), &TMenuHost::PopupMenu1Popup)); }},
     {u"ItemClick", [](TObject& o) { return std::any(TNotifyEvent(&static_cast<TMenuHost&>(o), &TMenuHost::ItemClick)); }}}};

TEST(MenuResources, PropertiesAndReferencesAreRead) {
    TMenuHost host(nullptr);
    // PopupMenu1 names Images1 before that object appears in the text, so the reference can only
    // be settled once the later object exists.
    ReadComponentFromText(&host, uR"(object Host: TMenuHost
  object PopupMenu1: TPopupMenu
    Alignment = paRight
    AutoPopup = False
    Images = Images1
    OwnerDraw = True
    OnPopup = PopupMenu1Popup
    Left = 8
    Top = 16
  end
  object Item1: TMenuItem
    Caption = 'Tom & Jerry'
    Checked = True
    Enabled = False
    ImageIndex = 3
    ShortCut = 16463
    ShowAccelChar = False
    Visible = False
    Tag = 7
    OnClick = ItemClick
  end
  object Images1: TMenuItem
  end
end
)");
    auto* menu = dynamic_cast<TPopupMenu*>(host.FindComponent(u"PopupMenu1"));
    auto* item = dynamic_cast<TMenuItem*>(host.FindComponent(u"Item1"));
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(menu->Alignment(), TPopupAlignment::paRight);
    EXPECT_FALSE(menu->AutoPopup());
    EXPECT_TRUE(menu->OwnerDraw());
    // Images accepts any component, which is why a plain menu item can stand in for an image list
    // here.
    EXPECT_EQ(menu->Images(), host.FindComponent(u"Images1"));
    ASSERT_TRUE(menu->OnPopup());
    // Fires the event directly, without showing a menu, to prove that the name was bound to this
    // host's method.
    menu->OnPopup()(menu);
    EXPECT_EQ(host.popups, 1);

    EXPECT_EQ(item->Caption(), u"Tom & Jerry");
    EXPECT_TRUE(item->Checked());
    EXPECT_FALSE(item->Enabled());
    EXPECT_EQ(item->ImageIndex(), 3);
    // The resource stores the shortcut as a number: 16463 is 16384 for Ctrl plus 79 for the letter
    // O.
    EXPECT_EQ(item->ShortCut(), scCtrl | 'O');
    EXPECT_FALSE(item->ShowAccelChar());
    EXPECT_FALSE(item->Visible());
    EXPECT_EQ(item->Tag(), 7);
    item->Click(); // a disabled item does nothing
    EXPECT_EQ(host.clicks, 0);
    item->SetEnabled(true);
    item->Click();
    EXPECT_EQ(host.clicks, 1);

    // Defaults of what a resource does not store.
    TPopupMenu fresh(nullptr);
    // Built in code, without a resource, so the values checked below come from the constructors
    // alone.
    TMenuItem freshItem(nullptr);
    EXPECT_TRUE(fresh.AutoPopup());
    EXPECT_EQ(fresh.Alignment(), TPopupAlignment::paLeft);
    EXPECT_FALSE(fresh.OwnerDraw());
    EXPECT_TRUE(freshItem.Visible() && freshItem.Enabled() && freshItem.ShowAccelChar());
    EXPECT_FALSE(freshItem.Checked());
    EXPECT_EQ(freshItem.ImageIndex(), -1);
    EXPECT_EQ(freshItem.ShortCut(), 0);
}

} // namespace
