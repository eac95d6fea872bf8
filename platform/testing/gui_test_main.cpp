// Shared main of the window tests: the offscreen platform, a pinned font so
// that text metrics do not depend on the machine, and a private KALEON_HOME.
#include "platform/main_thread.h"
#include "platform/qt_main_thread.h"
#include "platform/testing/test_home.h"

#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    platform::testsupport::useFreshHome();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setFont(QFont("DejaVu Sans", 9));
    platform::installQtMainThread(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
