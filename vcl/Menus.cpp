#include "vcl/Menus.h"

#include <algorithm>
#include <deque>
#include <string>

#include "vcl/core/FormReader.h"
#include "vcl/MenuDraw.h"

// ---------------------------------------------------------------- shortcuts

namespace {

String KeyName(WORD key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return String(1, static_cast<Char>(key));
    if (key >= VK_F1 && key <= VK_F24) return u"F" + IntToStr(key - VK_F1 + 1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return u"Num " + IntToStr(key - VK_NUMPAD0);
    switch (key) {
    case VK_BACK: return u"BkSp";
    case VK_TAB: return u"Tab";
    case VK_RETURN: return u"Enter";
    case VK_ESCAPE: return u"Esc";
    case VK_SPACE: return u"Space";
    case VK_PRIOR: return u"PgUp";
    case VK_NEXT: return u"PgDn";
    case VK_END: return u"End";
    case VK_HOME: return u"Home";
    case VK_LEFT: return u"Left";
    case VK_UP: return u"Up";
    case VK_RIGHT: return u"Right";
    case VK_DOWN: return u"Down";
    case VK_INSERT: return u"Ins";
    case VK_DELETE: return u"Del";
    case VK_MULTIPLY: return u"Num *";
    case VK_ADD: return u"Num +";
    case VK_SUBTRACT: return u"Num -";
    case VK_DECIMAL: return u"Num .";
    case VK_DIVIDE: return u"Num /";
    default: break;
    }
    // Punctuation keys: the character the current layout puts on them.
    UINT ch = MapVirtualKeyW(key, MAPVK_VK_TO_CHAR) & 0xFFFF;
    if (key >= VK_OEM_1 && ch > u' ') return String(1, static_cast<Char>(ch));
    return String();
}

} // namespace

String ShortCutToText(TShortCut shortCut) {
    String name = KeyName(static_cast<WORD>(shortCut & 0xFF));
    if (name.empty()) return String();
    String prefix;
    if (shortCut & scShift) prefix += u"Shift+";
    if (shortCut & scCtrl) prefix += u"Ctrl+";
    if (shortCut & scAlt) prefix += u"Alt+";
    return prefix + name;
}

// ---------------------------------------------------------------- shown menus

namespace {

// A native menu while Popup shows it. Each visible item gets a slot; its
// command id is the slot's position plus one, and every entry carries the
// item pointer as its item data (owner-drawn entries are measured and drawn
// from it, and tests read it back). An item destroyed while the menu is
// shown (by a handler run from inside the menu loop) empties its slot, so
// nothing reaches it any more.
struct NativeMenu {
    HMENU Handle = nullptr;
    std::vector<TMenuItem*> Slots;
    // Each entry's item data and the text its accessibility record points
    // to; deques, so that neither moves while entries are added.
    std::deque<TMenuItemData> Data;
    std::deque<std::wstring> Texts;

    NativeMenu();
    ~NativeMenu();
    NativeMenu(const NativeMenu&) = delete;
    NativeMenu& operator=(const NativeMenu&) = delete;

    void Append(HMENU menu, const TMenuItem& parent, bool ownerDraw);
    TMenuItem* ItemOfCommand(UINT id) const {
        return id >= 1 && id <= Slots.size() ? Slots[id - 1] : nullptr;
    }
};

std::vector<NativeMenu*>& ShownMenus() {
    static std::vector<NativeMenu*> shown;
    return shown;
}

NativeMenu::NativeMenu() {
    Handle = CreatePopupMenu();
    if (!Handle) throw EOutOfResources(u"Cannot create a popup menu");
    ShownMenus().push_back(this);
}

NativeMenu::~NativeMenu() {
    auto& shown = ShownMenus();
    shown.erase(std::remove(shown.begin(), shown.end(), this), shown.end());
    DestroyMenu(Handle); // with every submenu inserted into it
}

void NativeMenu::Append(HMENU menu, const TMenuItem& parent, bool ownerDraw) {
    UINT position = 0;
    for (int i = 0; i < parent.Count(); ++i) {
        TMenuItem* item = parent.Items(i);
        if (!item->Visible()) continue;
        Slots.push_back(item);

        const String shown = item->IsLine() ? String() : NativeMenuItemText(*item);
        Texts.emplace_back(WStr(shown));
        Data.push_back(TMenuItemData{
            MSAAMENUINFO{MSAA_MENU_SIG, static_cast<DWORD>(Texts.back().size()), Texts.back().data()}, item});

        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA;
        mii.wID = static_cast<UINT>(Slots.size());
        mii.dwItemData = reinterpret_cast<ULONG_PTR>(&Data.back());
        mii.fState = (item->Enabled() ? MFS_ENABLED : MFS_GRAYED) | (item->Checked() ? MFS_CHECKED : 0);
        String text;
        if (item->IsLine()) {
            mii.fType = MFT_SEPARATOR;
        } else if (!ownerDraw) {
            mii.fType = MFT_STRING;
            text = shown;
            mii.fMask |= MIIM_STRING;
            mii.dwTypeData = const_cast<wchar_t*>(WStr(text));
        }
        if (ownerDraw) mii.fType |= MFT_OWNERDRAW;

        HMENU sub = nullptr;
        if (item->Count() > 0 && !item->IsLine()) {
            sub = CreatePopupMenu();
            if (!sub) throw EOutOfResources(u"Cannot create a popup menu");
            try {
                Append(sub, *item, ownerDraw);
            } catch (...) {
                DestroyMenu(sub);
                throw;
            }
            mii.fMask |= MIIM_SUBMENU;
            mii.hSubMenu = sub;
        }
        if (!InsertMenuItemW(menu, position, TRUE, &mii)) {
            if (sub) DestroyMenu(sub);
            throw EOutOfResources(u"Cannot add the item " + item->Caption() + u" to a menu");
        }
        ++position;
    }
}

TMenuItem* ShownItem(ULONG_PTR data) { return ShownMenuItem(data); }

void ForgetShownItem(TMenuItem* item) {
    for (NativeMenu* m : ShownMenus()) {
        std::replace(m->Slots.begin(), m->Slots.end(), item, (TMenuItem*)nullptr);
        for (TMenuItemData& d : m->Data)
            if (d.Item == item) d.Item = nullptr;
    }
}

// ---------------------------------------------------------------- the owner window

// A hidden window of its own class owns every tracked popup menu: it gets
// the menu loop's notices and the owner-draw requests.
constexpr wchar_t kMenuWindowClass[] = L"VclPopupMenuWindow";
HWND g_menuWindow = nullptr;
int g_popupMenus = 0; // live TPopupMenu objects; the window goes with the last
// The resolution owner-drawn items of the menu being shown are measured and
// drawn at: that of the control it pops up for.
int g_menuPPI = kDefaultPixelsPerInch;

// WM_MENUCHAR for owner-drawn items, which the system cannot match by text:
// execute the first enabled item whose access key is the typed character.
LRESULT MenuChar(WPARAM wParam, LPARAM lParam) {
    HMENU menu = msg::MenuCharMenu(lParam);
    wchar_t typed[2] = {static_cast<wchar_t>(msg::MenuCharCode(wParam)), 0};
    CharUpperW(typed);
    int count = GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_DATA | MIIM_STATE | MIIM_FTYPE;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(pos), TRUE, &mii)) continue;
        if (!(mii.fType & MFT_OWNERDRAW) || (mii.fState & MFS_GRAYED)) continue;
        TMenuItem* item = ShownItem(mii.dwItemData);
        if (item && MenuItemAccelChar(*item) == static_cast<Char>(typed[0]))
            return msg::PackMenuCharResult(pos, MNC_EXECUTE);
    }
    return msg::PackMenuCharResult(0, MNC_IGNORE);
}

// The owner window's own messages; false for those that take the default.
bool MenuWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case WM_ENTERMENULOOP:
        // Whatever the active control was doing with the mouse or the
        // keyboard (a drag, a drop-down) ends while the menu is shown.
        if (Screen)
            if (TCustomForm* form = Screen->ActiveForm()) form->SendCancelMode(nullptr);
        result = 0;
        return true;
    case WM_MEASUREITEM: {
        auto* mis = msg::MeasureItem(lParam);
        if (mis->CtlType != ODT_MENU) return false;
        if (TMenuItem* item = ShownItem(mis->itemData))
            MeasureMenuItem(*item, g_menuPPI, mis->itemWidth, mis->itemHeight);
        else
            mis->itemWidth = mis->itemHeight = 0;
        result = TRUE;
        return true;
    }
    case WM_DRAWITEM: {
        auto* dis = msg::DrawItem(lParam);
        if (dis->CtlType != ODT_MENU) return false;
        if (TMenuItem* item = ShownItem(dis->itemData))
            DrawMenuItem(*item, g_menuPPI, dis->hDC, dis->rcItem, dis->itemState);
        result = TRUE;
        return true;
    }
    case WM_MENUCHAR:
        result = MenuChar(wParam, lParam);
        return true;
    default:
        return false;
    }
}

// Runs its messages the way every window of the library does, so nothing
// unwinds into the system's menu loop and an error reaches the error box;
// a message whose handling failed counts as handled, with result 0.
LRESULT CALLBACK MenuWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    bool handled = true;
    GuardWindowMessage([&] { handled = MenuWindowMessage(message, wParam, lParam, result); });
    return handled ? result : DefWindowProcW(wnd, message, wParam, lParam);
}

HWND MenuWindow() {
    if (g_menuWindow) return g_menuWindow;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    if (!GetClassInfoW(instance, kMenuWindowClass, &wc)) {
        wc.lpfnWndProc = MenuWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kMenuWindowClass;
        if (!RegisterClassW(&wc)) throw EOutOfResources(u"Cannot register the menu window class");
    }
    g_menuWindow = CreateWindowExW(WS_EX_TOOLWINDOW, kMenuWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   instance, nullptr);
    if (!g_menuWindow) throw EOutOfResources(u"Cannot create the menu window");
    return g_menuWindow;
}

} // namespace

// ---------------------------------------------------------------- TMenuItem

// Only data of an entry of a menu shown now is read.
TMenuItem* ShownMenuItem(ULONG_PTR itemData) {
    const auto* data = reinterpret_cast<const TMenuItemData*>(itemData);
    if (!data) return nullptr;
    for (NativeMenu* m : ShownMenus())
        for (const TMenuItemData& d : m->Data)
            if (&d == data) return d.Item;
    return nullptr;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    Destroying();
    ForgetShownItem(this);
    while (!FItems.empty()) delete FItems.back(); // each leaves FItems on its way
    if (FParent) FParent->Remove(this);
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count()) throw EMenuError(u"Menu index out of range");
    return FItems[static_cast<size_t>(index)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) throw EMenuError(u"No menu item to insert");
    if (item->FParent) throw EMenuError(u"Menu inserted twice");
    if (item->FMenu) throw EMenuError(u"The root of a menu cannot be inserted into another item");
    for (const TMenuItem* p = this; p; p = p->FParent)
        if (p == item) throw EMenuError(u"A menu item cannot be inserted into itself");
    if (index < 0 || index > Count()) throw EMenuError(u"Menu index out of range");
    FItems.insert(FItems.begin() + index, item);
    item->FParent = this;
}

void TMenuItem::Delete(int index) {
    TMenuItem* item = Items(index);
    FItems.erase(FItems.begin() + index);
    item->FParent = nullptr;
}

void TMenuItem::Remove(TMenuItem* item) {
    int index = IndexOf(item);
    if (index < 0) throw EMenuError(u"Menu item is not a child of this item");
    Delete(index);
}

void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* root = this;
    while (root->FParent) root = root->FParent;
    return root->FMenu;
}

void TMenuItem::Click() {
    if (FEnabled && FOnClick) FOnClick(this);
}

// ---------------------------------------------------------------- TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() {
    Destroying();
    FItems->FMenu = nullptr;
    delete FItems; // destroys the items still in the tree, last first
    FItems = nullptr;
    SetImages(nullptr);
}

void TMenu::SetImages(TComponent* value) {
    if (value == FImages) return;
    if (FImages) RemoveFreeNotification(FImages);
    FImages = value;
    // The image list may live on another form; ask to hear of its end.
    if (FImages) FreeNotification(FImages);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FImages) FImages = nullptr;
}

// ---------------------------------------------------------------- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) { ++g_popupMenus; }

TPopupMenu::~TPopupMenu() {
    Destroying();
    const bool shown = Showing();
    if (shown) {
        // Destroyed by a handler while the menu is shown: close it; the
        // running Popup sees its guard cleared and returns without touching us.
        EndMenu();
    }
    SetPopupComponent(nullptr);
    if (--g_popupMenus == 0 && g_menuWindow && !shown) {
        DestroyWindow(g_menuWindow);
        g_menuWindow = nullptr;
    }
}

void TPopupMenu::SetPopupComponent(TComponent* value) {
    if (value == FPopupComponent) return;
    if (FPopupComponent) RemoveFreeNotification(FPopupComponent);
    FPopupComponent = value;
    if (FPopupComponent) FreeNotification(FPopupComponent);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

// The control the menu pops up for, else the active form, else the system.
int TPopupMenu::PopupPPI() const {
    if (auto* control = dynamic_cast<TControl*>(FPopupComponent)) return control->CurrentPPI();
    if (Screen)
        if (TCustomForm* form = Screen->ActiveForm()) return form->CurrentPPI();
    return SystemPixelsPerInch();
}

void TPopupMenu::DoPopup(TObject* Sender) {
    if (FOnPopup) FOnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
    // Asked again from inside its own menu loop: the system shows one menu
    // at a time, and a rebuild now would pull the items from under it.
    if (Showing()) return;
    FPopupPoint = POINT{X, Y};
    // OnPopup, and every handler the menu loop runs, may free the menu.
    TComponentGuard alive(this);
    DoPopup(this);
    if (!alive) return;

    HWND owner = MenuWindow();
    TMenuItem* chosen = nullptr;
    {
        NativeMenu native;
        native.Append(native.Handle, *Items(), OwnerDraw());

        UINT flags = TPM_RIGHTBUTTON | TPM_RETURNCMD;
        switch (FAlignment) {
        case TPopupAlignment::paLeft: flags |= TPM_LEFTALIGN; break;
        case TPopupAlignment::paRight: flags |= TPM_RIGHTALIGN; break;
        case TPopupAlignment::paCenter: flags |= TPM_CENTERALIGN; break;
        }

        FHandle = native.Handle;
        g_menuPPI = PopupPPI();
        UINT command = static_cast<UINT>(TrackPopupMenu(native.Handle, flags, X, Y, 0, owner, nullptr));
        if (!alive) {
            // The native menu still goes with `native`. The last menu's owner
            // window, which its destructor had to leave to the running loop,
            // goes now.
            if (g_popupMenus == 0 && g_menuWindow) {
                DestroyWindow(g_menuWindow);
                g_menuWindow = nullptr;
            }
            return;
        }
        FHandle = nullptr;
        chosen = native.ItemOfCommand(command);
    }
    // The native menu is gone: the handler may show another, or destroy us.
    if (chosen) chosen->Click();
}

// ---------------------------------------------------------------- published

const TClassInfo TMenuItem::StaticClass{
    u"TMenuItem",
    &TComponent::StaticClass,
    {
        {u"Caption", Prop<&TMenuItem::SetCaption>},
        {u"Checked", Prop<&TMenuItem::SetChecked>},
        {u"Enabled", Prop<&TMenuItem::SetEnabled>},
        {u"ImageIndex", Prop<&TMenuItem::SetImageIndex>},
        {u"ShortCut", Prop<&TMenuItem::SetShortCut>},
        {u"ShowAccelChar", Prop<&TMenuItem::SetShowAccelChar>},
        {u"Visible", Prop<&TMenuItem::SetVisible>},
        {u"OnClick", Prop<&TMenuItem::SetOnClick>},
    },
    VclFactory<TMenuItem>};

const TClassInfo TMenu::StaticClass{
    u"TMenu",
    &TComponent::StaticClass,
    {
        // Any component for now; the image list class will narrow it.
        {u"Images", Prop<&TMenu::SetImages>},
        {u"OwnerDraw", Prop<&TMenu::SetOwnerDraw>},
    }};

const TClassInfo TPopupMenu::StaticClass{
    u"TPopupMenu",
    &TMenu::StaticClass,
    {
        {u"AutoPopup", Prop<&TPopupMenu::SetAutoPopup>},
        {u"Alignment", Prop<&TPopupMenu::SetAlignment>},
        {u"OnPopup", Prop<&TPopupMenu::SetOnPopup>},
    },
    VclFactory<TPopupMenu>};
