#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>

int main(int argc, char** argv)
{
    // Widget tests draw nowhere; window tests set their own display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
