/*
 * A distinct type for edit controls, adding nothing to CWnd.
 */
#pragma once

#include "CWnd.h"

class CEdit : public CWnd {};
