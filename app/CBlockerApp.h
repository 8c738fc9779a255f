// The application object: one copy per desktop, running the main dialog for the whole life
// of the program.
#pragma once

#include "platform/qt/CWinApp.h"

class CBlockerApp : public CWinApp {
public:
    CBlockerApp();

    BOOL InitInstance() override;
    void WinHelp(std::uintptr_t data, UINT command) override;
};
