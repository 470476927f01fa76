// Menus: menu items, the menu that roots a tree of them, and the popup menu
// shown at a screen point.
//
// A TMenuItem is a component (owned by whoever created it, usually a form or
// the menu) and at the same time a node of a menu tree: it may sit in one
// parent item and hold child items. The two relations are independent:
//   - destroying an item takes it out of its parent and destroys the
//     children it still holds (last first);
//   - destroying the owner destroys the item like any owned component, and
//     the item leaves its parent on the way.
// Each TMenu holds one root item, Items(), which belongs to the menu alone
// (no component owns it) and goes with the menu.
//
// The popup menu builds a native menu from the tree each time it is shown
// and destroys it when the user has chosen or cancelled; nothing native
// outlives Popup. Changes to items while a menu is shown show at the next
// pop-up.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <vector>

#include "vcl/core/Classes.h"
#include "vcl/Forms.h"

class TMenu;
class TMenuItem;

// What every entry of a shown native menu carries as its item data. The
// accessibility record comes first, as the system's menu proxy expects of
// item data (signature MSAA_MENU_SIG): it reads the text of owner-drawn
// entries from there, the caption as a native entry would carry it (access
// key marked with "&", the shortcut after a tab).
struct TMenuItemData {
    MSAAMENUINFO Accessible;
    // The item shown; null once it was destroyed while the menu is shown.
    TMenuItem* Item;
};

// The item of a shown menu's entry, from its item data; null when the item
// is gone or the data is not an entry of a menu shown now.
TMenuItem* ShownMenuItem(ULONG_PTR itemData);

// Misuse of the item tree: an index out of range, an item inserted twice or
// into itself, removing an item that is not a child.
class EMenuError : public Exception { using Exception::Exception; };

// The shortcut as menus show it: modifiers in the order Shift, Ctrl, Alt,
// each followed by "+", then the key's name ("Ctrl+O", "Shift+Ctrl+F5",
// "Alt+Enter"). Key names are fixed English words for the named keys and the
// character the keyboard layout gives for the punctuation keys; a shortcut
// whose key has no name (0 included) gives the empty text.
String ShortCutToText(TShortCut shortCut);

class TMenuItem : public TComponent {
    VCL_CLASS_INFO
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    // --- the tree
    int Count() const { return static_cast<int>(FItems.size()); }
    // EMenuError "Menu index out of range" unless 0 <= index < Count().
    TMenuItem* Items(int index) const;
    TMenuItem* Parent() const { return FParent; }
    // Position of a direct child, -1 when it is not one.
    int IndexOf(const TMenuItem* item) const;
    // Position in the parent, -1 without a parent.
    int MenuIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
    // Add appends, Insert places the item at `index` (0..Count()). The item
    // must have no parent yet and be neither this item nor one above it, nor
    // a menu's root.
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Take a child out of this item without destroying it; it keeps its
    // owner and its own children.
    void Delete(int index);
    void Remove(TMenuItem* item);
    // Destroys every child, the last first.
    void Clear();
    // The menu whose tree holds this item (through its root), or null.
    TMenu* GetParentMenu() const;

    // --- what the item shows
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& value) { FCaption = value; }
    // An item captioned "-" is a separator line.
    bool IsLine() const { return FCaption == u"-"; }
    // Hidden items are left out of the native menu.
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    // Disabled items show grey and cannot be chosen.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool value) { FChecked = value; }
    // Shown after the caption as ShortCutToText gives it. Menus shown here
    // are popups, so the shortcut is only displayed, not executed.
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut value) { FShortCut = value; }
    // Index into the menu's Images; -1 for none. Kept for the image list to
    // come; no image is drawn yet.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value) { FImageIndex = value; }
    // True (the default): an "&" in the caption marks the next character as
    // the item's access key and "&&" shows one "&". False: the caption is
    // shown exactly as stored, every "&" included (for captions that are
    // data, such as file names).
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool value) { FShowAccelChar = value; }

    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(const TNotifyEvent& value) { FOnClick = value; }

    // What choosing the item does: fires OnClick with the item as Sender,
    // when the item is enabled.
    virtual void Click();

private:
    TMenuItem* FParent = nullptr;
    std::vector<TMenuItem*> FItems;
    TMenu* FMenu = nullptr; // set on a menu's root item only
    String FCaption;
    bool FVisible = true;
    bool FEnabled = true;
    bool FChecked = false;
    TShortCut FShortCut = 0;
    int FImageIndex = -1;
    bool FShowAccelChar = true;
    TNotifyEvent FOnClick;

    friend class TMenu;
};

class TMenu : public TComponent {
    VCL_CLASS_INFO
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;

    // The root of the item tree; its children are the menu's items.
    TMenuItem* Items() const { return FItems; }

    // The image list for the items' ImageIndex. Held as a plain component
    // reference until the library has an image list class; drawing images
    // is left out until then. Cleared when the component goes away.
    TComponent* Images() const { return FImages; }
    void SetImages(TComponent* value);
    // True: the library measures and draws the items itself (menu font,
    // etched separators, highlight, grey disabled text, the shortcut right
    // aligned). False: the system draws them.
    bool OwnerDraw() const { return FOwnerDraw; }
    void SetOwnerDraw(bool value) { FOwnerDraw = value; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TMenuItem* FItems;
    TComponent* FImages = nullptr;
    bool FOwnerDraw = false;
};

// Where the menu stands relative to the pop-up point: its left edge, its
// right edge or its centre at X.
enum class TPopupAlignment { paLeft, paRight, paCenter };

template <>
struct TEnumNames<TPopupAlignment> {
    static constexpr TIdentValue<TPopupAlignment> Values[] = {{u"paLeft", TPopupAlignment::paLeft},
                                                              {u"paRight", TPopupAlignment::paRight},
                                                              {u"paCenter", TPopupAlignment::paCenter}};
};

class TPopupMenu : public TMenu {
    VCL_CLASS_INFO
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    // Shows the menu at the screen point (X, Y) and returns once the user
    // has chosen an item or cancelled. In order: records the point, runs the
    // pop-up hook DoPopup (which may rebuild Items; an error there ends the
    // pop-up before anything is shown and propagates), builds the native
    // menu from the visible items, tracks it, destroys it, and only then
    // runs the chosen item's Click, whose errors propagate to the caller.
    // While the menu is shown its owner window tells the active form to
    // cancel any mode (CM_CANCELMODE without a sender). A call made while
    // this menu is already shown does nothing.
    virtual void Popup(int X, int Y);

    POINT PopupPoint() const { return FPopupPoint; }
    // The native menu while Popup shows it, null otherwise.
    HMENU Handle() const { return FHandle; }

    // Whether controls show the menu on a right click. Only stored: no
    // control asks for it yet.
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool value) { FAutoPopup = value; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment value) { FAlignment = value; }
    // The component that asked for the pop-up, set by whoever calls Popup
    // for a control; cleared when that component goes away.
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* value);

    const TNotifyEvent& OnPopup() const { return FOnPopup; }
    void SetOnPopup(const TNotifyEvent& value) { FOnPopup = value; }

protected:
    // The pop-up hook, run by Popup after the point is recorded and before
    // the native menu is built. Fires OnPopup (Sender as given) when assigned;
    // overrides that change Items call it last so the handler sees them.
    virtual void DoPopup(TObject* Sender);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    POINT FPopupPoint{0, 0};
    HMENU FHandle = nullptr;
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = TPopupAlignment::paLeft;
    TComponent* FPopupComponent = nullptr;
    int PopupPPI() const;
    TNotifyEvent FOnPopup;
    // The native menu, exactly while Popup shows it.
    bool Showing() const { return FHandle != nullptr; }
};
