#include "HelpPage.h"

#include "CLinkStatic.h"
#include "platform/CString.h"
#include "platform/Kernel.h"

void HelpPage::Open() {
    char path[256] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path cut to fit would name some other folder's help.htm.
    if (length == 0 || length >= sizeof path)
        return;
    CString full(path);
    const CString directory = full.Left(full.ReverseFind('/') + 1);
    CString help;
    help.Format("%shelp.htm", directory.GetString());
    CLinkStatic::OpenAddress(help, SW_SHOW);
}
