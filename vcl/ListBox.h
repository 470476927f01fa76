// The list box around the native LISTBOX class.
#pragma once

#include <windows.h>

#include "vcl/Controls.h"

class TCustomListBox;

// The items of a list box: in the window while it exists (texts in the
// native list, objects as its item data), in a stored list before it is
// made and while it is made again.
class TListBoxStrings : public TStrings {
    VCL_CLASS_INFO
public:
    explicit TListBoxStrings(TCustomListBox& listBox) : FListBox(listBox) {}

    int Count() const override;
    String Get(int index) const override;
    void Put(int index, const String& s) override;
    TObject* Objects(int index) const override;
    void SetObjects(int index, TObject* object) override;
    void Insert(int index, const String& s) override;
    void InsertObject(int index, const String& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;

protected:
    // No redrawing while an update is open.
    void SetUpdateState(bool updating) override;

private:
    TCustomListBox& FListBox;
    HWND Window() const;
};

class TCustomListBox : public TWinControl {
    VCL_CLASS_INFO
public:
    explicit TCustomListBox(TComponent* AOwner);
    ~TCustomListBox() override;

    TStrings& Items() { return FItems; }
    void SetItems(const TStrings& v) { FItems.Assign(v); }
    // -1: nothing selected.
    int ItemIndex() const;
    void SetItemIndex(int v);
    // The stored value until the window exists, then the height the native
    // list uses for its rows (from its font). Setting it only stores it:
    // the list draws its items itself, in rows of its font's height.
    int ItemHeight() const;
    void SetItemHeight(int v) { FItemHeight = v; }
    // Only whole rows shown (the native list sizes itself to them).
    bool IntegralHeight() const { return FIntegralHeight; }
    void SetIntegralHeight(bool v);
    // A canvas on the list's window, with the list's font, for measuring.
    TCanvas& Canvas();

protected:
    void CreateParams(TCreateParams& params) override;
    // Makes the window and moves the stored items into it.
    void CreateWnd() override;
    // Moves the items back into the stored list first.
    void DestroyWnd() override;
    void FontChanged() override;

private:
    TListBoxStrings FItems{*this};
    TStringList FStored;
    int FItemIndex = -1;
    int FItemHeight = 16;
    bool FIntegralHeight = false;
    TCanvas FCanvas;
    HDC FCanvasDC = nullptr;
    void ReleaseCanvas();
    friend class TListBoxStrings;
};

class TListBox : public TCustomListBox {
    VCL_CLASS_INFO
public:
    explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};
