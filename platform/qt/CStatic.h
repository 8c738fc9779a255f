/*
 * A distinct type for static controls, adding nothing to CWnd.
 */
#pragma once

#include "CWnd.h"

class CStatic : public CWnd {};
