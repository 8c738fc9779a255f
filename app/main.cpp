/*
 * Answers --help or --version and ends, else prints any data-folder notice, installs the resource
 * table and runs the application.
 */
#include "app/CBlockerApp.h"
#include "app/StartOptions.h"
#include "platform/qt/ResourceTable.h"
#include "res/Resources.h"

#include <cstdio>

CBlockerApp theApp;

int main(int argc, char** argv) {
    // Output is buffered, so a failed write may show only at the flush; the status is then 1.
    if (StartOptions::Answer(argc, argv, stdout))
        return std::fflush(stdout) == 0 ? 0 : 1;
    StartOptions::NoticeMissingDataFolder(stderr);
    SetResourceTable(&g_resourceTable);
    return AfxWinMain(argc, argv);
}
