// The shared launch of children: the signals a child starts with, its process group, its pipes,
// and a launch that fails leaving nothing behind.
#include "process/SpawnedChild.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {
namespace {

// A signal mask line of /proc/<pid>/status, such as "SigIgn".
std::uint64_t maskOf(pid_t pid, const QByteArray& name)
{
    // The callers expect a zero mask or a missing signal, so both failures below answer with all
    // bits set: an unreadable status file or an absent line makes those expectations fail rather
    // than pass by accident.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return ~0ULL;
    // The colon is part of the match, so a longer field name with the same beginning is not taken.
    // The value is hexadecimal without a prefix, hence the explicit base 16.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().toULongLong(nullptr, 16);
    return ~0ULL;
}

bool has(std::uint64_t mask, int signal)
{
    // Signal numbers start at 1 while bits start at 0: SIGINT is 2, so it sits at bit 1, and a
    // mask of 0x2 means SIGINT alone.
    return (mask >> (signal - 1)) & 1;
}

// Everything until the end of the pipe.
std::string readAll(int fd)
{
    std::string bytes;
    char buffer[4096];
    for (;;) {
        // The descriptor is non-blocking, so the poll does the waiting. When it times out, the
        // read gives EAGAIN and the loop goes round again; only the end of the pipe or another
        // error ends it.
        pollfd item{fd, POLLIN, 0};
        ::poll(&item, 1, 5000);
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EAGAIN)
            return bytes;
    }
}

void reap(SpawnedChild& child)
{
    // The kill has to come before the wait, which would otherwise last as long as the child
    // sleeps. The wait then collects the child so that no zombie stays behind.
    pidfdSendSignal(child.pidfd, SIGKILL);
    ::waitpid(child.pid, nullptr, 0);
    for (int* fd : {&child.pidfd, &child.standardOutput, &child.standardError, &child.standardInput})
        closeQuietly(*fd);
}

TEST(SpawnedChild, startsWithTheListedSignalsAtTheirDefaultsAndInTheGroupAsked)
{
    // This program ignores SIGINT and SIGTERM and blocks SIGUSR1 while it launches.
    const auto oldInt = std::signal(SIGINT, SIG_IGN);
    const auto oldTerm = std::signal(SIGTERM, SIG_IGN);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    // The old mask is kept in `previous`, because a blocked signal would otherwise stay blocked in
    // this thread for the tests that follow.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    for (const bool ownGroup : {false, true}) {
        SCOPED_TRACE(ownGroup ? "own group" : "our group");
        auto child = SpawnedChild::spawn("/bin/sleep", {"30"},
                                         {.pipeStandardInput = false,
                                          .environment = nullptr,
                                          .ownProcessGroup = ownGroup,
                                          .defaultSignals = {SIGINT}});
        ASSERT_TRUE(child);
        EXPECT_EQ(maskOf(child->pid, "SigBlk"), 0u);
        const std::uint64_t ignored = maskOf(child->pid, "SigIgn");
        EXPECT_FALSE(has(ignored, SIGINT));
        EXPECT_TRUE(has(ignored, SIGTERM)); // not listed: inherited
        // A process leads its own group exactly when the group id equals its pid, so one
        // comparison covers both rounds of the loop.
        EXPECT_EQ(::getpgid(child->pid) == child->pid, ownGroup);
        EXPECT_EQ(child->standardInput, -1);
        for (const int fd : {child->standardOutput, child->standardError}) {
            EXPECT_GT(fd, STDERR_FILENO);
            EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK);
            EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        }
        reap(*child);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
}

TEST(SpawnedChild, itsPipesCarryInputOutputAndErrorAndAFailedLaunchSaysWhy)
{
    auto child = SpawnedChild::spawn("/bin/sh", {"-c", "cat; echo oops >&2"},
                                     {.pipeStandardInput = true,
                                      .environment = nullptr,
                                      .ownProcessGroup = false,
                                      .defaultSignals = {SIGPIPE}});
    ASSERT_TRUE(child);
    ASSERT_GE(child->standardInput, 0);
    // The seven bytes fit into an empty pipe, so this write cannot block even if the child has not
    // started reading.
    ASSERT_EQ(::write(child->standardInput, "echoed\n", 7), 7);
    // `cat` ends only at the end of its input. Without this close the shell would never reach its
    // `echo`, and reading the output to its end would not finish.
    closeQuietly(child->standardInput);
    EXPECT_EQ(readAll(child->standardOutput), "echoed\n");
    EXPECT_EQ(readAll(child->standardError), "oops\n");
    int status = 0;
    ASSERT_EQ(::waitpid(child->pid, &status, 0), child->pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    closeQuietly(child->pidfd);
    closeQuietly(child->standardOutput);
    closeQuietly(child->standardError);

    const auto missing = SpawnedChild::spawn("/nonexistent/tool", {}, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), ENOENT);
}

} // namespace
} // namespace quorvel
