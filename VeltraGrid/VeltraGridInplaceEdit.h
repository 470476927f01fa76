// The cell editor of TVeltraGrid: the platform's in-place editor with a
// button along one side whose look and reaction follow the cell's edit style,
// asked of the grid at every load:
//   esSimple    no button;
//   esEllipsis  a raised button with three dots: releasing a press on it, or
//               double-clicking the text, fires the grid's OnEditButtonClick;
//   esPickList  a combo-box arrow that drops down the cell's pick list.
// It also applies the read-only answer of the grid's edit-style event, and
// fires the grid's OnChangeInplaceEditor, with itself as Sender, whenever
// its text is replaced as a whole (typing is committed by the grid without it).
#pragma once

#include <windows.h>

#include "vcl/Grids.h"
#include "vcl/ListBox.h"

class TVeltraGrid;
class TVeltraGridPopupListbox;

class TVeltraGridInplaceEdit : public TInplaceEdit {
    VCL_CLASS_INFO
public:
    explicit TVeltraGridInplaceEdit(TComponent* AOwner);

    TEditStyle EditStyle() const { return FEditStyle; }
    bool PickListVisible() const { return FPickListVisible; }
    bool ButtonPressed() const { return FButtonPressed; }
    int ButtonWidth() const { return FButtonWidth; }
    // The pick list window; null until the first pick-list cell is loaded.
    TVeltraGridPopupListbox* PickList() const { return FPickList; }

    // The button as assistive tools see and press it: a click on the
    // ellipsis fires OnEditButtonClick, one on the arrow drops the list down
    // or closes it (without taking a pick), as the mouse would.
    TEditStyle ButtonStyle() const override { return FEditStyle; }
    RECT ButtonRect() const override { return GetButtonRect(); }
    bool ButtonDown() const override { return FButtonPressed || FPickListVisible; }
    void ButtonClick() override;

protected:
    // Key routing to the pick list: WM_KEYUP, WM_CHAR and WM_SYSKEYUP only,
    // while the style is esPickList.
    void WndProc(TMessage& m) override;
    // The button, then the native text with the button clipped out.
    void PaintWindow(HDC dc) override;
    // The text's formatting rectangle leaves room for the button.
    void BoundsChanged() override;
    // Asks the grid for the cell's edit style and read-only flag, applies
    // them, then loads the cell — in that order even when the grid's handler
    // raises; the exception then goes on to the caller.
    void UpdateContents() override;
    // Fires the grid's OnChangeInplaceEditor after the inherited change.
    void Change() override;
    // The button takes the scroll bar's width at the new resolution.
    void ChangeScale(int M, int D) override;
    void DblClick() override;
    // The inherited key-down first; a Return still there opens the pick list.
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

    void WMKillFocus(TMessage& m) override;
    void WMPaint(TMessage& m) override;
    void WMCancelMode(TMessage& m) override;
    void WMSetCursor(TMessage& m) override;
    void WMLButtonDblClk(TMessage& m) override;
    void CMCancelMode(TMessage& m) override;

private:
    int FButtonWidth = 0;
    TVeltraGridPopupListbox* FPickList = nullptr;
    TCustomListBox* FActiveList = nullptr;
    TEditStyle FEditStyle = esEllipsis;
    bool FPickListVisible = false;
    bool FButtonTracking = false;
    bool FButtonPressed = false;

    TVeltraGrid* Grid() const;
    RECT GetButtonRect() const;
    bool IsOverButton(POINT P) const;
    void UpdateButtonPressed(int X, int Y);
    void EndButtonTracking();
    void ApplyEditStyle(TEditStyle Value);
    // Empties the pick list and has the grid fill it for the current cell.
    void PreparePickList();
    void OpenPickList();
    void ClosePickList(bool Accept);
    void HandlePickListKeys(WORD& Key, TShiftState Shift);
    void PickListMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // While tracking a press that began on the button over a dropped list:
    // a pointer inside the list hands the press over to the list. True when
    // it did.
    bool HandOverToPickList(int X, int Y);

    friend class TVeltraGridPopupListbox;
};
