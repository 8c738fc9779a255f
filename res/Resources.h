// The program's resource table, handed to the window layer at start-up.
#pragma once

#include "platform/ResourceTypes.h"

extern const ResourceTable g_resourceTable;
