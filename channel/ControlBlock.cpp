// The record is a plain layout; this unit only makes sure its checks are compiled.
#include "ControlBlock.h"
