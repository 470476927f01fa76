// The demo's one form: a read-only memo read from the form resource.
#pragma once

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TfrmDemo : public TForm {
    VCL_CLASS_INFO
public:
    explicit TfrmDemo(TComponent* AOwner) : TForm(AOwner) {}

    TMemo* Memo1 = nullptr;

    // Marks the caption, so that a watcher sees OnCreate ran.
    void FormCreate(TObject* Sender);
    // Writes the memo's text to standard output, UTF-8, as the window holds
    // it: the end-to-end test compares it with the resource's lines.
    void FormDestroy(TObject* Sender);
};

extern TfrmDemo* frmDemo;
