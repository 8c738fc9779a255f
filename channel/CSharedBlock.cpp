/*
 * Maps a named section, pairs it with a named mutex, and copies bytes in and out within the mapped
 * size. Create takes the mutex first, then the section, then the view, and m_mapped turns true
 * only at the end, so GetView and the copies that rest on it refuse until then. The copies take no
 * lock themselves: callers hold the mutex around them.
 */
#include "CSharedBlock.h"

#include "platform/Kernel.h"
#include "platform/MappedMemory.h"

#include <cstring>

CSharedBlock::CSharedBlock()
    : m_hSection(nullptr), m_size(0), m_mapped(false), m_mutexName{},
      m_hMutex(nullptr), m_sectionName{}, m_pView(nullptr) {}

CSharedBlock::~CSharedBlock() {
    Release();
}

void CSharedBlock::Release() {
    if (m_mapped) {
        UnmapViewOfFile(m_pView);
        CloseHandle(m_hSection);
    } else if (m_hSection) {
        // Reached when mapping the view failed: the section is open but there is nothing to unmap.
        CloseHandle(m_hSection);
    }
    // Cleared so that a later Release, from Create or the destructor, closes nothing twice.
    m_hSection = nullptr;
    m_pView = nullptr;
    m_mapped = false;
    if (m_hMutex)
        CloseHandle(m_hMutex);
    m_hMutex = nullptr;
}

bool CSharedBlock::Create(LPCSTR name, DWORD size) {
    // A second Create starts over rather than leaking the first view and handles.
    Release();
    if (!name)
        return false;
    std::size_t length = std::strlen(name);
    // 250 characters, the 5 of "Mutex" and the zero make 256, exactly the size of m_mutexName.
    if (length > static_cast<std::size_t>(MaxNameLength))
        return false;
    std::memcpy(m_sectionName, name, length + 1);
    m_mapped = false;

    std::memcpy(m_mutexName, name, length);
    std::memcpy(m_mutexName + length, "Mutex", sizeof "Mutex");
    // FALSE leaves the new mutex unowned, so its creator must wait for it like every other opener.
    m_hMutex = CreateMutexA(nullptr, FALSE, m_mutexName);
    // Without the mutex the record would be shared with no mutual exclusion at all.
    if (!m_hMutex)
        return false;

    m_size = size;
    m_hSection =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, m_sectionName);
    if (!m_hSection) {
        Release();
        return false;
    }

    m_pView = MapViewOfFile(m_hSection, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (!m_pView) {
        Release();
        return false;
    }
    m_mapped = true;
    return true;
}

bool CSharedBlock::Lock(DWORD timeout) {
    return Wait(timeout) == WAIT_OBJECT_0;
}

bool CSharedBlock::Acquire(DWORD timeout) {
    const DWORD result = Wait(timeout);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

DWORD CSharedBlock::Wait(DWORD timeout) {
    return WaitForSingleObject(m_hMutex, timeout);
}

void CSharedBlock::Unlock() {
    ReleaseMutex(m_hMutex);
}

LPVOID CSharedBlock::GetView() const {
    return m_mapped ? m_pView : nullptr;
}

bool CSharedBlock::ReadView(std::size_t offset, void* target, std::size_t count) const {
    const auto* view = static_cast<const unsigned char*>(GetView());
    // Subtracting once offset is known to be within m_size cannot wrap, as offset + count could.
    // With 216 bytes mapped, offset 212 leaves 4, so a count of 5 is refused.
    if (!view || !target || offset > m_size || count > m_size - offset)
        return false;
    return MappedMemory::Copy(target, view + offset, count);
}

bool CSharedBlock::WriteView(std::size_t offset, const void* source, std::size_t count) {
    auto* view = static_cast<unsigned char*>(GetView());
    if (!view || !source || offset > m_size || count > m_size - offset)
        return false;
    return MappedMemory::Copy(view + offset, source, count);
}

bool CSharedBlock::FillView(std::size_t offset, unsigned char value, std::size_t count) {
    auto* view = static_cast<unsigned char*>(GetView());
    if (!view || offset > m_size || count > m_size - offset)
        return false;
    return MappedMemory::Fill(view + offset, value, count);
}
