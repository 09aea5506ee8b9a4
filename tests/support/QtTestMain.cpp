#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Widget tests need one application object for the whole run. The offscreen
// platform is the tests' own unless their environment or command line names
// another: ctest lists the cases by running the program, without the tests'
// environment, and Wine passes no QT_* variable to a Windows program at all,
// so the platform goes on the command line.
int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    bool platformGiven = std::getenv("QT_QPA_PLATFORM") != nullptr;
    for (int i = 1; i < argc; ++i)
        platformGiven = platformGiven || std::strcmp(argv[i], "-platform") == 0;
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    if (!platformGiven)
        arguments.insert(arguments.begin() + 1, { platform, offscreen });
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(count, arguments.data());
    ::testing::InitGoogleTest(&count, arguments.data());
    return RUN_ALL_TESTS();
}
