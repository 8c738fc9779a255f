/*
 * Runs an open-file dialog and turns the answer into a full path. The constructor splits the
 * filter string into pairs; DoModal then takes a name from the installed hook or from a Qt dialog,
 * and both answers go through FullPath and then WithDefaultExtension. The hook is shared by the
 * whole program, while the path belongs to the object and changes only on IDOK, so GetPathName is
 * meaningful after a confirmed run.
 */
#include "CFileDialog.h"

#include "CWinApp.h"
#include "CWnd.h"
#include "Codec.h"
#include "NestedLoop.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <unistd.h>

#include <string>

namespace {

CFileDialog::Hook& HookSlot() {
    static CFileDialog::Hook hook;
    return hook;
}

// A name typed without an extension gets the default one.
CString WithDefaultExtension(const CString& path, const CString& extension) {
    // The extension is given without its dot: "new" with "txt" becomes "new.txt".
    if (extension.IsEmpty() || path.IsEmpty())
        return path;
    const int slash = path.ReverseFind('/');
    const int dot = path.ReverseFind('.');
    // A dot counts only after the last slash, so "/a.b/new" still gets the extension while
    // "/a/new.dat" keeps its own.
    if (dot > slash)
        return path;
    return path + "." + extension;
}

// The folder the dialog opens in: that of the initial file name, else the working directory.
CString StartFolder(const CString& initialFileName) {
    const int slash = initialFileName.ReverseFind('/');
    // For a file directly under the root, Left(0) would give an empty folder, so the root is
    // returned by itself.
    if (slash == 0)
        return CString("/");
    if (slash > 0 && initialFileName.GetString()[0] == '/')
        return initialFileName.Left(slash);
    std::string cwd(4096, '\0');
    if (!::getcwd(cwd.data(), cwd.size()))
        return CString();
    // Cuts the buffer at the terminator getcwd wrote; otherwise the padding zeros would stay part
    // of the string.
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    // A relative name with a folder is resolved against the working directory: "lists/a.txt" run
    // from "/home" gives "/home/lists".
    if (slash > 0)
        return CString((cwd + "/").c_str()) + initialFileName.Left(slash);
    return CString(cwd.c_str());
}

// With "/data/old.txt" as the initial name, "new" becomes "/data/new". Empty and absolute names
// pass unchanged, as does a relative one when the working directory can't be read.
CString FullPath(const CString& name, const CString& initialFileName) {
    if (name.IsEmpty() || name.GetString()[0] == '/')
        return name;
    CString folder = StartFolder(initialFileName);
    if (folder.IsEmpty())
        return name;
    if (folder.GetString()[folder.GetLength() - 1] != '/')
        folder += "/";
    return folder + name;
}

} // namespace

CFileDialog::CFileDialog(BOOL, LPCSTR defaultExtension, LPCSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent)
    : m_defaultExtension(defaultExtension), m_initialFileName(fileName), m_flags(flags),
      m_parent(parent) {
    // "Name|pattern|Name|pattern||"
    CString rest(filter);
    // "Text|*.txt|All|*.*||" gives two pairs; the rest is then "|", whose bar at position 0 ends
    // the loop. A last pattern without a closing bar is taken whole.
    while (!rest.IsEmpty()) {
        const int bar = rest.Find('|');
        if (bar <= 0)
            break;
        CString name = rest.Left(bar);
        rest = rest.Mid(bar + 1);
        const int next = rest.Find('|');
        CString pattern = next < 0 ? rest : rest.Left(next);
        rest = next < 0 ? CString() : rest.Mid(next + 1);
        m_filters.emplace_back(name, pattern);
    }
}

std::intptr_t CFileDialog::DoModal() {
    CString chosen;
    if (HookSlot()) {
        if (!HookSlot()(*this, chosen))
            return IDCANCEL;
    } else {
        CWnd* owner = m_parent ? m_parent : AfxGetMainWnd();
        QFileDialog dialog(owner ? owner->Widget() : nullptr);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((m_flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                         : QFileDialog::AnyFile);
        QStringList filters;
        for (const auto& [name, pattern] : m_filters) {
            QString p = Codec::ToQt(pattern.str());
            // Qt separates the patterns inside the parentheses by spaces, so "*.txt;*.lst" is
            // shown as "Text (*.txt *.lst)".
            p.replace(';', ' ');
            filters << Codec::ToQt(name.str()) + " (" + p + ")";
        }
        dialog.setNameFilters(filters);
        if (!m_defaultExtension.IsEmpty())
            dialog.setDefaultSuffix(Codec::ToQt(m_defaultExtension.str()));
        if (!m_initialFileName.IsEmpty()) {
            // Paths are the file system's bytes, not code page 936 text: they must open.
            const QString initial = QFile::decodeName(m_initialFileName.GetString());
            dialog.setDirectory(QFileInfo(initial).absolutePath());
            dialog.selectFile(initial);
        }
        // Declared after the dialog so that it is destroyed first: its callback holds a reference
        // to the dialog.
        NestedLoop nested([&dialog] { dialog.reject(); });
        if (nested.Refused() || dialog.exec() != QDialog::Accepted ||
            dialog.selectedFiles().isEmpty())
            return IDCANCEL;
        chosen = CString(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
    }
    m_pathName = WithDefaultExtension(FullPath(chosen, m_initialFileName), m_defaultExtension);
    return IDOK;
}

CFileDialog::Hook CFileDialog::SetHookForTesting(Hook hook) {
    Hook previous = std::move(HookSlot());
    HookSlot() = std::move(hook);
    return previous;
}
