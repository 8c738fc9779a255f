#include "Kernel.h"

#include "KernelObject.h"
#include "RuntimeDirectory.h"
#include "SessionEnd.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

thread_local DWORD t_lastError = 0;

// A named mutex file holds one pthread_mutex_t at offset 0 and has exactly this size.
constexpr off_t MutexFileSize = 64;
static_assert(sizeof(pthread_mutex_t) <= MutexFileSize);

// Temporary files that are linked into place carry this prefix; no object may use it.
constexpr char TempPrefix[] = ".tmp-";

HANDLE Fail(DWORD error) {
    t_lastError = error;
    return nullptr;
}

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// A freshly created file under a random hidden name; removed again unless it was linked
// into place and then dropped by the owner.
class TempFile {
public:
    explicit TempFile(int dir) : m_dir(dir) {
        for (int attempt = 0; attempt < 64 && m_fd.Get() < 0; ++attempt) {
            std::uint64_t random = 0;
            if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
                random = static_cast<std::uint64_t>(::getpid()) * 2654435761u + attempt;
            char name[40];
            std::snprintf(name, sizeof name, "%s%016llx", TempPrefix,
                          static_cast<unsigned long long>(random));
            int fd =
                ::openat(m_dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0) {
                m_fd.Reset(fd);
                m_name = name;
            } else if (errno != EEXIST) {
                break;
            }
        }
        // The creation mode is filtered by the umask; the objects' mode is fixed.
        if (m_fd.Get() >= 0 && ::fchmod(m_fd.Get(), 0600) != 0)
            Remove();
    }
    ~TempFile() { Remove(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int Fd() const { return m_fd.Get(); }

    // Makes the prepared file visible under `name` in one step. False with errno set when
    // the name is taken (EEXIST) or linking failed; the temporary name is gone either way.
    bool LinkAs(const char* name) {
        int rc = ::linkat(m_dir, m_name.c_str(), m_dir, name, 0);
        if (rc != 0 && (errno == EPERM || errno == EOPNOTSUPP)) {
            // A file system without hard links: an exclusive rename is just as atomic.
            if (::renameat2(m_dir, m_name.c_str(), m_dir, name, RENAME_NOREPLACE) == 0) {
                m_name.clear();
                return true;
            }
        }
        int saved = errno;
        ::unlinkat(m_dir, m_name.c_str(), 0);
        m_name.clear();
        errno = saved;
        return rc == 0;
    }

    int ReleaseFd() { return m_fd.Release(); }

private:
    void Remove() {
        if (!m_name.empty())
            ::unlinkat(m_dir, m_name.c_str(), 0);
        m_name.clear();
        m_fd.Reset();
    }

    int m_dir;
    ::Fd m_fd;
    std::string m_name;
};

bool IsValidName(LPCSTR name) {
    if (!name || !name[0])
        return false;
    std::size_t length = std::strlen(name);
    if (length > NAME_MAX || std::strchr(name, '/'))
        return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    return std::strncmp(name, TempPrefix, sizeof TempPrefix - 1) != 0;
}

// Opens an existing object file. The descriptor is returned only for a regular file of
// ours that is not a link; `missing` tells the caller that nothing exists under the name.
int OpenExisting(int dir, LPCSTR name, struct stat& st, bool& missing) {
    missing = false;
    // O_NONBLOCK: a FIFO planted under the name must not hang the caller.
    int fd = ::openat(dir, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        missing = errno == ENOENT;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Opens the object file `name` in the runtime directory with `open(fd, st)`, or, when there is
// none, has `create(temp)` make it under a temporary name and link it into place. `create`
// fails with ERROR_ALREADY_EXISTS when another process linked the name first: the name may
// appear or vanish between our attempts, so that takes another round, a few at most.
template <typename Open, typename Create>
HANDLE OpenOrCreate(LPCSTR name, Open open, Create create) {
    Fd dir(RuntimeDirectory::Open());
    if (dir.Get() < 0)
        return Fail(ERROR_ACCESS_DENIED);
    for (int round = 0; round < 8; ++round) {
        struct stat st;
        bool missing = false;
        Fd existing(OpenExisting(dir.Get(), name, st, missing));
        if (existing.Get() >= 0)
            return open(existing, st);
        if (!missing)
            return Fail(ERROR_ACCESS_DENIED);
        TempFile temp(dir.Get());
        HANDLE made = create(temp);
        if (made || t_lastError != static_cast<DWORD>(ERROR_ALREADY_EXISTS))
            return made;
    }
    return Fail(ERROR_ACCESS_DENIED);
}

// ---------------------------------------------------------------------------------------
// Sections

struct SectionObject : KernelObject {
    explicit SectionObject(int fd) : fd(fd) {}
    ~SectionObject() override { ::close(fd); }
    int fd;
};

std::mutex g_viewsLock;
std::map<const void*, std::size_t>& Views() {
    static auto* views = new std::map<const void*, std::size_t>;
    return *views;
}

// ---------------------------------------------------------------------------------------
// Mutexes

// One mapping of a mutex per process and file, shared by all handles to it. A mapping
// whose mutex this process still holds is never unmapped: the kernel's robust-list walk
// at thread exit needs it to mark the mutex abandoned for the other processes.
struct MutexMapping {
    ~MutexMapping() {
        if (held == 0)
            ::munmap(mutex, MutexFileSize);
    }
    pthread_mutex_t* mutex = nullptr;
    long held = 0; // lock count taken through this process, guarded by g_mutexesLock
};

using FileKey = std::pair<dev_t, ino_t>;
std::mutex g_mutexesLock;
std::map<FileKey, std::weak_ptr<MutexMapping>>& Mutexes() {
    static auto* mutexes = new std::map<FileKey, std::weak_ptr<MutexMapping>>;
    return *mutexes;
}

struct MutexObject : KernelObject {
    explicit MutexObject(std::shared_ptr<MutexMapping> mapping) : mapping(std::move(mapping)) {}
    ~MutexObject() override {
        std::lock_guard<std::mutex> guard(g_mutexesLock);
        mapping.reset();
    }
    std::shared_ptr<MutexMapping> mapping;
};

void CountLock(MutexMapping& mapping, long delta) {
    std::lock_guard<std::mutex> guard(g_mutexesLock);
    mapping.held += delta;
}

// Windows mutexes are recursive for their owner and report an owner that died.
bool InitMutex(pthread_mutex_t* mutex) {
    pthread_mutexattr_t attr;
    if (::pthread_mutexattr_init(&attr) != 0)
        return false;
    bool ok = ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
              ::pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
              ::pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED) == 0 &&
              ::pthread_mutex_init(mutex, &attr) == 0;
    ::pthread_mutexattr_destroy(&attr);
    return ok;
}

// The kind word our own initialisation produces; an existing file whose mutex has another
// kind was not made by a peer that follows the contract and is refused.
int ExpectedMutexKind() {
    static const int kind = [] {
        pthread_mutex_t probe;
        if (!InitMutex(&probe))
            return -1;
        int value = probe.__data.__kind;
        ::pthread_mutex_destroy(&probe);
        return value;
    }();
    return kind;
}

pthread_mutex_t* MapMutexFile(int fd) {
    void* view = ::mmap(nullptr, MutexFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<pthread_mutex_t*>(view);
}

HANDLE OpenExistingMutex(int fd, const struct stat& st) {
    if (st.st_size != MutexFileSize)
        return Fail(ERROR_BAD_FORMAT);
    std::lock_guard<std::mutex> guard(g_mutexesLock);
    FileKey key{st.st_dev, st.st_ino};
    std::shared_ptr<MutexMapping> mapping = Mutexes()[key].lock();
    if (!mapping) {
        pthread_mutex_t* mutex = MapMutexFile(fd);
        if (!mutex)
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        int kind = __atomic_load_n(&mutex->__data.__kind, __ATOMIC_ACQUIRE);
        if (kind != ExpectedMutexKind()) {
            ::munmap(mutex, MutexFileSize);
            return Fail(ERROR_BAD_FORMAT);
        }
        mapping = std::make_shared<MutexMapping>();
        mapping->mutex = mutex;
        Mutexes()[key] = mapping;
    }
    t_lastError = ERROR_ALREADY_EXISTS;
    return new MutexObject(std::move(mapping));
}

struct timespec MonotonicAfter(const struct timespec& from, long long nanoseconds) {
    struct timespec at = from;
    at.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
    at.tv_nsec += static_cast<long>(nanoseconds % 1000000000LL);
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

bool Before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Waits in short slices: a peer that never lets go (or a lock word naming a thread that
// never existed) must not keep the process from ending once the session's end is noted.
// Every wait tries at least once, so a free mutex is still taken then. ECANCELED when the
// wait was given up.
int LockMutex(pthread_mutex_t* mutex, DWORD milliseconds) {
    if (milliseconds == 0) {
        int rc = ::pthread_mutex_trylock(mutex);
        return rc == EBUSY ? ETIMEDOUT : rc;
    }
    constexpr long long SliceNs = 50LL * 1000 * 1000;
    struct timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const bool forever = milliseconds == INFINITE;
    const struct timespec deadline =
        MonotonicAfter(now, static_cast<long long>(milliseconds) * 1000 * 1000);
    for (;;) {
        struct timespec until = MonotonicAfter(now, SliceNs);
        if (!forever && Before(deadline, until))
            until = deadline;
        int rc = ::pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &until);
        if (rc != ETIMEDOUT)
            return rc;
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if (!forever && !Before(now, deadline))
            return ETIMEDOUT;
        if (SessionEnd::Noted())
            return ECANCELED;
    }
}

} // namespace

DWORD GetLastError() {
    return t_lastError;
}

HANDLE CreateFileMappingA(HANDLE file, void* /*security*/, DWORD protect, DWORD maxSizeHigh,
                          DWORD maxSizeLow, LPCSTR name) {
    // Only sections backed by the paging file exist in this layer, and only named ones.
    if (file != INVALID_HANDLE_VALUE)
        return Fail(ERROR_INVALID_HANDLE);
    std::uint64_t size = (static_cast<std::uint64_t>(maxSizeHigh) << 32) | maxSizeLow;
    if (protect != PAGE_READWRITE || size == 0 || size > static_cast<std::uint64_t>(LONG_MAX) ||
        !IsValidName(name))
        return Fail(ERROR_INVALID_PARAMETER);
    return OpenOrCreate(
        name,
        [](Fd& existing, const struct stat&) -> HANDLE {
            // Opened unchanged: neither size nor content is touched.
            t_lastError = ERROR_ALREADY_EXISTS;
            return new SectionObject(existing.Release());
        },
        [&](TempFile& temp) -> HANDLE {
            // Give it its size before anyone can see it. Allocating the blocks now means a full
            // disk fails here rather than as a fault on first touch of the mapping.
            if (temp.Fd() < 0 || ::posix_fallocate(temp.Fd(), 0, static_cast<off_t>(size)) != 0)
                return Fail(ERROR_NOT_ENOUGH_MEMORY);
            if (temp.LinkAs(name)) {
                t_lastError = 0;
                return new SectionObject(temp.ReleaseFd());
            }
            return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
        });
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                     std::size_t bytes) {
    auto* section = KernelObject::IsLive(mapping) ? dynamic_cast<SectionObject*>(mapping) : nullptr;
    if (!section)
        return Fail(ERROR_INVALID_HANDLE);
    int prot = 0;
    if (access & FILE_MAP_WRITE)
        prot = PROT_READ | PROT_WRITE;
    else if (access & FILE_MAP_READ)
        prot = PROT_READ;
    else
        return Fail(ERROR_INVALID_PARAMETER);

    std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
    long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0 || offset % static_cast<std::uint64_t>(page) != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (::fstat(section->fd, &st) != 0)
        return Fail(ERROR_ACCESS_DENIED);
    std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    if (offset >= fileSize)
        return Fail(ERROR_ACCESS_DENIED);
    if (bytes == 0)
        bytes = static_cast<std::size_t>(fileSize - offset);
    // Touching a mapped page past the end of the file raises SIGBUS: never map past it.
    if (bytes > fileSize - offset)
        return Fail(ERROR_ACCESS_DENIED);

    void* view = ::mmap(nullptr, bytes, prot, MAP_SHARED, section->fd, static_cast<off_t>(offset));
    if (view == MAP_FAILED)
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::lock_guard<std::mutex> guard(g_viewsLock);
    Views()[view] = bytes;
    return view;
}

BOOL UnmapViewOfFile(LPCVOID view) {
    std::lock_guard<std::mutex> guard(g_viewsLock);
    auto found = Views().find(view);
    if (found == Views().end()) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    ::munmap(const_cast<void*>(found->first), found->second);
    Views().erase(found);
    return TRUE;
}

HANDLE CreateMutexA(void* /*security*/, BOOL initialOwner, LPCSTR name) {
    if (initialOwner || !IsValidName(name))
        return Fail(ERROR_INVALID_PARAMETER);
    return OpenOrCreate(
        name,
        [](Fd& existing, const struct stat& st) { return OpenExistingMutex(existing.Get(), st); },
        [&](TempFile& temp) -> HANDLE {
            // Initialised completely under a temporary name, then linked into place, so no
            // peer ever sees a half-made mutex.
            struct stat st;
            if (temp.Fd() < 0 || ::posix_fallocate(temp.Fd(), 0, MutexFileSize) != 0 ||
                ::fstat(temp.Fd(), &st) != 0)
                return Fail(ERROR_NOT_ENOUGH_MEMORY);
            pthread_mutex_t* mutex = MapMutexFile(temp.Fd());
            if (!mutex)
                return Fail(ERROR_NOT_ENOUGH_MEMORY);
            if (!InitMutex(mutex)) {
                ::munmap(mutex, MutexFileSize);
                return Fail(ERROR_NOT_ENOUGH_MEMORY);
            }
            if (!temp.LinkAs(name)) {
                const bool taken = errno == EEXIST;
                ::munmap(mutex, MutexFileSize);
                return Fail(taken ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
            }
            auto mapping = std::make_shared<MutexMapping>();
            mapping->mutex = mutex;
            std::lock_guard<std::mutex> guard(g_mutexesLock);
            Mutexes()[FileKey{st.st_dev, st.st_ino}] = mapping;
            t_lastError = 0;
            return new MutexObject(std::move(mapping));
        });
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto* object = KernelObject::IsLive(handle) ? dynamic_cast<MutexObject*>(handle) : nullptr;
    if (!object) {
        t_lastError = ERROR_INVALID_HANDLE;
        return WAIT_FAILED;
    }
    MutexMapping& mapping = *object->mapping;
    switch (LockMutex(mapping.mutex, milliseconds)) {
    case 0:
        CountLock(mapping, 1);
        return WAIT_OBJECT_0;
    case EOWNERDEAD:
        // The previous owner died holding it: take it over as the new owner.
        if (::pthread_mutex_consistent(mapping.mutex) != 0) {
            ::pthread_mutex_unlock(mapping.mutex);
            t_lastError = ERROR_INVALID_HANDLE;
            return WAIT_FAILED;
        }
        CountLock(mapping, 1);
        return WAIT_ABANDONED;
    case ETIMEDOUT:
        return WAIT_TIMEOUT;
    case ECANCELED:
        t_lastError = ERROR_SHUTDOWN_IN_PROGRESS;
        return WAIT_FAILED;
    default:
        t_lastError = ERROR_INVALID_HANDLE;
        return WAIT_FAILED;
    }
}

BOOL ReleaseMutex(HANDLE handle) {
    auto* object = KernelObject::IsLive(handle) ? dynamic_cast<MutexObject*>(handle) : nullptr;
    if (!object) {
        t_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    if (::pthread_mutex_unlock(object->mapping->mutex) != 0) {
        t_lastError = ERROR_NOT_OWNER;
        return FALSE;
    }
    CountLock(*object->mapping, -1);
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    if (!KernelObject::IsLive(handle)) {
        t_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    delete handle;
    return TRUE;
}

DWORD GetModuleFileNameA(HINSTANCE /*module*/, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) {
        t_lastError = ERROR_INSUFFICIENT_BUFFER;
        return 0;
    }
    std::string path(PATH_MAX, '\0');
    ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        buffer[0] = '\0';
        t_lastError = ERROR_FILE_NOT_FOUND;
        return 0;
    }
    path.resize(static_cast<std::size_t>(length));
    // The binary was replaced while running (an update): report the path it was run as.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0 &&
        ::access(path.c_str(), F_OK) != 0)
        path.resize(path.size() - deleted.size());

    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        t_lastError = ERROR_INSUFFICIENT_BUFFER;
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == INFINITE) {
        for (;;)
            ::pause();
    }
    struct timespec left {
        static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L
    };
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
