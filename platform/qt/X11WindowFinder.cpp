/*
 * Searches the X server for an exact title over a connection opened and closed within the call. It
 * gathers the root window's children and their children, then compares the title properties of
 * each, first in UTF-8, then in Latin-1. Each request waits for its reply, and whatever cannot be
 * read counts as no match. The answer is a snapshot: a window may appear right after it.
 */
#include "X11WindowFinder.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// xcb allocates replies with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    // The 1 asks for existing atoms only: a name that no client has interned gives XCB_ATOM_NONE,
    // and Property then returns at once.
    auto cookie = xcb_intern_atom(c, 1, static_cast<uint16_t>(std::string(name).size()), name);
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string Property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_ATOM_NONE)
        return {};
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes.
    auto cookie = xcb_get_property(c, 0, w, property, type, 0, 1024);
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(length));
}

} // namespace

bool X11WindowFinder::Exists(const QString& title) {
    if (QGuiApplication::platformName() != "xcb")
        return false;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns an object even when it fails, and that too must be disconnected, so the
    // guard comes before the error check.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> guard(c, xcb_disconnect);
    if (!c || xcb_connection_has_error(c))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // A display of ":0.1" gives screen number 1, hence one step along the list of screens.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return false;
    const xcb_atom_t netWmName = Atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const std::string wanted = title.toStdString();
    const std::string wantedLatin1 = title.toLatin1().toStdString();

    auto cookie = xcb_query_tree(c, it.data->root);
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookie, nullptr));
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Top-level windows are the root's children, or one level below them under a
    // reparenting window manager.
    std::vector<xcb_window_t> candidates(children, children + count);
    for (int i = 0; i < count; ++i) {
        auto sub = xcb_query_tree(c, children[i]);
        XcbReply<xcb_query_tree_reply_t> subTree(xcb_query_tree_reply(c, sub, nullptr));
        // A window closed since the first query gives no reply; the others still count.
        if (!subTree)
            continue;
        const xcb_window_t* grand = xcb_query_tree_children(subTree.get());
        candidates.insert(candidates.end(), grand,
                          grand + xcb_query_tree_children_length(subTree.get()));
    }
    for (xcb_window_t w : candidates) {
        if (Property(c, w, netWmName, utf8) == wanted)
            return true;
        if (Property(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == wantedLatin1)
            return true;
    }
    return false;
}
