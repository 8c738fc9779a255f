// Message maps: a table per class from message, notification code and control or command
// id to a handler, searched from the most derived class to its bases.
#pragma once

#include "platform/WinTypes.h"

// Builds a static handler table for a class and links it to the table of its base class. The class
// declares its map with one macro; in the source file the opening macro starts a function and an
// array, the ON_ macros add entries and the closing macro ends both. Each entry wraps a member
// function in a plain function of one common signature, so a search needs no knowledge of the
// class it serves.
class CCmdTarget;

using MessageHandler = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// The macros here enter a single id as both firstId and lastId, and zeros where code or id plays
// no part. A null handler marks the end of a table.
struct MessageMapEntry {
    UINT message; // a window message, WM_COMMAND, WM_NOTIFY or a reflected message
    UINT code;    // notification code (WM_COMMAND, WM_NOTIFY)
    UINT firstId; // control or command ids, inclusive (WM_COMMAND, WM_NOTIFY)
    UINT lastId;
    MessageHandler handler;
};

// The base is reached through a function rather than a pointer to its table, so that table is set
// up when first asked for and the order in which source files are initialized does not matter.
struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

// The lParam of WM_NOTIFY points to this. CWnd::OnNotify finds the sending control by hwndFrom,
// then searches its own map by code and idFrom.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// The static function lets a derived class link to this map without an object; the virtual one
// finds the map of an object's actual class. Members declared after the macro are protected until
// another access label follows.
#define DECLARE_MESSAGE_MAP()                                                                      \
protected:                                                                                         \
    static const MessageMap* GetThisMessageMap();                                                  \
    const MessageMap* GetMessageMap() const override;

// Leaves both function and array open, so only entry macros may stand between it and
// END_MESSAGE_MAP. ThisClass serves the handlers' cast and stays unused in an empty table;
// TheBaseClass serves the closing macro.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                     \
    const MessageMap* theClass::GetMessageMap() const {                                            \
        return GetThisMessageMap();                                                                \
    }                                                                                              \
    const MessageMap* theClass::GetThisMessageMap() {                                              \
        using ThisClass [[maybe_unused]] = theClass;                                               \
        using TheBaseClass = baseClass;                                                            \
        static const MessageMapEntry entries[] = {

// The null entry is the only end mark, since the map stores no count. The named base class must
// itself have a GetThisMessageMap.
#define END_MESSAGE_MAP()                                                                          \
    { 0, 0, 0, 0, nullptr }                                                                        \
    }                                                                                              \
    ;                                                                                              \
    static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries};                     \
    return &map;                                                                                   \
    }

// The lambda captures nothing, which is what lets it convert to a MessageHandler pointer. The cast
// is unchecked, so the target must really be an object of the class that owns the map. A comma in
// the body has to stand inside parentheses, or the preprocessor splits the argument.
#define VELMORA_HANDLER(body)                                                                      \
    [](CCmdTarget* target, [[maybe_unused]] WPARAM wParam,                                         \
       [[maybe_unused]] LPARAM lParam) -> LRESULT {                                                \
        [[maybe_unused]] auto* self = static_cast<ThisClass*>(target);                             \
        body                                                                                       \
    }

// The handler takes no arguments and the message's result is 0. The trailing comma belongs to the
// macro, so entries are written without separators.
#define ON_COMMAND(id, fn)                                                                         \
    { WM_COMMAND, 0, (id), (id), VELMORA_HANDLER(self->fn(); return 0;) }                          \
    ,
// The code comes before the id here: ON_CONTROL(2, 5, OnX) matches code 2 from control 5 alone.
#define ON_CONTROL(code, id, fn)                                                                   \
    { WM_COMMAND, (code), (id), (id), VELMORA_HANDLER(self->fn(); return 0;) }                     \
    ,
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
// Goes into the control's own class, not the parent's. The id is 0 because OnChildNotify searches
// with 0, and what the handler stores in result, 0 if nothing, becomes the message's result.
#define ON_NOTIFY_REFLECT(code, fn)                                                                \
    {                                                                                              \
        WM_REFLECT_BASE + WM_NOTIFY, (code), 0, 0,                                                 \
            VELMORA_HANDLER(LRESULT result = 0;                                                    \
                            self->fn(reinterpret_cast<NMHDR*>(lParam), &result); return result;)   \
    }                                                                                              \
    ,
// The mapped function replaces the default handling, so it must pass on the commands it does not
// treat itself.
#define ON_WM_SYSCOMMAND()                                                                         \
    {                                                                                              \
        WM_SYSCOMMAND, 0, 0, 0,                                                                    \
            VELMORA_HANDLER(self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;)      \
    }                                                                                              \
    ,
#define ON_WM_PAINT()                                                                              \
    { WM_PAINT, 0, 0, 0, VELMORA_HANDLER(self->OnPaint(); return 0;) }                             \
    ,
// The handle that the function returns is the message's result, so it is not replaced by 0 as in
// the entries around it.
#define ON_WM_QUERYDRAGICON()                                                                      \
    {                                                                                              \
        WM_QUERYDRAGICON, 0, 0, 0,                                                                 \
            VELMORA_HANDLER(return reinterpret_cast<LRESULT>(self->OnQueryDragIcon());)            \
    }                                                                                              \
    ,
// One function serves all timers of the window and tells them apart by the id given to SetTimer.
#define ON_WM_TIMER()                                                                              \
    {                                                                                              \
        WM_TIMER, 0, 0, 0,                                                                         \
            VELMORA_HANDLER(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)               \
    }                                                                                              \
    ,
// DestroyWindow sends this message before it detaches anything, so the function can still use the
// handle, the widget and the controls.
#define ON_WM_DESTROY()                                                                            \
    { WM_DESTROY, 0, 0, 0, VELMORA_HANDLER(self->OnDestroy(); return 0;) }                         \
    ,
// The argument is nonzero when the session really ends and zero when the ending was called off.
#define ON_WM_ENDSESSION()                                                                         \
    {                                                                                              \
        WM_ENDSESSION, 0, 0, 0,                                                                    \
            VELMORA_HANDLER(self->OnEndSession(static_cast<BOOL>(wParam)); return 0;)              \
    }                                                                                              \
    ,
