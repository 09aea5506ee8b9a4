#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Widget tests need one application object for the whole run. The offscreen
// platform is the tests' own unless their environment names another: ctest
// lists the cases by running the program, without the tests' environment.
int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
