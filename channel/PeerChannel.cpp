#include "PeerChannel.h"

#include "channel/ControlBlock.h"
#include "platform/Kernel.h"
#include "platform/RuntimeDirectory.h"

namespace {

std::string Describe(const char* what, const char* name) {
    std::string directory;
    RuntimeDirectory::Get(directory);
    return std::string("cannot open the ") + what + " \"" + name + "\" in " + directory +
           " (error " + std::to_string(GetLastError()) + ")";
}

} // namespace

PeerChannel::~PeerChannel() {
    if (m_view)
        UnmapViewOfFile(m_view);
    if (m_section)
        CloseHandle(m_section);
    if (m_mutex)
        CloseHandle(m_mutex);
}

bool PeerChannel::Open(std::string& error) {
    std::string directory;
    if (!RuntimeDirectory::Get(directory)) {
        error = "the runtime directory is missing or refused (it must be a directory of the "
                "current user, not a link, and not writable by group or others)";
        return false;
    }
    m_mutex = CreateMutexA(nullptr, FALSE, RecordMutexName);
    if (!m_mutex) {
        error = Describe("mutex", RecordMutexName);
        return false;
    }
    m_section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                   sizeof(ControlBlock), RecordName);
    if (!m_section) {
        error = Describe("section", RecordName);
        return false;
    }
    m_view = static_cast<unsigned char*>(
        MapViewOfFile(m_section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ControlBlock)));
    if (!m_view) {
        error = Describe("section", RecordName) + "; is it smaller than " +
                std::to_string(sizeof(ControlBlock)) + " bytes?";
        return false;
    }
    return true;
}

PeerChannel::LockResult PeerChannel::Lock(DWORD milliseconds) {
    switch (WaitForSingleObject(m_mutex, milliseconds)) {
    case WAIT_OBJECT_0:
        return LockResult::Acquired;
    case WAIT_ABANDONED:
        return LockResult::Abandoned;
    case WAIT_TIMEOUT:
        return LockResult::TimedOut;
    default:
        return LockResult::Failed;
    }
}

void PeerChannel::Unlock() {
    ReleaseMutex(m_mutex);
}
