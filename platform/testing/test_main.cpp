// Shared main of the unit tests: every test process gets its own KALEON_HOME,
// so no test reads or writes the user's settings.
#include "platform/main_thread.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    platform::testsupport::useFreshHome();
    platform::setMainThread();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
