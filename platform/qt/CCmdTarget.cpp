/*
 * Finds a message's handler by walking the tables from the object's own map through its base maps.
 * The first matching entry wins, so a derived class overrides its base. A null handler ends a
 * table and a null base ends the walk.
 */
#include "CCmdTarget.h"

const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {{0, 0, 0, 0, nullptr}};
    static const MessageMap map = {nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

bool CCmdTarget::DispatchThroughMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam,
                                    LRESULT* result) {
    // Commands and notifications match on code and an inclusive id range; other messages match on
    // the number alone, save reflected notifications, which also compare the code.
    const bool keyedById = message == WM_COMMAND || message == WM_NOTIFY;
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageMapEntry* e = map->entries; e->handler; ++e) {
            if (e->message != message)
                continue;
            if (keyedById && (e->code != code || id < e->firstId || id > e->lastId))
                continue;
            if (!keyedById && message == WM_REFLECT_BASE + WM_NOTIFY && e->code != code)
                continue;
            LRESULT r = e->handler(this, wParam, lParam);
            if (result)
                *result = r;
            return true;
        }
    }
    return false;
}
