#include "Registry.h"

#include "AutostartEntry.h"
#include "CaseFold.h"
#include "RegistryStore.h"

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

// An open key: its full path from the hive and the access it was opened with.
struct HKEY__ {
    std::string path;
    REGSAM access;
};

namespace {

constexpr REGSAM kRootAccess = KEY_ALL_ACCESS;
constexpr const char* kRunKeyPath =
    "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Handles handed out and not yet closed, so a stale or foreign handle is refused instead of
// being followed.
std::mutex g_handlesMutex;
std::set<HKEY> g_handles;

const char* RootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// Looks the handle up; false for a handle that is neither a hive nor open.
bool Resolve(HKEY key, std::string& path, REGSAM& access) {
    if (const char* root = RootName(key)) {
        path = root;
        access = kRootAccess;
        return true;
    }
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    if (!key || g_handles.count(key) == 0)
        return false;
    path = key->path;
    access = key->access;
    return true;
}

// Appends a relative sub-key path; empty components (doubled or trailing separators) are
// skipped. False for a path that names no key.
bool JoinPath(const std::string& base, LPCSTR subKey, std::string& full) {
    full = base;
    if (!subKey)
        return true;
    std::string rest(subKey);
    if (!rest.empty() && rest.front() == '\\')
        return false; // a sub-key is relative to its parent
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find('\\', start);
        if (end == std::string::npos)
            end = rest.size();
        if (end > start)
            full += "\\" + rest.substr(start, end - start);
        start = end + 1;
    }
    return true;
}

HKEY NewHandle(const std::string& path, REGSAM access) {
    HKEY key = new (std::nothrow) HKEY__{path, access};
    if (!key)
        return nullptr;
    std::lock_guard<std::mutex> guard(g_handlesMutex);
    g_handles.insert(key);
    return key;
}

bool IsRunKey(const std::string& path) {
    return CaseFold::Equal(path, kRunKeyPath);
}

// The Run value's program as a file path: the bytes up to the stored terminator.
std::string RunCommand(DWORD type, const std::string& data) {
    if (type != REG_SZ)
        return {};
    return data.substr(0, data.find('\0'));
}

std::string NameOf(LPCSTR valueName) {
    return valueName ? valueName : "";
}

} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, HKEY* result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base;
    REGSAM baseAccess;
    if (!Resolve(key, base, baseAccess))
        return ERROR_INVALID_HANDLE;
    std::string path;
    if (!JoinPath(base, subKey, path))
        return ERROR_FILE_NOT_FOUND;
    if (!RegistryStore::Read(RegistryStore::FilePath()).HasKey(path))
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(path, access);
    return *result ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, void*,
                     HKEY* result, DWORD* disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string base;
    REGSAM baseAccess;
    if (!Resolve(key, base, baseAccess))
        return ERROR_INVALID_HANDLE;
    std::string path;
    if (!JoinPath(base, subKey, path))
        return ERROR_INVALID_PARAMETER;

    std::string storePath = RegistryStore::FilePath();
    bool created = false;
    // Opening an existing key writes nothing, so it works on a store we cannot write.
    if (!RegistryStore::Read(storePath).HasKey(path)) {
        if ((baseAccess & KEY_CREATE_SUB_KEY) == 0)
            return ERROR_ACCESS_DENIED;
        LONG rc = RegistryStore::Modify(storePath, [&](RegistryStore& store) {
            created = store.CreateKey(path);
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS)
            return rc;
    }
    *result = NewHandle(path, access);
    if (!*result)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
    std::string path;
    REGSAM access;
    if (!Resolve(key, path, access))
        return ERROR_INVALID_HANDLE;
    if (reserved || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    if ((access & KEY_QUERY_VALUE) == 0)
        return ERROR_ACCESS_DENIED;

    RegistryStore store = RegistryStore::Read(RegistryStore::FilePath());
    if (!store.HasKey(path))
        return ERROR_FILE_NOT_FOUND;
    const RegistryStore::Value* value = store.FindValue(path, NameOf(valueName));
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value->type;
    if (!dataSize)
        return ERROR_SUCCESS;
    DWORD size = static_cast<DWORD>(value->data.size());
    if (data && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    if (data && size > 0)
        std::memcpy(data, value->data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

LONG RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR value, LONG* valueSize) {
    if (value && !valueSize)
        return ERROR_INVALID_PARAMETER;
    HKEY opened = nullptr;
    LONG rc = RegOpenKeyExA(key, subKey, 0, KEY_QUERY_VALUE, &opened);
    if (rc != ERROR_SUCCESS)
        return rc;
    std::string path = opened->path;
    RegCloseKey(opened);

    RegistryStore store = RegistryStore::Read(RegistryStore::FilePath());
    const RegistryStore::Value* found = store.FindValue(path, "");
    // A key without a default value reads as an empty text, as the old call always did.
    std::string text = found ? found->data : std::string();
    if (text.empty() || text.back() != '\0')
        text += '\0';
    if (!valueSize)
        return ERROR_SUCCESS;
    LONG size = static_cast<LONG>(text.size());
    if (value && *valueSize < size) {
        *valueSize = size;
        return ERROR_MORE_DATA;
    }
    if (value)
        std::memcpy(value, text.data(), text.size());
    *valueSize = size;
    return ERROR_SUCCESS;
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data,
                    DWORD dataSize) {
    std::string path;
    REGSAM access;
    if (!Resolve(key, path, access))
        return ERROR_INVALID_HANDLE;
    if ((access & KEY_SET_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    if (!data && dataSize > 0)
        return ERROR_INVALID_PARAMETER;

    std::string name = NameOf(valueName);
    std::string bytes =
        dataSize > 0 ? std::string(reinterpret_cast<const char*>(data), dataSize) : std::string();
    // The entry is named after the value as stored, whatever spelling this call used.
    std::string storedName = name;
    LONG rc = RegistryStore::Modify(RegistryStore::FilePath(), [&](RegistryStore& store) {
        store.SetValue(path, name, type, bytes);
        if (const RegistryStore::Value* value = store.FindValue(path, name))
            storedName = value->name;
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS && IsRunKey(path) && AutostartEntry::IsMirrorable(storedName)) {
        // A value that names no program we could start must not leave an old entry behind.
        std::string command = RunCommand(type, bytes);
        if (command.empty() || !AutostartEntry::Write(storedName, command))
            AutostartEntry::Remove(storedName);
    }
    return rc;
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    std::string path;
    REGSAM access;
    if (!Resolve(key, path, access))
        return ERROR_INVALID_HANDLE;
    if ((access & KEY_SET_VALUE) == 0)
        return ERROR_ACCESS_DENIED;

    std::string name = NameOf(valueName);
    std::string storedName = name;
    LONG rc = RegistryStore::Modify(RegistryStore::FilePath(), [&](RegistryStore& store) {
        if (const RegistryStore::Value* value = store.FindValue(path, name))
            storedName = value->name;
        return store.DeleteValue(path, name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    // The entry goes even when the store had no value: it must not outlive the registration.
    if ((rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) && IsRunKey(path) &&
        AutostartEntry::IsMirrorable(storedName))
        AutostartEntry::Remove(storedName);
    return rc;
}

LONG RegCloseKey(HKEY key) {
    if (RootName(key))
        return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> guard(g_handlesMutex);
        if (!key || g_handles.erase(key) == 0)
            return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}
