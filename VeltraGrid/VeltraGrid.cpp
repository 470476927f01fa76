/*
 * Publishes the grid's drop-down and button properties to the form reader, supplies its own cell
 * editor and turns that editor's requests into events. Handlers answer through the arguments they
 * are given, so nothing about a cell's style is stored here.
 */
#include "VeltraGrid/VeltraGrid.h"

#include "vcl/core/FormReader.h"

const TClassInfo TVeltraGrid::StaticClass{
    u"TVeltraGrid",
    &TFormatedStringGrid::StaticClass,
    {
        {u"DropDownCount", Prop<&TVeltraGrid::SetDropDownCount>},
        {u"OnEditButtonClick", Prop<&TVeltraGrid::SetOnEditButtonClick>},
        {u"OnGetDropDownList", Prop<&TVeltraGrid::SetOnGetDropDownList>},
        {u"OnGetEditStyle", Prop<&TVeltraGrid::SetOnGetEditStyle>},
        {u"OnCloseUp", Prop<&TVeltraGrid::SetOnCloseUp>},
        {u"OnChangeInplaceEditor", Prop<&TVeltraGrid::SetOnChangeInplaceEditor>},
    },
    VclFactory<TVeltraGrid>};

TVeltraGrid::TVeltraGrid(TComponent* AOwner) : TFormatedStringGrid(AOwner) {}

TVeltraGrid::~TVeltraGrid() = default;

TInplaceEdit* TVeltraGrid::CreateEditor() { return new TVeltraGridInplaceEdit(this); }

void TVeltraGrid::DoEditButtonClick() {
    if (FOnEditButtonClick) FOnEditButtonClick(this);
}

void TVeltraGrid::DoGetDropDownList(int ACol, int ARow, TStrings* Value) {
    if (FOnGetDropDownList) FOnGetDropDownList(this, ACol, ARow, Value);
}

void TVeltraGrid::DoGetEditStyle(int ACol, int ARow, TEditStyle& Value, bool& ReadOnly) {
    // With no handler both arguments keep the caller's values; the editor passes esSimple and
    // false, giving a plain, editable cell.
    if (FOnGetEditStyle) FOnGetEditStyle(this, ACol, ARow, Value, ReadOnly);
}

void TVeltraGrid::DoCloseUp() {
    if (FOnCloseUp) FOnCloseUp(this);
}
