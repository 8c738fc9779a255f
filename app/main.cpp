#include "app/CBlockerApp.h"

CBlockerApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
