// The root of everything that receives commands through a message map.
#pragma once

#include "MessageMap.h"

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Looks the message up in this object's maps, most derived first; true when handled.
    bool DispatchThroughMap(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam,
                            LRESULT* result);

protected:
    static const MessageMap* GetThisMessageMap();
    virtual const MessageMap* GetMessageMap() const;
};
