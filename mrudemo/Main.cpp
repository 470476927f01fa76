#include "mrudemo/Main.h"

TfrmMain* frmMain = nullptr;

// The classes the form resource names. The reader finds a class by the table
// its unit registers, and a unit of a static library is linked only when
// something refers to it: this list (kept by its external linkage) refers to
// every one of them.
extern const TClassInfo* const PemblinResourceClasses[];
const TClassInfo* const PemblinResourceClasses[] = {
    &TToolBar::StaticClass,      &TToolButton::StaticClass, &TMemo::StaticClass,
    &TMRUPopupMenu::StaticClass, &TMRUFiles::StaticClass,   &TImageList::StaticClass,
    &TActionList::StaticClass,   &TAction::StaticClass,     &TOpenDialog::StaticClass,
};

const TClassInfo TfrmMain::StaticClass{
    u"TfrmMain",
    &TForm::StaticClass,
    {},
    VclFactory<TfrmMain>,
    {
        {u"MRUPopupMenu1", SetField<&TfrmMain::MRUPopupMenu1>},
        {u"MRUFiles1", SetField<&TfrmMain::MRUFiles1>},
        {u"ToolBar1", SetField<&TfrmMain::ToolBar1>},
        {u"ToolButton1", SetField<&TfrmMain::ToolButton1>},
        {u"meText", SetField<&TfrmMain::meText>},
        {u"ImageList1", SetField<&TfrmMain::ImageList1>},
        {u"ActionList1", SetField<&TfrmMain::ActionList1>},
        {u"actOpenFile", SetField<&TfrmMain::actOpenFile>},
        {u"OpenDialog1", SetField<&TfrmMain::OpenDialog1>},
    },
    {
        {u"actOpenFileExecute", BindMethod<TNotifyEvent, &TfrmMain::actOpenFileExecute>},
        {u"MRUPopupMenu1SelectMRUFile", BindMethod<TSelectMRUFileEvent, &TfrmMain::MRUPopupMenu1SelectMRUFile>},
    }};

void TfrmMain::actOpenFileExecute(TObject*) {
    if (!OpenDialog1->Execute()) return;
    meText->Lines().LoadFromFile(OpenDialog1->FileName());
    MRUFiles1->AddFile(OpenDialog1->FileName());
    MRUPopupMenu1->SetCurrentFile(OpenDialog1->FileName());
}

void TfrmMain::MRUPopupMenu1SelectMRUFile(const String& MRUFileName) {
    meText->Lines().LoadFromFile(MRUFileName);
    MRUPopupMenu1->SetCurrentFile(MRUFileName);
}
