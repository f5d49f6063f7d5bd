#include "ProcessTestSupport.h"
#include "RunEventsUntil.h"
#include "platform/DescriptorReserve.h"
#include "process/ProcessRunner.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quorvel {
namespace {

using Error = ProcessRunnerError;

// Takes every descriptor this process may still open, as a limit lowered while it runs would;
// gives them back when it goes.
class DescriptorShortage {
public:
    DescriptorShortage()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        for (const QString& entry : QDir("/proc/self/fd").entryList(QDir::Files | QDir::System))
            highest = std::max(highest, entry.toInt());
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(highest) + 1;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            m_taken.push_back(fd);
    }
    ~DescriptorShortage()
    {
        for (const int fd : m_taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

TEST(DescriptorReserve, OutOfDescriptorsAChildIsRefusedAndTheToolkitStillGetsItsThreadsUntilTheyAreBack)
{
    if (const char* why = test::descriptorShortageUnderSanitizers())
        GTEST_SKIP() << why;
    DescriptorReserve::claim(4);
    ASSERT_TRUE(DescriptorReserve::isHeld());
    {
        DescriptorShortage shortage;
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt);
            const auto refused = test::await(ProcessRunner::run(QStringLiteral("/bin/true"), {}));
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().message(), "Failed to launch process: " + qt_error_string(EMFILE));
            EXPECT_FALSE(DescriptorReserve::isHeld());
        }
        // A new thread needs a descriptor for its event loop's wake-up; without one the toolkit
        // aborts the program.
        std::unique_ptr<QThread> thread(QThread::create([] { }));
        thread->start();
        EXPECT_TRUE(thread->wait());
    }
    const auto started = test::await(ProcessRunner::run(QStringLiteral("/bin/true"), {}));
    EXPECT_TRUE(started) << started.error().message().toStdString();
    EXPECT_TRUE(DescriptorReserve::isHeld()) << "the reserve is taken again once descriptors are back";
    DescriptorReserve::claim(0);
}

TEST(DescriptorReserve, OutOfDescriptorsAThreadStartedBeforeAnyLookStillGetsItsWakeUp)
{
    if (const char* why = test::descriptorShortageUnderSanitizers())
        GTEST_SKIP() << why;
    DescriptorReserve::claim(4);
    ASSERT_TRUE(DescriptorReserve::isHeld());
    {
        DescriptorShortage shortage;
        // Nothing has looked since the descriptors ran out (as when the last one goes in the middle
        // of a paint that starts the toolkit's painting threads): the thread's own wake-up is the
        // first to find none, and the toolkit aborts the program when it cannot make one.
        std::unique_ptr<QThread> thread(QThread::create([] { }));
        thread->start();
        EXPECT_TRUE(thread->wait());
        EXPECT_FALSE(DescriptorReserve::isHeld());
    }
    DescriptorReserve::claim(0);
}

} // namespace
} // namespace quorvel
