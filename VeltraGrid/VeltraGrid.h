// The grid component that forms place: format kinds per cell (inherited),
// and per cell an edit style — plain text, text with an ellipsis button, or
// text with a drop-down pick list — which its own in-place editor asks for
// at every load and draws and operates. The grid keeps no per-cell style:
// it answers the editor through four overridable hooks that fire its events.
#pragma once

#include "VeltraGrid/FormatedStringGrid.h"
#include "VeltraGrid/VeltraGridInplaceEdit.h"
#include "VeltraGrid/VeltraGridPopupListbox.h"

using TGetEditStyleEvent = TEvent<void(TObject* Sender, int ACol, int ARow, TEditStyle& Value, bool& ReadOnly)>;
using TGetDropDownListEvent = TEvent<void(TObject* Sender, int ACol, int ARow, TStrings* Value)>;

class TVeltraGrid : public TFormatedStringGrid {
    VCL_CLASS_INFO
public:
    explicit TVeltraGrid(TComponent* AOwner);
    ~TVeltraGrid() override;

    // How many rows the pick list shows at most; any value is kept.
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int Value) { FDropDownCount = Value; }
    const TNotifyEvent& OnEditButtonClick() const { return FOnEditButtonClick; }
    void SetOnEditButtonClick(TNotifyEvent Value) { FOnEditButtonClick = std::move(Value); }
    const TGetDropDownListEvent& OnGetDropDownList() const { return FOnGetDropDownList; }
    void SetOnGetDropDownList(TGetDropDownListEvent Value) { FOnGetDropDownList = std::move(Value); }
    const TGetEditStyleEvent& OnGetEditStyle() const { return FOnGetEditStyle; }
    void SetOnGetEditStyle(TGetEditStyleEvent Value) { FOnGetEditStyle = std::move(Value); }
    const TNotifyEvent& OnCloseUp() const { return FOnCloseUp; }
    void SetOnCloseUp(TNotifyEvent Value) { FOnCloseUp = std::move(Value); }
    // Fired by the editor itself, with the editor as Sender.
    const TNotifyEvent& OnChangeInplaceEditor() const { return FOnChangeInplaceEditor; }
    void SetOnChangeInplaceEditor(TNotifyEvent Value) { FOnChangeInplaceEditor = std::move(Value); }

protected:
    // A TVeltraGridInplaceEdit owned by the grid.
    TInplaceEdit* CreateEditor() override;

    // Hooks the editor calls; each fires its event, with the grid as Sender,
    // when assigned. A subclass may override them to react without a handler.
    virtual void DoEditButtonClick();
    virtual void DoGetDropDownList(int ACol, int ARow, TStrings* Value);
    virtual void DoGetEditStyle(int ACol, int ARow, TEditStyle& Value, bool& ReadOnly);
    virtual void DoCloseUp();

private:
    TGetDropDownListEvent FOnGetDropDownList;
    TNotifyEvent FOnEditButtonClick;
    TGetEditStyleEvent FOnGetEditStyle;
    int FDropDownCount = 10;
    TNotifyEvent FOnCloseUp;
    TNotifyEvent FOnChangeInplaceEditor;

    friend class TVeltraGridInplaceEdit;
};

// Form resources create the unit's grids by class name, through the tables
// that register themselves during static initialisation; a program whose
// code never calls into the unit (a form that only holds a TVeltraGrid)
// would not link those tables from the static library at all. This
// reference, kept in every unit that includes the header, links them in;
// it costs no code at start-up.
[[gnu::used]] static const TClassInfo* const vclVeltraGridClasses[] = {&TVeltraGrid::StaticClass,
                                                                       &TFormatedStringGrid::StaticClass};
