#include "MRUFiles/MRUPopupMenu.h"

#include <windows.h>

#include "vcl/core/FormReader.h"
#include "vcl/Registry.h"

namespace {

// Equal under the user's default locale, letter case ignored. The wide form
// of the comparison, so that names outside the ANSI code page compare by
// their real letters.
bool SameFileName(const String& a, const String& b) {
    return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, WStr(a), static_cast<int>(a.size()), WStr(b),
                          static_cast<int>(b.size())) == CSTR_EQUAL;
}

} // namespace

TMRUPopupMenu::TMRUPopupMenu(TComponent* AOwner)
    : TPopupMenu(AOwner), FMRUIsEmptyCaption(u"No MRU Files was found"), FEmptyMRUFilesCaption(u"Empty MRU Files") {}

TMenuItem* TMRUPopupMenu::AddItem(const String& caption, intptr_t tag, const TNotifyEvent& onClick) {
    auto* item = new TMenuItem(this); // owned by the menu, also while not in the tree
    item->SetCaption(caption);
    item->SetTag(tag);
    item->SetOnClick(onClick);
    Items()->Add(item);
    return item;
}

void TMRUPopupMenu::DoPopup(TObject* Sender) {
    TMenuItem* root = Items();
    while (root->Count() > 0) delete root->Items(root->Count() - 1);

    const int32_t count = FMRUFiles ? FMRUFiles->GetFileCount() : 0;
    if (count != 0) {
        for (int32_t i = 0; i < count; ++i) {
            String fileName;
            try {
                fileName = FMRUFiles->GetFile(i);
            } catch (const ERegistryException&) {
                // One entry the user cannot mend from here must not close
                // the menu that holds the way out: the clear item.
                AddItem(UnreadableEntryCaption(i), i, nullptr)->SetEnabled(false);
                continue;
            }
            if (SameFileName(fileName, FCurrentFile)) continue;
            // A file name is data: every "&" in it shows as it is stored,
            // none marks an access key.
            AddItem(fileName, i, TNotifyEvent(this, &TMRUPopupMenu::FileItemClick))->SetShowAccelChar(false);
        }
        if (FAllowEmptyMRUFiles) {
            AddItem(u"-", 0, nullptr);
            AddItem(FEmptyMRUFilesCaption, 0, TNotifyEvent(this, &TMRUPopupMenu::ClearItemClick));
        }
    } else {
        AddItem(FMRUIsEmptyCaption, 0, nullptr);
    }
    TPopupMenu::DoPopup(Sender);
}

void TMRUPopupMenu::SetMRUFiles(TMRUFiles* value) {
    if (value == FMRUFiles) return;
    if (FMRUFiles) FMRUFiles->RemoveFreeNotification(this);
    FMRUFiles = value;
    if (FMRUFiles) FMRUFiles->FreeNotification(this);
}

String TMRUPopupMenu::UnreadableEntryCaption(int32_t index) {
    return Format(u"Entry %s cannot be read", {IntToStr(index)});
}

void TMRUPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TPopupMenu::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FMRUFiles) FMRUFiles = nullptr;
}

void TMRUPopupMenu::FileItemClick(TObject* Sender) {
    if (!FMRUFiles || !FOnSelectMRUFile) return;
    auto* item = dynamic_cast<TComponent*>(Sender);
    if (!item) return;
    String fileName;
    if (FMRUFiles->TryGetFile(static_cast<int32_t>(item->Tag()), fileName)) FOnSelectMRUFile(fileName);
}

void TMRUPopupMenu::ClearItemClick(TObject*) {
    if (FMRUFiles) FMRUFiles->ClearFiles();
}

const TClassInfo TMRUPopupMenu::StaticClass{
    u"TMRUPopupMenu",
    &TPopupMenu::StaticClass,
    {
        {u"MRUFiles", Prop<&TMRUPopupMenu::SetMRUFiles>},
        {u"MRUIsEmptyCaption", Prop<&TMRUPopupMenu::SetMRUIsEmptyCaption>},
        {u"EmptyMRUFilesCaption", Prop<&TMRUPopupMenu::SetEmptyMRUFilesCaption>},
        {u"AllowEmptyMRUFiles", Prop<&TMRUPopupMenu::SetAllowEmptyMRUFiles>},
        {u"OnSelectMRUFile", Prop<&TMRUPopupMenu::SetOnSelectMRUFile>},
    },
    VclFactory<TMRUPopupMenu>};
