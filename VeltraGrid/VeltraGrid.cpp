#include "VeltraGrid/VeltraGrid.h"

#include "vcl/FormReader.h"

namespace {

TVeltraGrid& Self(TPersistent& o) { return static_cast<TVeltraGrid&>(o); }

} // namespace

const TClassInfo TVeltraGrid::StaticClass{
    u"TVeltraGrid",
    &TFormatedStringGrid::StaticClass,
    {
        {u"DropDownCount",
         [](TPersistent& o, const TValue& v, TReader& r) { Self(o).SetDropDownCount(r.Int32(v)); }},
        {u"OnEditButtonClick",
         [](TPersistent& o, const TValue& v, TReader& r) {
             Self(o).SetOnEditButtonClick(r.Method<TNotifyEvent>(v));
         }},
        {u"OnGetDropDownList",
         [](TPersistent& o, const TValue& v, TReader& r) {
             Self(o).SetOnGetDropDownList(r.Method<TGetDropDownListEvent>(v));
         }},
        {u"OnGetEditStyle",
         [](TPersistent& o, const TValue& v, TReader& r) {
             Self(o).SetOnGetEditStyle(r.Method<TGetEditStyleEvent>(v));
         }},
        {u"OnCloseUp",
         [](TPersistent& o, const TValue& v, TReader& r) { Self(o).SetOnCloseUp(r.Method<TNotifyEvent>(v)); }},
        {u"OnChangeInplaceEditor",
         [](TPersistent& o, const TValue& v, TReader& r) {
             Self(o).SetOnChangeInplaceEditor(r.Method<TNotifyEvent>(v));
         }},
    },
    VclFactory<TVeltraGrid>};

TVeltraGrid::TVeltraGrid(TComponent* AOwner) : TFormatedStringGrid(AOwner) { FDropDownCount = 10; }

TVeltraGrid::~TVeltraGrid() = default;

void TVeltraGrid::Loaded() { TFormatedStringGrid::Loaded(); }

TInplaceEdit* TVeltraGrid::CreateEditor() { return new TVeltraGridInplaceEdit(this); }

void TVeltraGrid::DoEditButtonClick() {
    if (FOnEditButtonClick) FOnEditButtonClick(this);
}

void TVeltraGrid::DoGetDropDownList(int ACol, int ARow, TStrings* Value) {
    if (FOnGetDropDownList) FOnGetDropDownList(this, ACol, ARow, Value);
}

void TVeltraGrid::DoGetEditStyle(int ACol, int ARow, TEditStyle& Value, bool& ReadOnly) {
    if (FOnGetEditStyle) FOnGetEditStyle(this, ACol, ARow, Value, ReadOnly);
}

void TVeltraGrid::DoCloseUp() {
    if (FOnCloseUp) FOnCloseUp(this);
}
