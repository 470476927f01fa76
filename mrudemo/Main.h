// The main window of Pemblin: a plain text viewer. The toolbar's button (or
// Ctrl+O) opens a text file into the memo and records it in the MRU list;
// the button's drop-down menu reopens recorded files. Everything but the two
// handlers is set up by the form resource.
#pragma once

#include "MRUFiles/MRUFiles.h"
#include "MRUFiles/MRUPopupMenu.h"
#include "vcl/ActnList.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "vcl/StdCtrls.h"

class TfrmMain : public TForm {
    VCL_CLASS_INFO
public:
    explicit TfrmMain(TComponent* AOwner) : TForm(AOwner) {}

    TMRUPopupMenu* MRUPopupMenu1 = nullptr;
    TMRUFiles* MRUFiles1 = nullptr;
    TToolBar* ToolBar1 = nullptr;
    TToolButton* ToolButton1 = nullptr;
    TMemo* meText = nullptr;
    TImageList* ImageList1 = nullptr;
    TActionList* ActionList1 = nullptr;
    TAction* actOpenFile = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;

    // Runs the open dialog; a confirmed file is loaded into the memo, then
    // recorded, then made the menu's current file, each step only when the
    // one before succeeded. Errors pass to the application's error box.
    void actOpenFileExecute(TObject* Sender);
    // Loads the chosen recorded file and makes it current; the stored list
    // and its order stay as they are.
    void MRUPopupMenu1SelectMRUFile(const String& MRUFileName);
};

extern TfrmMain* frmMain;
