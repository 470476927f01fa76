// The main window of Ortavo: a seven-column grid, each column showing one
// edit style or one format kind, above a note on the grid's events. The form
// configures the grid only through the handlers its resource binds.
#pragma once

#include "VeltraGrid/VeltraGrid.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TfrmMain : public TForm {
    VCL_CLASS_INFO
public:
    explicit TfrmMain(TComponent* AOwner) : TForm(AOwner) {}

    TVeltraGrid* VeltraGrid = nullptr;
    TMemo* Memo1 = nullptr;

    void VeltraGridGetEditStyle(TObject* Sender, int ACol, int ARow, TEditStyle& Value, bool& ReadOnly);
    void VeltraGridEditButtonClick(TObject* Sender);
    void VeltraGridGetDropDownList(TObject* Sender, int ACol, int ARow, TStrings* Value);
    void VeltraGridGetFormatKind(TObject* Sender, int ACol, int ARow, TFormatKind& Value);
    void FormCreate(TObject* Sender);
};

extern TfrmMain* frmMain;
