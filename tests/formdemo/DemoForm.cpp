/*
 * Ties the names in the form resource to C++ members: StaticClass maps them to a setter for Memo1
 * and to factories for the two event handlers, which mark the caption and write out the memo's
 * text.
 */
#include "tests/formdemo/DemoForm.h"

#include <windows.h>

#include <any>
#include <string>

TfrmDemo* frmDemo = nullptr;

const TClassInfo TfrmDemo::StaticClass{
    u"TfrmDemo",
    &TForm::StaticClass,
    {},
    nullptr,
    {{u"Memo1",
      [](TComponent& root, TComponent* c) {
          // A component of another class casts to null, so Memo1 becomes null and the setter
          // returns false.
          auto* memo = dynamic_cast<TMemo*>(c);
          static_cast<TfrmDemo&>(root).Memo1 = memo;
          return memo != nullptr;
      }}},
    {{u"FormCreate",
      [](TObject& f) -> std::any { return TNotifyEvent(&static_cast<TfrmDemo&>(f), &TfrmDemo::FormCreate); }},
     {u"FormDestroy",
      [](TObject& f) -> std::any { return TNotifyEvent(&static_cast<TfrmDemo&>(f), &TfrmDemo::FormDestroy); }}}};

void TfrmDemo::FormCreate(TObject*) { SetCaption(Caption() + u" - created"); }

void TfrmDemo::FormDestroy(TObject*) {
    if (!Memo1) return;
    std::string text = StringToUtf8(Memo1->Text());
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD written = 0;
    // A process without a console or redirection may have no output handle.
    if (out && out != INVALID_HANDLE_VALUE)
        WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
