/*
 * Keeps the address of each constructed object in one mutex-guarded set, so a handle can be
 * checked by lookup alone, without touching the memory it points to.
 */
#include "KernelObject.h"

#include <mutex>
#include <unordered_set>

namespace {

struct LiveSet {
    std::mutex lock;
    std::unordered_set<const KernelObject*> objects;
};

// Never destroyed: objects owned by globals may still close after static destruction began.
LiveSet& Live() {
    static LiveSet* live = new LiveSet;
    return *live;
}

} // namespace

KernelObject::KernelObject() {
    LiveSet& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.objects.insert(this);
}

KernelObject::~KernelObject() {
    LiveSet& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    // Runs after the derived destructors, so the address still counts as live while they work.
    live.objects.erase(this);
}

bool KernelObject::IsLive(const KernelObject* object) {
    if (!object)
        return false;
    LiveSet& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    return live.objects.count(object) != 0;
}
