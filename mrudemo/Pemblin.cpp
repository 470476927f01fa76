// Pemblin: start-up. The units do no work of their own before this runs.
#include "mrudemo/Main.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Application->Initialize();
    Application->CreateForm(frmMain);
    Application->Run();
    return 0;
}
