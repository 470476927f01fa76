// The popup menu of the most-recently-used file list.
//
// Every time it is about to be shown the menu rebuilds its items from the
// linked TMRUFiles list: one item per stored entry except the file its owner
// names as currently open, optionally followed by a separator and an item
// that empties the list; a single "empty" item when there is nothing to list.
// Choosing a file item reads the entry again by the item's Tag (its index in
// the stored list) and reports it through OnSelectMRUFile. The menu opens no
// file itself.
#pragma once

#include <cstdint>

#include "MRUFiles/MRUFiles.h"
#include "vcl/Menus.h"

// The chosen file; unlike most events it carries no Sender.
using TSelectMRUFileEvent = TEvent<void(const String& MRUFileName)>;

class TMRUPopupMenu : public TPopupMenu {
    VCL_CLASS_INFO
public:
    // MRUIsEmptyCaption "No MRU Files was found", EmptyMRUFilesCaption
    // "Empty MRU Files", no list, no current file.
    explicit TMRUPopupMenu(TComponent* AOwner);

    // The linked list, not owned. Writing only stores the reference: the menu
    // asks the list for no removal notice, so it hears of the list's end only
    // through their common owner; a list with another owner must outlive the
    // menu or be unlinked first.
    TMRUFiles* MRUFiles() const { return FMRUFiles; }
    void SetMRUFiles(TMRUFiles* value) { FMRUFiles = value; }
    // Caption of the single item shown when there is nothing to list.
    const String& MRUIsEmptyCaption() const { return FMRUIsEmptyCaption; }
    void SetMRUIsEmptyCaption(const String& value) { FMRUIsEmptyCaption = value; }
    // Caption of the item that empties the list.
    const String& EmptyMRUFilesCaption() const { return FEmptyMRUFilesCaption; }
    void SetEmptyMRUFilesCaption(const String& value) { FEmptyMRUFilesCaption = value; }
    // Whether a separator and the clear item follow the file items.
    bool AllowEmptyMRUFiles() const { return FAllowEmptyMRUFiles; }
    void SetAllowEmptyMRUFiles(bool value) { FAllowEmptyMRUFiles = value; }
    const TSelectMRUFileEvent& OnSelectMRUFile() const { return FOnSelectMRUFile; }
    void SetOnSelectMRUFile(const TSelectMRUFileEvent& value) { FOnSelectMRUFile = value; }

    // The file the owner has open; the next pop-up leaves it out. Items
    // already built do not change.
    void SetCurrentFile(const String& fileName) { FCurrentFile = fileName; }

protected:
    // The rebuild (see the unit comment), then the inherited hook, so an
    // OnPopup handler sees the new items. Registry errors pass out of it and
    // so end the pop-up before the native menu is built; the items made up
    // to the error stay until the next rebuild.
    void DoPopup(TObject* Sender) override;
    // The inherited handling first; then a removal of the linked list
    // clears the link.
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Choosing a file item (Sender): with a list linked and OnSelectMRUFile
    // assigned, reads the entry at the item's Tag and fires the event with
    // it; otherwise does nothing, reading nothing.
    void FileItemClick(TObject* Sender);
    // Choosing the clear item: empties the linked list, if any. Fires no
    // event and keeps the current file.
    void ClearItemClick(TObject* Sender);

private:
    TMRUFiles* FMRUFiles = nullptr;
    String FMRUIsEmptyCaption;
    TSelectMRUFileEvent FOnSelectMRUFile;
    bool FAllowEmptyMRUFiles = false;
    String FEmptyMRUFilesCaption;
    String FCurrentFile;

    TMenuItem* AddItem(const String& caption, intptr_t tag, const TNotifyEvent& onClick);
};
