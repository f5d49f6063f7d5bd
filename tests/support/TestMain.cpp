#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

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

// CTest counts a run whose every case skipped as skipped, from this line; a run of several cases
// that ran any of them counts by what they did.
class SkippedRunNote : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& test) override
    {
        if (test.skipped_test_count() > 0 && test.successful_test_count() == 0 && test.failed_test_count() == 0)
            std::printf("Every test of this run was skipped.\n");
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
    ::testing::UnitTest::GetInstance()->listeners().Append(new SkippedRunNote);
    return RUN_ALL_TESTS();
}
