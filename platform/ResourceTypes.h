// The shapes of the program's resources (dialog templates, menus, toolbars, strings and
// icons). The data itself lives in res/; the window layer builds windows and menus from it.
#pragma once

#include "WinTypes.h"

enum class ControlKind {
    PushButton,
    DefPushButton,
    AutoCheckBox,
    GroupBox,
    Text, // static text, left-aligned
    Icon, // static icon; `icon` names the icon resource
    ListBox,
    ComboBox, // drop-down list
    Edit,
    TabControl,
};

struct ControlTemplate {
    int id;
    ControlKind kind;
    LPCSTR text;
    int x, y, cx, cy; // dialog units
    DWORD style;
    UINT icon = 0;
    const LPCSTR* initStrings = nullptr; // combo box initialisation data
    int initStringCount = 0;
};

struct DialogTemplate {
    UINT id;
    LPCSTR caption;
    LPCSTR fontFace;
    int pointSize;
    int cx, cy; // dialog units
    DWORD style;
    DWORD exStyle;
    const ControlTemplate* controls;
    int controlCount;
};

struct MenuItemTemplate {
    UINT id; // 0 for a separator
    LPCSTR text;
    int depth; // 0: a top-level pop-up, 1: an item inside it
};

struct MenuTemplate {
    UINT id;
    const MenuItemTemplate* items;
    int itemCount;
};

struct ToolbarTemplate {
    UINT id;
    int buttonWidth, buttonHeight;
    const UINT* buttons; // command ids; 0 for a separator
    int buttonCount;
    const char* const* bitmap; // XPM image strip, one image per non-separator button
};

struct StringResource {
    UINT id;
    LPCSTR text;
};

struct IconResource {
    UINT id;
    const char* const* image; // XPM lines
};

struct ResourceTable {
    const DialogTemplate* dialogs;
    int dialogCount;
    const MenuTemplate* menus;
    int menuCount;
    const ToolbarTemplate* toolbars;
    int toolbarCount;
    const StringResource* strings;
    int stringCount;
    const IconResource* icons;
    int iconCount;
};
