// The MRU popup menu on the real registry of the test prefix: what each
// pop-up lists, and what choosing its items does, chosen through the real
// menu loop. Every test works on a key of its own, deleted before and after.
#include "MRUFiles/MRUPopupMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/MenuDriver.h"
#include "tests/support/WinTest.h"
#include "vcl/core/FormReader.h"
#include "vcl/Registry.h"

using namespace menutest;

namespace {

const std::u16string kEmpty = u"No MRU Files was found";
const std::u16string kClear = u"Empty MRU Files";

class MRUPopupTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        key = u"Software\\VeltraTests\\" + Utf8ToString(name);
        RegDeleteTreeW(HKEY_CURRENT_USER, WStr(key));
        list->SetKeyName(key);
        menu->SetMRUFiles(list);
        menu->SetAllowEmptyMRUFiles(true);
        menu->SetOnSelectMRUFile([this](const String& fileName) { selected.push_back(fileName); });
        menu->SetOnPopup([this](TObject*) {
            seenByOnPopup.clear();
            for (int i = 0; i < menu->Items()->Count(); ++i) seenByOnPopup.push_back(menu->Items()->Items(i)->Caption());
        });
    }
    void TearDown() override {
        form.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, WStr(key));
    }

    // Records the files in turn: the last one becomes entry "0".
    void Record(std::initializer_list<const char16_t*> files) {
        for (const char16_t* f : files) list->AddFile(f);
    }
    // Writes one entry directly, bypassing the list.
    void WriteEntry(const std::u16string& name, const std::u16string& text) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WStr(key + u"\\MRU_Files"), WStr(name), REG_SZ, text.c_str(),
                                  static_cast<DWORD>((text.size() + 1) * 2)),
                  ERROR_SUCCESS);
    }
    void WriteNumberEntry(const std::u16string& name) {
        DWORD value = 7;
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WStr(key + u"\\MRU_Files"), WStr(name), REG_DWORD, &value,
                                  sizeof value),
                  ERROR_SUCCESS);
    }

    struct Shown {
        RunResult run;
        std::vector<NativeItem> items;
        std::vector<std::u16string> captions;
        std::vector<intptr_t> tags;
    };
    // Pops the menu up, reads what it shows, then presses `keys`.
    Shown Show(std::vector<WORD> keys = {VK_ESCAPE}, std::function<void(HWND, HMENU)> also = {}) {
        Shown s;
        s.run = Choose(*menu, std::move(keys), [&](HWND w, HMENU m) {
            s.items = ReadItems(m);
            if (also) also(w, m);
        });
        EXPECT_FALSE(s.run.forcedClose);
        s.captions = Captions(s.items);
        for (const NativeItem& n : s.items) s.tags.push_back(n.item ? n.item->Tag() : -1);
        return s;
    }

    std::u16string key;
    std::unique_ptr<TComponent> form = std::make_unique<TComponent>(nullptr);
    TMRUFiles* list = new TMRUFiles(form.get());
    TMRUPopupMenu* menu = new TMRUPopupMenu(form.get());
    std::vector<String> selected;
    std::vector<String> seenByOnPopup;
};

TEST_F(MRUPopupTest, NothingToListShowsTheEmptyItemAlone) {
    struct Case {
        const char* name;
        bool linked;
        bool allowEmpty;
    };
    for (const Case& c : {Case{"empty list, clear item allowed", true, true}, Case{"empty list", true, false},
                          Case{"no list, clear item allowed", false, true}, Case{"no list", false, false}}) {
        SCOPED_TRACE(c.name);
        menu->SetMRUFiles(c.linked ? list : nullptr);
        menu->SetAllowEmptyMRUFiles(c.allowEmpty);
        Shown s = Show({VK_DOWN, VK_RETURN}); // and choose it
        ASSERT_TRUE(s.run.shown);
        EXPECT_EQ(s.captions, (std::vector<std::u16string>{kEmpty}));
        EXPECT_EQ(s.tags, (std::vector<intptr_t>{0}));
        EXPECT_TRUE(selected.empty());
    }
    EXPECT_EQ(list->GetFileCount(), 0);

    menu->SetMRUIsEmptyCaption(u"Nothing yet");
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{u"Nothing yet"}));
}

// With system-drawn and with owner-drawn items (Pemblin draws its own).
class MRUListing : public MRUPopupTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        MRUPopupTest::SetUp();
        menu->SetOwnerDraw(GetParam());
    }
};

TEST_P(MRUListing, EntriesInStoredOrderThenSeparatorAndClearItem) {
    Record({u"A", u"B", u"C"});
    Shown s = Show();
    ASSERT_TRUE(s.run.shown);
    EXPECT_EQ(s.captions, (std::vector<std::u16string>{u"C", u"B", u"A", u"-", kClear}));
    EXPECT_EQ(s.tags, (std::vector<intptr_t>{0, 1, 2, 0, 0}));
    ASSERT_EQ(s.items.size(), 5u);
    EXPECT_TRUE(s.items[3].type & MFT_SEPARATOR);
    for (const NativeItem& n : s.items) EXPECT_FALSE(n.state & (MFS_GRAYED | MFS_CHECKED));
    EXPECT_EQ(seenByOnPopup, s.captions); // OnPopup ran after the rebuild

    menu->SetAllowEmptyMRUFiles(false);
    s = Show();
    EXPECT_EQ(s.captions, (std::vector<std::u16string>{u"C", u"B", u"A"}));
}

TEST_P(MRUListing, TheCurrentFileIsLeftOutAndTheOthersKeepTheirIndex) {
    Record({u"A", u"B", u"C"});
    menu->SetCurrentFile(u"B");
    Shown s = Show({VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(s.captions, (std::vector<std::u16string>{u"C", u"A", u"-", kClear}));
    EXPECT_EQ(s.tags, (std::vector<intptr_t>{0, 2, 0, 0}));
    EXPECT_EQ(selected, (std::vector<String>{u"A"}));
}

TEST_P(MRUListing, FileNamesShowExactlyAsStored) {
    Record({u"Salt&Pepper.txt", u"Tom & Jerry.txt"});
    // A reference item whose "&&" the menu shows as one "&".
    menu->SetOnPopup([this](TObject*) {
        auto* reference = new TMenuItem(menu);
        reference->SetCaption(u"Tom && Jerry.txt");
        menu->Items()->Add(reference);
    });
    std::vector<COLORREF> fileItem, referenceItem;
    Shown s = Show({'P', kSettle, VK_ESCAPE}, [&](HWND w, HMENU m) {
        fileItem = Capture(w, ItemRect(m, 0));
        referenceItem = Capture(w, ItemRect(m, 4));
        SaveClientImage(w, GetParam() ? L"mru_popup_owner_drawn" : L"mru_popup_system_drawn");
    });
    ASSERT_EQ(s.items.size(), 5u);
    EXPECT_EQ(s.items[0].item->Caption(), u"Tom & Jerry.txt");
    if (!GetParam()) EXPECT_EQ(s.items[0].text, u"Tom && Jerry.txt"); // the system shows "&&" as "&"
    ASSERT_FALSE(fileItem.empty());
    EXPECT_EQ(fileItem, referenceItem);
    EXPECT_TRUE(selected.empty()); // "P" is no access key of "Salt&Pepper.txt"

    Show({VK_DOWN, VK_RETURN});
    EXPECT_EQ(selected, (std::vector<String>{u"Tom & Jerry.txt"}));
}

INSTANTIATE_TEST_SUITE_P(Drawing, MRUListing, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OwnerDrawn" : "SystemDrawn"; });

TEST_F(MRUPopupTest, TheCurrentFileMatchesInAnyCaseTheLocaleFolds) {
    // AddFile folds a to z only, so these two are separate entries.
    Record({u"\u00e4rger.txt", u"\u00c4RGER.TXT", u"other.txt"});
    ASSERT_EQ(list->GetFileCount(), 3);
    struct Case {
        const char16_t* current;
        std::vector<std::u16string> listed;
        std::vector<intptr_t> tags;
    };
    for (const Case& c : {Case{u"\u00c4rGeR.txt", {u"other.txt"}, {0}},
                          Case{u"\u00e4RGER.txt", {u"other.txt"}, {0}},
                          Case{u"OTHER.TXT", {u"\u00c4RGER.TXT", u"\u00e4rger.txt"}, {1, 2}},
                          Case{u"rger.txt", {u"other.txt", u"\u00c4RGER.TXT", u"\u00e4rger.txt"}, {0, 1, 2}}}) {
        SCOPED_TRACE(StringToUtf8(c.current));
        menu->SetCurrentFile(c.current);
        menu->SetAllowEmptyMRUFiles(false);
        Shown s = Show();
        EXPECT_EQ(s.captions, c.listed);
        EXPECT_EQ(s.tags, c.tags);
    }
}

TEST_F(MRUPopupTest, TheCurrentFileAsTheOnlyEntry) {
    Record({u"only.txt"});
    menu->SetCurrentFile(u"only.txt");
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{u"-", kClear}));

    menu->SetAllowEmptyMRUFiles(false);
    Shown s = Show();
    EXPECT_EQ(menu->Items()->Count(), 0);
    EXPECT_TRUE(s.items.empty());
    EXPECT_TRUE(selected.empty());
}

TEST_F(MRUPopupTest, TheClearItemEmptiesTheList) {
    Record({u"A", u"B"});
    menu->SetCurrentFile(u"A");
    Shown s = Show({VK_UP, VK_RETURN});
    EXPECT_EQ(s.captions, (std::vector<std::u16string>{u"B", u"-", kClear}));
    EXPECT_EQ(list->GetFileCount(), 0);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{kEmpty}));
}

TEST_F(MRUPopupTest, ChoosingReadsTheEntryAgainOnlyWhenSomeoneListens) {
    Record({u"A", u"B", u"C"});
    // While the menu is shown, entry "0" turns into a number, which no read
    // gets past: choosing C without a handler reads nothing.
    menu->SetOnSelectMRUFile(nullptr);
    Show({VK_DOWN, VK_RETURN}, [&](HWND, HMENU) { WriteNumberEntry(u"0"); });
    EXPECT_TRUE(selected.empty());

    // With a handler the same choice reads, and the read's error leaves Popup.
    list->ClearFiles();
    Record({u"A", u"B", u"C"});
    menu->SetOnSelectMRUFile([this](const String& f) { selected.push_back(f); });
    EXPECT_THROW(Show({VK_DOWN, VK_RETURN}, [&](HWND, HMENU) { WriteNumberEntry(u"0"); }), ERegistryException);
    EXPECT_TRUE(selected.empty());

    // The entry read is the one stored at the moment of the choice.
    list->ClearFiles();
    Record({u"A", u"B", u"C"});
    Show({VK_DOWN, VK_RETURN}, [&](HWND, HMENU) { WriteEntry(u"0", u"D"); });
    EXPECT_EQ(selected, (std::vector<String>{u"D"}));

    // Unlinked after the menu was built: nothing is read or fired.
    selected.clear();
    Show({VK_DOWN, VK_RETURN}, [&](HWND, HMENU) { menu->SetMRUFiles(nullptr); });
    EXPECT_TRUE(selected.empty());
}

// A list of another owner asks no owner to tell the menu; the list tells
// it itself, as long as it is linked.
TEST_F(MRUPopupTest, AListOfAnotherOwnerDestroyedFirstUnlinksItself) {
    Record({u"A"});
    auto* other = new TMRUFiles(nullptr);
    other->SetKeyName(key);
    menu->SetMRUFiles(other);
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{u"A", u"-", kClear}));
    delete other;
    EXPECT_EQ(menu->MRUFiles(), nullptr);
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{kEmpty}));

    // Relinked, the menu no longer hears of the first list's end.
    auto* first = new TMRUFiles(nullptr);
    auto* second = new TMRUFiles(nullptr);
    second->SetKeyName(key);
    menu->SetMRUFiles(first);
    menu->SetMRUFiles(second);
    delete first;
    EXPECT_EQ(menu->MRUFiles(), second);
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{u"A", u"-", kClear}));
    // A menu that goes first leaves the list nobody to tell.
    form.reset();
    delete second;
}

TEST_F(MRUPopupTest, AListDestroyedBeforeTheMenuUnlinksIt) {
    Record({u"A"});
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{u"A", u"-", kClear}));
    delete list;
    EXPECT_EQ(menu->MRUFiles(), nullptr);
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{kEmpty}));
}

// Choosing it reports nothing: "Error!!!" is no file to open. A file stored
// under that very name is one.
TEST_F(MRUPopupTest, AMissingEntryShowsAsErrorTextAndChoosingItReportsNothing) {
    WriteEntry(u"0", u"first.txt");
    WriteEntry(u"2", u"third.txt");
    Shown s = Show({VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(s.captions, (std::vector<std::u16string>{u"first.txt", u"Error!!!", u"-", kClear}));
    EXPECT_EQ(s.tags, (std::vector<intptr_t>{0, 1, 0, 0}));
    EXPECT_TRUE(selected.empty());

    WriteEntry(u"1", u"Error!!!");
    Show({VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(selected, (std::vector<String>{u"Error!!!"}));
}

// An entry of another type shows disabled, saying so, and the menu still
// offers the clear item, the user's way out; recording still refuses.
TEST_F(MRUPopupTest, AnUnreadableEntryShowsDisabledAndTheListCanBeEmptied) {
    WriteEntry(u"0", u"a.txt");
    WriteNumberEntry(u"1");
    WriteEntry(u"2", u"c.txt");
    const std::u16string unreadable = TMRUPopupMenu::UnreadableEntryCaption(1);
    EXPECT_NE(std::u16string::npos, unreadable.find(u"1"));
    Shown s = Show({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}); // past the disabled item to c.txt
    ASSERT_TRUE(s.run.shown);
    EXPECT_EQ(s.captions, (std::vector<std::u16string>{u"a.txt", unreadable, u"c.txt", u"-", kClear}));
    EXPECT_EQ(s.tags, (std::vector<intptr_t>{0, 1, 2, 0, 0}));
    EXPECT_TRUE(s.items[1].state & MFS_GRAYED);
    EXPECT_FALSE(s.items[2].state & MFS_GRAYED);
    EXPECT_EQ(selected, (std::vector<String>{u"c.txt"}));
    EXPECT_THROW(list->AddFile(u"d.txt"), ERegistryException);

    Show({VK_UP, VK_RETURN});
    EXPECT_EQ(list->GetFileCount(), 0);
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{kEmpty}));
}

// A key refused as a whole still ends the pop-up before anything is shown.
TEST_F(MRUPopupTest, AKeyThatCannotBeOpenedShowsNoMenu) {
    list->SetKeyName(key + u"\\" + std::u16string(300, u'x')); // longer than a key name may be
    bool shown = false;
    EXPECT_THROW(Choose(*menu, {VK_ESCAPE}, [&](HWND, HMENU) { shown = true; }), ERegistryException);
    EXPECT_FALSE(shown);
    EXPECT_EQ(menu->Handle(), nullptr);
}

TEST_F(MRUPopupTest, EveryPopupRebuildsFromTheStoredList) {
    // Items put there before, by code or a resource, go at the first pop-up,
    // the last first.
    std::vector<std::u16string> destroyed;
    struct TTraced : TMenuItem {
        std::vector<std::u16string>* log;
        TTraced(TComponent* o, const char16_t* c, std::vector<std::u16string>* l) : TMenuItem(o), log(l) {
            SetCaption(c);
        }
        ~TTraced() override { log->push_back(Caption()); }
    };
    for (auto c : {u"x", u"y", u"z"}) menu->Items()->Add(new TTraced(form.get(), c, &destroyed));
    Record({u"A", u"B", u"C"});
    Show();
    EXPECT_EQ(destroyed, (std::vector<std::u16string>{u"z", u"y", u"x"}));

    // A new current file changes nothing until the next pop-up.
    menu->SetCurrentFile(u"B");
    ASSERT_EQ(menu->Items()->Count(), 5);
    EXPECT_EQ(menu->Items()->Items(1)->Caption(), u"B");
    list->AddFile(u"D");
    EXPECT_EQ(Show().captions, (std::vector<std::u16string>{u"D", u"C", u"A", u"-", kClear}));
}

// ---------------------------------------------------------------- form resources

class TMRUHost : public TComponent {
    VCL_CLASS_INFO
public:
    using TComponent::TComponent;
    std::vector<String> chosen;
    void MRUPopupMenu1SelectMRUFile(const String& MRUFileName) { chosen.push_back(MRUFileName); }
};

const TClassInfo TMRUHost::StaticClass{
    u"TMRUHost",
    &TComponent::StaticClass,
    {},
    nullptr,
    {},
    {{u"MRUPopupMenu1SelectMRUFile", [](TObject& o) {
          auto& host = static_cast<TMRUHost&>(o);
          return std::any(TSelectMRUFileEvent(&host, &TMRUHost::MRUPopupMenu1SelectMRUFile));
      }}}};

TEST(MRUPopupResources, PropertiesAndTheListReferenceAreRead) {
    TMRUHost host(nullptr);
    ReadComponentFromText(&host, uR"(object Host: TMRUHost
  object MRUPopupMenu1: TMRUPopupMenu
    OwnerDraw = True
    AutoPopup = False
    Alignment = paCenter
    MRUFiles = MRUFiles1
    MRUIsEmptyCaption = 'Nothing & nobody'
    EmptyMRUFilesCaption = 'Forget them'
    AllowEmptyMRUFiles = True
    OnSelectMRUFile = MRUPopupMenu1SelectMRUFile
    Left = 40
    Top = 8
  end
  object MRUFiles1: TMRUFiles
    KeyName = 'Software\VeltraTests\MRUPopupResources'
  end
end
)");
    auto* menu = dynamic_cast<TMRUPopupMenu*>(host.FindComponent(u"MRUPopupMenu1"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->MRUFiles(), host.FindComponent(u"MRUFiles1"));
    EXPECT_TRUE(menu->OwnerDraw());
    EXPECT_FALSE(menu->AutoPopup());
    EXPECT_EQ(menu->Alignment(), TPopupAlignment::paCenter);
    EXPECT_EQ(menu->MRUIsEmptyCaption(), u"Nothing & nobody");
    EXPECT_EQ(menu->EmptyMRUFilesCaption(), u"Forget them");
    EXPECT_TRUE(menu->AllowEmptyMRUFiles());
    ASSERT_TRUE(menu->OnSelectMRUFile());
    menu->OnSelectMRUFile()(u"x.txt");
    EXPECT_EQ(host.chosen, (std::vector<String>{u"x.txt"}));

    // The published properties in their order, and the defaults.
    std::vector<std::u16string> names;
    for (const TPropInfo& p : TMRUPopupMenu::StaticClass.Props) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"MRUFiles", u"MRUIsEmptyCaption", u"EmptyMRUFilesCaption",
                                                  u"AllowEmptyMRUFiles", u"OnSelectMRUFile"}));
    TMRUPopupMenu fresh(nullptr);
    EXPECT_EQ(fresh.MRUFiles(), nullptr);
    EXPECT_EQ(fresh.MRUIsEmptyCaption(), kEmpty);
    EXPECT_EQ(fresh.EmptyMRUFilesCaption(), kClear);
    EXPECT_FALSE(fresh.AllowEmptyMRUFiles());
    EXPECT_FALSE(fresh.OnSelectMRUFile());
    EXPECT_EQ(fresh.Items()->Count(), 0);
}

} // namespace
