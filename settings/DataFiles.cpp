/*
 * Builds the full paths of the program's data files from the directory it is given.
 */
#include "DataFiles.h"

namespace {

// The slash is added here, so `directory` comes without one.
CString Join(const CString& directory, const char* name) {
    CString path;
    path.Format("%s/%s", directory.GetString(), name);
    return path;
}

} // namespace

CString DataFiles::Options(const CString& directory) {
    return Join(directory, "option.ini");
}

CString DataFiles::AllowedList(const CString& directory) {
    return Join(directory, "WhiteList.txt");
}

CString DataFiles::History(const CString& directory) {
    return Join(directory, "Log.txt");
}
