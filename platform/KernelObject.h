// Base of every object a HANDLE can name. Each kind of object (section, mutex, registry
// key, ...) derives from it; CloseHandle destroys it through the virtual destructor.
#pragma once

struct KernelObject {
    KernelObject();
    virtual ~KernelObject();

    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    // True while `object` is a live kernel object of this process, so that a stale or
    // made-up handle is refused instead of being dereferenced.
    static bool IsLive(const KernelObject* object);
};
