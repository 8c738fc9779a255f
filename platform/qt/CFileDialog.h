// The open-file dialog. The filter is written as "Name|*.ext|Name|*.ext||".
#pragma once

#include "platform/CString.h"
#include "platform/WinTypes.h"

#include <functional>
#include <utility>
#include <vector>

class CWnd;

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                CWnd* parent = nullptr);

    // IDOK when the user chose a file, IDCANCEL otherwise. The chosen name becomes a full
    // path: a relative one is taken in the folder of the initial file name (else the
    // working directory), and a name without extension gets the default extension.
    std::intptr_t DoModal();
    CString GetPathName() const { return m_pathName; }

    // What a test's hook checks the program asked for.
    const CString& DefaultExtension() const { return m_defaultExtension; }
    const CString& InitialFileName() const { return m_initialFileName; }
    const std::vector<std::pair<CString, CString>>& Filters() const { return m_filters; }
    DWORD Flags() const { return m_flags; }

    // Tests answer the dialog without a person: the hook returns true and the name typed or
    // chosen (as the user would type it) to confirm, false to cancel. Returns the previous
    // hook.
    using Hook = std::function<bool(const CFileDialog& dialog, CString& chosen)>;
    static Hook SetHookForTesting(Hook hook);

private:
    CString m_defaultExtension;
    CString m_initialFileName;
    DWORD m_flags;
    std::vector<std::pair<CString, CString>> m_filters;
    CWnd* m_parent;
    CString m_pathName;
};
