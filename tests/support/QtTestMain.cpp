#include <QApplication>
#include <gtest/gtest.h>

// Widget tests need one application object for the whole run; the offscreen
// platform is chosen by the test's environment.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
