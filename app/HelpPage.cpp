#include "HelpPage.h"

#include "CLinkStatic.h"
#include "platform/CString.h"
#include "platform/Kernel.h"

void HelpPage::Open() {
    char path[256] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    CString full(path);
    const CString directory = full.Left(full.ReverseFind('/') + 1);
    CString help;
    help.Format("%shelp.htm", directory.GetString());
    CLinkStatic::OpenAddress(help, SW_SHOW);
}
