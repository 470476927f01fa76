// The toolbar over the common controls' toolbar class, and its buttons.
//
// A TToolButton has no window of its own: it is one button of the native
// toolbar of the TToolBar that is its parent. The toolbar keeps its buttons
// in the order they joined it and lays them out left to right; Left and Top
// stored for a button are accepted and replaced by the layout (the button's
// bounds always report where the toolbar put it, in the toolbar's client
// coordinates).
//
// Clicks. The native toolbar reports a click on a button as WM_COMMAND with
// the button's command id, and a press on the arrow of a drop-down button
// as the notification TBN_DROPDOWN; both go to the toolbar's parent, which
// reflects them back to the toolbar (CN_COMMAND, CN_NOTIFY). A click runs
// the button's Click: OnClick when assigned, otherwise its action's Execute.
// The arrow of a tbsDropDown button (the toolbar draws it apart, with
// TBSTYLE_EX_DRAWDDARROWS) shows the button's DropdownMenu with its top
// left corner at the bottom left of the button; a click on a button of
// another style that has a DropdownMenu shows the menu the same way.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <vector>

#include "vcl/ActnList.h"
#include "vcl/Controls.h"
#include "vcl/ImgList.h"
#include "vcl/Menus.h"

class TToolBar;

enum class TToolButtonStyle { tbsButton, tbsDropDown, tbsSeparator, tbsDivider };

template <>
struct TEnumNames<TToolButtonStyle> {
    static constexpr TIdentValue<TToolButtonStyle> Values[] = {{u"tbsButton", TToolButtonStyle::tbsButton},
                                                               {u"tbsDropDown", TToolButtonStyle::tbsDropDown},
                                                               {u"tbsSeparator", TToolButtonStyle::tbsSeparator},
                                                               {u"tbsDivider", TToolButtonStyle::tbsDivider}};
};

// Sides of the toolbar that show an etched line.
enum TEdgeBorder : uint32_t { ebLeft = 1, ebTop = 2, ebRight = 4, ebBottom = 8 };
using TEdgeBorders = uint32_t;

class TToolButton : public TControl, public IActionClient {
    VCL_CLASS_INFO
public:
    // A 23 by 22 tbsButton without caption, image (-1), action or menu.
    explicit TToolButton(TComponent* AOwner);
    ~TToolButton() override;

    // A TToolBar parent takes the button as its last one.
    void SetParent(TWinControl* parent) override;
    TToolBar* ToolBar() const;
    // Position among the toolbar's buttons, -1 outside a toolbar.
    int Index() const;

    // With an action, the caption, hint, image index, enabled and visible
    // state follow the action's (now and after each of its changes), and a
    // click executes it. Not owned; cleared when the action goes away.
    TBasicAction* Action() const { return FAction; }
    void SetAction(TBasicAction* value);
    // Not owned; cleared when the menu goes away.
    TPopupMenu* DropdownMenu() const { return FDropdownMenu; }
    void SetDropdownMenu(TPopupMenu* value);
    TToolButtonStyle Style() const { return FStyle; }
    void SetStyle(TToolButtonStyle value);
    // Shown only when the toolbar's ShowCaptions is set.
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& value);
    // Into the toolbar's Images; -1 for none.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int value);
    void SetEnabled(bool value) override;
    void SetVisible(bool value) override;

    // Shows DropdownMenu below the button (see the unit comment); false
    // when there is no menu or the toolbar has no window. Errors of the
    // menu (its pop-up hook, the chosen item's handler) pass to the caller.
    bool CheckMenuDropdown();
    // What a click on the button does.
    void Click() override;

    // The native toolbar's command id of this button.
    int CommandId() const { return FCommandId; }

protected:
    void ActionChanged(TBasicAction* action) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TBasicAction* FAction = nullptr;
    TPopupMenu* FDropdownMenu = nullptr;
    TToolButtonStyle FStyle = TToolButtonStyle::tbsButton;
    String FCaption;
    int FImageIndex = -1;
    int FCommandId = 0;

    void Changed();
    friend class TToolBar;
};

class TToolBar : public TWinControl {
    VCL_CLASS_INFO
public:
    // Aligned alTop, 150 by 29, a line at the top (EdgeBorders [ebTop]),
    // buttons 23 by 22 with images only, not flat, no AutoSize.
    explicit TToolBar(TComponent* AOwner);
    ~TToolBar() override;

    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TToolButton* Buttons(int index) const;

    // The bar's height follows its buttons: the bottom of the lowest
    // button plus the edges.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TEdgeBorders EdgeBorders() const { return FEdgeBorders; }
    void SetEdgeBorders(TEdgeBorders value);
    // Not owned; cleared when the image list goes away. The toolbar shows
    // the list's images as they change.
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    // Buttons show their captions below the image (true) or the image only.
    // Either way TB_GETBUTTONTEXT answers a button's caption, which the
    // system's toolbar proxy names it by.
    bool ShowCaptions() const { return FShowCaptions; }
    void SetShowCaptions(bool value);
    // Flat buttons show their frame only under the mouse.
    bool Flat() const { return FFlat; }
    void SetFlat(bool value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int value);

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateHandleDone() override;
    void WndProc(TMessage& message) override;
    void CNCommand(TMessage& m) override;
    void CNNotify(TMessage& m) override;
    // The native toolbar tracks presses itself (and a drop-down menu may
    // run inside the press): no capture or click of the control's own.
    void WMLButtonDown(TMessage& m) override;
    void WMLButtonDblClk(TMessage& m) override;
    void WMLButtonUp(TMessage& m) override;
    // Keyboard: with the bar focused one button is current (a focus
    // rectangle shows it). Left and Right move among the enabled buttons;
    // Enter or Space click it; Alt+Down or F4 show its drop-down menu.
    void KeyDown(WORD& Key, TShiftState Shift) override;
    // The key-ups and characters of those keys stop at the bar: the native
    // bar acts on some of them by itself.
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void WMGetDlgCode(TMessage& m) override;
    void WMSetFocus(TMessage& m) override;
    void WMKillFocus(TMessage& m) override;
    void WMPaint(TMessage& m) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The buttons' size scales (the image list takes the resolution from
    // the form that owns it); the native bar is made again at the new size.
    void ChangeScale(int M, int D) override;

private:
    std::vector<TToolButton*> FButtons;
    int FNextCommandId = 1;
    bool FAutoSize = false;
    TEdgeBorders FEdgeBorders = ebTop;
    TCustomImageList* FImages = nullptr;
    TChangeLink FImageChangeLink;
    bool FShowCaptions = false;
    bool FFlat = false;
    int FButtonWidth = 23;
    int FButtonHeight = 22;
    SIZE FNativeImageSize{0, 0};
    // The button the keyboard works on while the bar has the focus.
    int FFocusIndex = 0;
    bool CanFocusButton(int index) const;
    // Makes the button at `index` the keyboard's (tells assistive tools).
    void FocusButton(int index);

    void InsertButton(TToolButton* button);
    void RemoveButton(TToolButton* button);
    TToolButton* ButtonOfCommand(int id) const;
    TBBUTTON NativeButton(const TToolButton& button) const;
    void AddNativeButtons();
    void ButtonChanged(TToolButton* button);
    void ImageListChanged();
    // Reads the buttons' places back and applies AutoSize.
    void UpdateLayout();
    void PaintEdges();
    void TBGetButtonText(TMessage& m);
    friend class TToolButton;
};

// A program that includes this header links this unit, whose class tables
// register TToolBar and TToolButton for form resources (a static library member
// that nothing calls would otherwise be left out, and the reader would not
// find the classes).
struct TComCtrlsUnit {
    TComCtrlsUnit();
};
static const TComCtrlsUnit vclComCtrlsUnit;
