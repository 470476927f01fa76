/*
 * Keeps a list box's strings, objects and selection in one of two places: the native LISTBOX
 * window while it exists, and FStored with FItemIndex while it doesn't. Each strings method asks
 * Window() first and takes the matching branch, so callers use the same calls in either state.
 * CreateWnd moves the stored items into the new window and empties the store; DestroyWnd copies
 * them back before the window goes. The canvas borrows a device context of the window, which has
 * to be released while that window still exists.
 */
#include "vcl/ListBox.h"

#include "vcl/core/FormReader.h"

// The inherited entry fills the list: Clear and Add are the list box's.
const TClassInfo TListBoxStrings::StaticClass{u"TListBoxStrings", &TStrings::StaticClass};

// Items has no setter: the lambda hands out the existing strings object, which is then filled in
// place.
const TClassInfo TCustomListBox::StaticClass{
    u"TCustomListBox",
    &TWinControl::StaticClass,
    {
        {u"Items", nullptr, [](TPersistent& o) -> TPersistent* { return &static_cast<TCustomListBox&>(o).Items(); }},
        {u"ItemHeight", Prop<&TCustomListBox::SetItemHeight>},
        {u"IntegralHeight", Prop<&TCustomListBox::SetIntegralHeight>},
    }};

const TClassInfo TListBox::StaticClass{u"TListBox", &TCustomListBox::StaticClass, {}, VclFactory<TListBox>};

// ---------------------------------------------------------------- TListBoxStrings

HWND TListBoxStrings::Window() const { return FListBox.FHandle; }

int TListBoxStrings::Count() const {
    if (HWND w = Window()) return static_cast<int>(SendMessageW(w, LB_GETCOUNT, 0, 0));
    return FListBox.FStored.Count();
}

// LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence the extra character:
// for "abc" the buffer has 4, the call returns 3 and the string is cut to 3. A negative result
// gives an empty string.
String TListBoxStrings::Get(int index) const {
    HWND w = Window();
    if (!w) return FListBox.FStored.Get(index);
    if (index < 0 || index >= Count()) Error(index);
    const LRESULT len = SendMessageW(w, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (len <= 0) return String();
    String s(static_cast<size_t>(len) + 1, u'\0');
    const LRESULT got = SendMessageW(w, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return s;
}

TObject* TListBoxStrings::Objects(int index) const {
    HWND w = Window();
    if (!w) return FListBox.FStored.Objects(index);
    // The range is checked first because LB_GETITEMDATA reports failure as -1, which would
    // otherwise come back as a pointer.
    if (index < 0 || index >= Count()) Error(index);
    return reinterpret_cast<TObject*>(SendMessageW(w, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

void TListBoxStrings::SetObjects(int index, TObject* object) {
    HWND w = Window();
    if (!w) {
        FListBox.FStored.SetObjects(index, object);
        return;
    }
    if (index < 0 || index >= Count()) Error(index);
    SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(object));
}

// The native list has no way to change a text: the item is made again, with
// its object and its selection.
void TListBoxStrings::Put(int index, const String& s) {
    HWND w = Window();
    if (!w) {
        FListBox.FStored.Put(index, s);
        return;
    }
    // Object and selection are read before Delete, which discards both.
    TObject* object = Objects(index);
    const bool selected = FListBox.ItemIndex() == index;
    Delete(index);
    InsertObject(index, s, object);
    if (selected) FListBox.SetItemIndex(index);
}

void TListBoxStrings::Insert(int index, const String& s) { InsertObject(index, s, nullptr); }

// An index equal to the count appends: with 3 items, 3 adds at the end and 4 is an error.
void TListBoxStrings::InsertObject(int index, const String& s, TObject* object) {
    HWND w = Window();
    if (!w) {
        FListBox.FStored.InsertObject(index, s, object);
        return;
    }
    const int count = Count();
    if (index < 0 || index > count) Error(index);
    const LRESULT at = index == count
                           ? SendMessageW(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WStr(s)))
                           : SendMessageW(w, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(WStr(s)));
    // LB_ERR and LB_ERRSPACE are both negative.
    if (at < 0) throw EOutOfResources(u"Not enough memory for the list box's items");
    SendMessageW(w, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(object));
}

void TListBoxStrings::Delete(int index) {
    HWND w = Window();
    if (!w) {
        FListBox.FStored.Delete(index);
        // With three items and the last selected (2), deleting one leaves a count of 2, so the
        // index no longer names an item and becomes -1.
        if (FListBox.FItemIndex >= FListBox.FStored.Count()) FListBox.FItemIndex = -1;
        return;
    }
    if (index < 0 || index >= Count()) Error(index);
    SendMessageW(w, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void TListBoxStrings::Clear() {
    if (HWND w = Window()) {
        SendMessageW(w, LB_RESETCONTENT, 0, 0);
        return;
    }
    FListBox.FStored.Clear();
    FListBox.FItemIndex = -1;
}

void TListBoxStrings::SetUpdateState(bool updating) {
    HWND w = Window();
    if (!w) return;
    // Changes made while redraw is off are not painted, so turning it on again has to invalidate
    // the whole window.
    SendMessageW(w, WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    if (!updating) InvalidateRect(w, nullptr, TRUE);
}

// ---------------------------------------------------------------- TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = clWindow;
}

TCustomListBox::~TCustomListBox() {
    Destroying();
    ReleaseCanvas();
}

void TCustomListBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, L"LISTBOX");
    params.Style |= WS_VSCROLL | LBS_NOTIFY;
    // Without this style the system trims the control's height to show whole items only.
    if (!FIntegralHeight) params.Style |= LBS_NOINTEGRALHEIGHT;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() {
    TWinControl::CreateWnd();
    const int count = FStored.Count();
    for (int i = 0; i < count; ++i) {
        const LRESULT at = SendMessageW(FHandle, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WStr(FStored.Get(i))));
        if (at >= 0)
            SendMessageW(FHandle, LB_SETITEMDATA, static_cast<WPARAM>(at),
                         reinterpret_cast<LPARAM>(FStored.Objects(i)));
    }
    // From here the window holds the items; a copy kept here would go stale.
    FStored.Clear();
    // The selection comes last, since the index must name an item already in the window.
    if (FItemIndex >= 0) SendMessageW(FHandle, LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

void TCustomListBox::DestroyWnd() {
    if (FHandle) {
        FStored.Clear();
        // FItems still reads from the window here, so this must run before the inherited call
        // destroys it. With nothing selected, LB_GETCURSEL gives -1, the same value FItemIndex
        // uses for none.
        const int count = FItems.Count();
        for (int i = 0; i < count; ++i) FStored.AddObject(FItems.Get(i), FItems.Objects(i));
        FItemIndex = static_cast<int>(SendMessageW(FHandle, LB_GETCURSEL, 0, 0));
        ReleaseCanvas();
    }
    TWinControl::DestroyWnd();
}

int TCustomListBox::ItemIndex() const {
    if (FHandle) return static_cast<int>(SendMessageW(FHandle, LB_GETCURSEL, 0, 0));
    return FItemIndex;
}

void TCustomListBox::SetItemIndex(int v) {
    if (FHandle) {
        SendMessageW(FHandle, LB_SETCURSEL, static_cast<WPARAM>(v), 0);
        return;
    }
    FItemIndex = v < FStored.Count() ? v : -1;
}

int TCustomListBox::ItemHeight() const {
    if (FHandle) return static_cast<int>(SendMessageW(FHandle, LB_GETITEMHEIGHT, 0, 0));
    return FItemHeight;
}

void TCustomListBox::SetIntegralHeight(bool v) {
    if (v == FIntegralHeight) return;
    FIntegralHeight = v;
    // CreateParams turns the flag into a window style, so it takes a new window to apply it.
    RecreateWnd();
}

// The device context is fetched on first use and kept until ReleaseCanvas; later calls return the
// same canvas.
TCanvas& TCustomListBox::Canvas() {
    if (!FCanvasDC) {
        FCanvasDC = GetDC(Handle());
        FCanvas.SetHandle(FCanvasDC);
        FCanvas.Font().Assign(Font());
    }
    return FCanvas;
}

void TCustomListBox::ReleaseCanvas() {
    if (!FCanvasDC) return;
    // The canvas lets go of the device context before it is released, so it never holds a dead
    // one.
    FCanvas.SetHandle(nullptr);
    ReleaseDC(FHandle, FCanvasDC);
    FCanvasDC = nullptr;
}

void TCustomListBox::FontChanged() {
    TWinControl::FontChanged();
    // Without a device context there is nothing to update: Canvas() copies the font when it next
    // fetches one.
    if (FCanvasDC) FCanvas.Font().Assign(Font());
}
