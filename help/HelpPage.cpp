#include "HelpPage.h"

#include "CLinkStatic.h"
#include "platform/Kernel.h"

#include <filesystem>
#include <system_error>

namespace {

bool IsFile(const CString& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path.GetString()), ec);
}

} // namespace

CString HelpPage::Locate(const CString& directory) {
    CString beside;
    beside.Format("%shelp.htm", directory.GetString());
    if (IsFile(beside))
        return beside;
    // The executable's path has its links resolved, so ".." is its real parent folder.
    const CString binFolder = directory.Left(directory.GetLength() - 1);
    const int parentEnd = binFolder.ReverseFind('/');
    if (parentEnd >= 0) {
        CString shared;
        shared.Format("%sshare/velmora/help.htm", binFolder.Left(parentEnd + 1).GetString());
        if (IsFile(shared))
            return shared;
    }
    return beside;
}

void HelpPage::Open() {
    char path[256] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path cut to fit would name some other folder's help.htm.
    if (length == 0 || length >= sizeof path)
        return;
    CString full(path);
    const CString directory = full.Left(full.ReverseFind('/') + 1);
    CLinkStatic::OpenAddress(Locate(directory), SW_SHOW);
}
