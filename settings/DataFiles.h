// The program's files in the install directory, each named in one place.
#pragma once

#include "platform/CString.h"

class DataFiles {
public:
    // option.ini: the settings.
    static CString Options(const CString& directory);
    // WhiteList.txt: the allowed addresses.
    static CString AllowedList(const CString& directory);
    // Log.txt: the history of blocked windows.
    static CString History(const CString& directory);
};
