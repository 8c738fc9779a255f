#include "platform/qt/ResourceTable.h"
#include "res/Resources.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

namespace testenv {
void InstallListener();
}

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    testenv::InstallListener();
    // One application object for the whole run; GUI tests need it, the others ignore it.
    QApplication app(argc, argv);
    SetResourceTable(&g_resourceTable);
    return RUN_ALL_TESTS();
}
