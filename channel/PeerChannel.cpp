/*
 * Gives a peer its end of the shared record by passing each call on to one CSharedBlock. Open has
 * to succeed first. Read and Write take no lock here, so a caller that needs a consistent record
 * holds Lock around them and calls Unlock after.
 */
#include "PeerChannel.h"

#include "channel/ControlBlock.h"
#include "platform/Kernel.h"
#include "platform/RuntimeDirectory.h"

bool PeerChannel::Open(std::string& error) {
    std::string directory;
    // Asked before Create so that a refused directory gets its own message; the path also goes
    // into the second one.
    if (!RuntimeDirectory::Get(directory)) {
        error = "the runtime directory is missing or refused (it must be a directory of the "
                "current user, not a link, and not writable by group or others)";
        return false;
    }
    if (!m_block.Create(RecordName, sizeof(ControlBlock))) {
        error = std::string("cannot open the record \"") + RecordName + "\" and its mutex \"" +
                RecordMutexName + "\" in " + directory + " (error " +
                std::to_string(GetLastError()) + "); a record file smaller than " +
                std::to_string(sizeof(ControlBlock)) + " bytes cannot be used";
        return false;
    }
    return true;
}

PeerChannel::LockResult PeerChannel::Lock(DWORD milliseconds) {
    switch (m_block.Wait(milliseconds)) {
    case WAIT_OBJECT_0:
        return LockResult::Acquired;
    case WAIT_ABANDONED:
        return LockResult::Abandoned;
    case WAIT_TIMEOUT:
        return LockResult::TimedOut;
    // Only Acquired and Abandoned leave the caller owning the mutex and owing an Unlock.
    default:
        return LockResult::Failed;
    }
}

void PeerChannel::Unlock() {
    m_block.Unlock();
}

bool PeerChannel::Read(std::size_t offset, void* target, std::size_t count) const {
    return m_block.ReadView(offset, target, count);
}

bool PeerChannel::Write(std::size_t offset, const void* source, std::size_t count) {
    return m_block.WriteView(offset, source, count);
}
