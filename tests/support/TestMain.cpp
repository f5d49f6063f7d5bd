#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Objects that die with a test ask their running work to stop, and that work answers through the
// event loop, as the program's own does. The loop runs once more after each test so that the
// answers arrive and the waiting tasks end, instead of staying suspended until exit.
// The same after a suite, whose shared objects go in its own teardown.
class PostedEventsDrain : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { drain(); }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { drain(); }

    static void drain()
    {
        for (int round = 0; round < 5; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Widget tests draw nowhere; window tests set their own display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PostedEventsDrain);
    return RUN_ALL_TESTS();
}
