// The widget tests' main: a QApplication for every test. Without a platform
// chosen from outside, the tests draw offscreen; QT_QPA_PLATFORM=xcb under an
// X server runs them on the real platform plugin.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char* argv[]) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // A screen that holds the whole window at a device pixel ratio of 2.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUILMO_TEST_SCREENS "/2560x1600.json");
    }
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();  // listing needs no display
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
