// The popup menu of the most-recently-used file list.
//
// Every time it is about to be shown the menu rebuilds its items from the
// linked TMRUFiles list: one item per stored entry except the file its owner
// names as currently open, optionally followed by a separator and an item
// that empties the list; a single "empty" item when there is nothing to list.
// An entry missing from the store shows as "Error!!!", one that cannot be
// read (a value of another type) as a disabled item saying so; neither stops
// the menu, so the user can still empty the list.
// Choosing a file item reads the entry again by the item's Tag (its index in
// the stored list) and reports it through OnSelectMRUFile; an entry missing
// by then reports nothing. The menu opens no file itself.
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

    // The linked list, not owned. The menu asks the list for its removal
    // notice while linked, so a list destroyed first, whatever its owner,
    // unlinks itself.
    TMRUFiles* MRUFiles() const { return FMRUFiles; }
    void SetMRUFiles(TMRUFiles* value);
    // Caption of the disabled item that stands for entry `index` when it
    // cannot be read.
    static String UnreadableEntryCaption(int32_t index);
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
    // OnPopup handler sees the new items. Registry errors other than an
    // unreadable entry (the key refused, the lock not had) pass out of it and
    // so end the pop-up before the native menu is built; the items made up
    // to the error stay until the next rebuild.
    void DoPopup(TObject* Sender) override;
    // The inherited handling first; then a removal of the linked list
    // clears the link.
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Choosing a file item (Sender): with a list linked and OnSelectMRUFile
    // assigned, reads the entry at the item's Tag and fires the event with
    // it, unless the entry is missing; otherwise does nothing, reading
    // nothing.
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
