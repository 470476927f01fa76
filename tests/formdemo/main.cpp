// FormDemo: a form read from its resource, shown until closed.
#include "tests/formdemo/DemoForm.h"

int main() {
    Application->Initialize();
    Application->CreateForm(frmDemo);
    Application->Run();
    return 0;
}
