// The window layer's resources: the table the program hands over and the lookups that
// build windows, menus, toolbars and texts from it.
#pragma once

#include "platform/ResourceTypes.h"

// The program hands its table over at start-up, before any window is made; the layer keeps
// only the pointer. Returns the table it had, so that a test can put it back. Without a table
// every lookup finds nothing.
const ResourceTable* SetResourceTable(const ResourceTable* table);

const DialogTemplate* FindDialogResource(UINT id);
const MenuTemplate* FindMenuResource(UINT id);
const ToolbarTemplate* FindToolbarResource(UINT id);
const IconResource* FindIconResource(UINT id);
LPCSTR FindStringResource(UINT id);
