/*
 * Links a form resource to its code by name and answers the grid's questions about its cells. The
 * class table maps component names to fields and event names to handlers, through which the grid
 * asks for an editor, a pick list or a format. The handlers choose by column alone, so their case
 * numbers must stay in step with the header order.
 */
#include "griddemo/Main.h"

#include "vcl/Dialogs.h"

TfrmMain* frmMain = nullptr;

const TClassInfo TfrmMain::StaticClass{
    u"TfrmMain",
    &TForm::StaticClass,
    {},
    VclFactory<TfrmMain>,
    {
        {u"VeltraGrid", SetField<&TfrmMain::VeltraGrid>},
        {u"Memo1", SetField<&TfrmMain::Memo1>},
    },
    {
        {u"VeltraGridGetEditStyle", BindMethod<TGetEditStyleEvent, &TfrmMain::VeltraGridGetEditStyle>},
        {u"VeltraGridEditButtonClick", BindMethod<TNotifyEvent, &TfrmMain::VeltraGridEditButtonClick>},
        {u"VeltraGridGetDropDownList", BindMethod<TGetDropDownListEvent, &TfrmMain::VeltraGridGetDropDownList>},
        {u"VeltraGridGetFormatKind", BindMethod<TGetFormatKindEvent, &TfrmMain::VeltraGridGetFormatKind>},
        {u"FormCreate", BindMethod<TNotifyEvent, &TfrmMain::FormCreate>},
    }};

void TfrmMain::FormCreate(TObject*) {
    static const char16_t* const kHeaders[] = {u"esSimple", u"esEllipsis", u"esPickList", u"fkDate",
                                               u"fkInteger", u"fkFloat",   u"fkCurrency"};
    // Row 0 holds the captions; the bound 7 must equal the length of kHeaders, or the loop reads
    // past its end.
    for (int col = 0; col < 7; ++col) VeltraGrid->SetCells(col, 0, kHeaders[col]);
}

// Columns 0 and 3 to 6 get the plain editor, and ReadOnly keeps the value the caller gave it.
void TfrmMain::VeltraGridGetEditStyle(TObject*, int ACol, int, TEditStyle& Value, bool& ReadOnly) {
    switch (ACol) {
    case 1:
        Value = esEllipsis;
        ReadOnly = true;
        break;
    case 2:
        Value = esPickList;
        ReadOnly = true;
        break;
    default: Value = esSimple; break;
    }
}

void TfrmMain::VeltraGridEditButtonClick(TObject*) {
    int answer = MessageDlg(u"Push Ok Or Cancel Button!", TMsgDlgType::mtInformation, mbOK | mbCancel, 0);
    // The cell is looked up after the dialog closes, and every answer but mrOk writes "Cancel".
    VeltraGrid->SetCells(VeltraGrid->Col(), VeltraGrid->Row(), answer == mrOk ? u"OK" : u"Cancel");
}

void TfrmMain::VeltraGridGetDropDownList(TObject*, int ACol, int, TStrings* Value) {
    // Column 2 is the one given esPickList above; the two tests must change together.
    if (ACol != 2) return;
    for (const String& month : FormatSettings.LongMonthNames) Value->Add(month);
}

void TfrmMain::VeltraGridGetFormatKind(TObject*, int ACol, int, TFormatKind& Value) {
    switch (ACol) {
    case 3: Value = fkDate; break;
    case 4: Value = fkInteger; break;
    case 5: Value = fkFloat; break;
    case 6: Value = fkCurrency; break;
    // Columns 0 to 2 leave Value as the caller set it.
    default: break;
    }
}
