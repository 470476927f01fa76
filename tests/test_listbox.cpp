// The list box on real windows: items with objects before and after the
// window exists and across its recreation, item height, client width.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/WinTest.h"
#include "vcl/Forms.h"
#include "vcl/ListBox.h"

namespace {

// Takes a list box through the life of its window: filled before a handle exists, shown, recreated
// and emptied, with the text and object pairs read back through Items at each stage. The list gets
// its parent only in Show, so a test can work on it beforehand. Once it is shown, the control's
// answers are compared with the native list's own messages and styles.
class Tag : public TObject {};

class ListBox : public testing::Test {
protected:
    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(60, 60, 300, 240);
        form->SetCaption(u"List box test");
        list = new TListBox(form);
        list->SetBounds(10, 10, 150, 120);
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the tags still exist while the list
        // that points to them goes away.
        delete form;
        PumpUntilIdle();
    }
    void Show() {
        list->SetParent(form);
        form->Show();
        PumpUntilIdle();
    }
    // Texts and objects as the list holds them.
    std::vector<std::pair<String, TObject*>> Contents() {
        std::vector<std::pair<String, TObject*>> v;
        for (int i = 0; i < list->Items().Count(); ++i) v.emplace_back(list->Items().Get(i), list->Items().Objects(i));
        return v;
    }

    TForm* form = nullptr;
    TListBox* list = nullptr;
    Tag a, b, c;
};

TEST_F(ListBox, ItemsAndSelectionLiveThroughTheWindowAndItsRecreation) {
    list->Items().AddObject(u"alpha", &a);
    list->Items().AddObject(u"beta", &b);
    list->SetItemIndex(1);
    const std::vector<std::pair<String, TObject*>> before{{u"alpha", &a}, {u"beta", &b}};
    EXPECT_EQ(Contents(), before);

    Show();
    ASSERT_TRUE(list->HandleAllocated());
    EXPECT_EQ(SendMessageW(list->Handle(), LB_GETCOUNT, 0, 0), 2) << "the items are in the native list";
    EXPECT_EQ(Contents(), before);
    EXPECT_EQ(list->ItemIndex(), 1);

    list->Items().InsertObject(1, u"gamma", &c);
    list->Items().Put(0, u"ALPHA");
    // Inserting at 1 moves beta from 1 to 2; the tags are compared by address.
    const std::vector<std::pair<String, TObject*>> after{{u"ALPHA", &a}, {u"gamma", &c}, {u"beta", &b}};
    EXPECT_EQ(Contents(), after) << "Put keeps the object";
    // The lookup ignores case: GAMMA finds gamma.
    EXPECT_EQ(list->Items().IndexOf(u"GAMMA"), 1);
    list->SetItemIndex(2);

    HWND old = list->Handle();
    list->RecreateWnd();
    // A different handle proves the window was really replaced, so the items and selection below
    // were carried over.
    EXPECT_NE(list->Handle(), old);
    EXPECT_EQ(Contents(), after);
    EXPECT_EQ(list->ItemIndex(), 2);

    list->Items().Delete(0);
    list->Items().Clear();
    EXPECT_EQ(list->Items().Count(), 0);
    EXPECT_EQ(list->ItemIndex(), -1);
}

TEST_F(ListBox, ItemHeightIsStoredUntilTheWindowReportsItsOwn) {
    // No window exists yet, so 11 can only come from the control's own field.
    list->SetItemHeight(11);
    EXPECT_EQ(list->ItemHeight(), 11);
    Show();
    const int native = static_cast<int>(SendMessageW(list->Handle(), LB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(list->ItemHeight(), native);
    EXPECT_GT(native, 0);

    // The native style is the negative of the property: it is set while IntegralHeight is false.
    // Handle() is asked again after the change, in case that gave the list a new window.
    EXPECT_TRUE(GetWindowLongPtrW(list->Handle(), GWL_STYLE) & LBS_NOINTEGRALHEIGHT);
    list->SetIntegralHeight(true);
    EXPECT_FALSE(GetWindowLongPtrW(list->Handle(), GWL_STYLE) & LBS_NOINTEGRALHEIGHT);
}

TEST_F(ListBox, ClientWidthCanvasAndMouseUp) {
    Show();
    // What the border takes from the width; it must stay the same when the client width is set.
    const int frame = list->Width() - list->ClientWidth();
    EXPECT_GT(frame, 0) << "the list has a border";
    list->SetClientWidth(200);
    EXPECT_EQ(list->ClientWidth(), 200);
    EXPECT_EQ(list->Width(), 200 + frame);
    EXPECT_EQ(list->ClientRect().right, 200);

    const int wide = list->Canvas().TextWidth(u"WWWWWW");
    const int narrow = list->Canvas().TextWidth(u"i");
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, 5 * narrow);

    list->Items().Add(u"one");
    list->Items().Add(u"two");
    std::vector<int> ups;
    list->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int y) { ups.push_back(y); };
    const int h = list->ItemHeight();
    // Item 1 covers y from h up to 2h, so this hits its middle: with h = 16, y is 24.
    ClickAt(list->Handle(), 20, h + h / 2);
    EXPECT_EQ(ups, std::vector<int>{h + h / 2});
    EXPECT_EQ(list->ItemIndex(), 1) << "the native list selected the item clicked";
}

} // namespace
