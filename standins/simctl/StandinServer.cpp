/*
 * Runs each call in a process forked from an already started server, which saves the start-up
 * cost. The server binds a Unix socket, reports that it is ready and then polls its starter, the
 * listener and two pidfds per call. A new connection is accepted and forked; the child rebuilds
 * the caller's surroundings from the request, answers that it has started and runs the entry
 * function. The server keeps its own copy of the connection, reaps the child and sends the final
 * status. If the starter ends, the remaining children are killed and the server returns.
 */
#include "StandinServer.h"

#include "client/ServerProtocol.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>

namespace quorvel::standin::StandinServer {

namespace {

// Zero in the server and in a direct run; runCall sets it in the forked child only.
pid_t caller = 0;

// A pidfd keeps referring to the same process even if its number is reused, and polls as readable
// once that process has ended.
int pidfdOpen(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

void pidfdKill(int pidfd)
{
    ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
}

// Closes every descriptor from 3 on but those in `kept`.
void closeAllBut(std::vector<int> kept)
{
    // The loop closes the gaps between kept descriptors, so it needs them in ascending order. For
    // {5, 3} it keeps 3, closes 4, keeps 5 and finally closes everything from 6 up.
    std::sort(kept.begin(), kept.end());
    unsigned first = 3;
    for (const int fd : kept) {
        if (fd >= int(first)) {
            if (fd > int(first))
                ::close_range(first, unsigned(fd) - 1, 0);
            first = unsigned(fd) + 1;
        }
    }
    ::close_range(first, ~0U, 0);
}

// A stream socket may deliver fewer bytes than asked for, so reading goes on until the count is
// met. End of stream before that is a failure.
bool readExactly(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

// Sends one fixed-size answer, with the pidfd attached as ancillary data if there is one. The
// flags keep a vanished client from raising SIGPIPE and a client that does not read from stalling
// the server.
bool sendAnswer(int connection, standin_answer answer, int pidfd = -1)
{
    iovec part {&answer, sizeof answer};
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    if (pidfd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &pidfd, sizeof(int));
    }
    return ::sendmsg(connection, &message, MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(sizeof answer);
}

// The call's process: takes the caller's state from the request, tells the caller that it runs and
// runs the stand-in. Ends without a word when the request cannot be taken, and the caller then runs
// the stand-in itself.
[[noreturn]] void runCall(int connection, pid_t callerPid, Entry entry)
{
    // Drops the listener, the starter's pidfd and the other calls' connections inherited through
    // the fork, which this child would otherwise hold open.
    closeAllBut({connection});
    standin_request request {};
    int fds[STANDIN_REQUEST_FDS] = {-1, -1, -1, -1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof fds)] {};
    iovec head {&request, sizeof request};
    msghdr message {};
    message.msg_iov = &head;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got;
    do
        got = ::recvmsg(connection, &message, MSG_WAITALL | MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    // Descriptors are taken only when the full set arrives in one message; otherwise the -1
    // entries remain and the check below ends the call.
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS
            && header->cmsg_len == CMSG_LEN(sizeof fds))
            std::memcpy(fds, CMSG_DATA(header), sizeof fds);
    }
    // The size limit is checked before the allocation that depends on it.
    if (got != ssize_t(sizeof request) || request.magic != STANDIN_REQUEST_MAGIC || request.bytes > STANDIN_REQUEST_MAX
        || request.argc == 0 || std::find(std::begin(fds), std::end(fds), -1) != std::end(fds))
        ::_exit(127);
    // Kept to the end of the process: the environment's strings live here.
    char* strings = static_cast<char*>(std::malloc(request.bytes + 1));
    if (!strings || !readExactly(connection, strings, request.bytes))
        ::_exit(127);
    // The added zero byte ends the last word even if the sender left it unterminated, so strlen
    // stays inside the buffer.
    strings[request.bytes] = '\0';
    std::vector<char*> words;
    // Words lie back to back, each ended by a zero byte: the four bytes of "a" and "b" with their
    // zeros give two words, which fits one argument and one variable. An empty word counts too.
    for (char* word = strings; word < strings + request.bytes; word += std::strlen(word) + 1)
        words.push_back(word);
    if (words.size() != size_t(request.argc) + request.envc)
        ::_exit(127);
    std::vector<char*> argv(words.begin(), words.begin() + request.argc);
    argv.push_back(nullptr);

    // The server keeps 0 to 2 open on /dev/null, so the received descriptors have higher numbers
    // and no dup2 here overwrites one still to be copied.
    for (int stream = 0; stream < 3; ++stream) {
        if (::dup2(fds[stream], stream) < 0)
            ::_exit(127);
    }
    if (::fchdir(fds[3]) != 0)
        ::_exit(127);
    ::umask(mode_t(request.umask));
    ::clearenv();
    for (size_t i = request.argc; i < words.size(); ++i)
        ::putenv(words[i]);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int number = 1; number <= 64 && number < NSIG; ++number) {
        // Signal n is bit n - 1, so SIGPIPE, number 13, is the mask value 4096. SIGKILL and
        // SIGSTOP cannot be ignored and are left out.
        const uint64_t bit = uint64_t(1) << (number - 1);
        if ((request.ignored & bit) && number != SIGKILL && number != SIGSTOP)
            std::signal(number, SIG_IGN);
        if (request.blocked & bit)
            sigaddset(&blocked, number);
    }
    // The child was forked from the server and has its CPU affinity; the caller's is copied if
    // possible, and a failure does not stop the call.
    cpu_set_t cores;
    if (::sched_getaffinity(callerPid, sizeof cores, &cores) == 0)
        ::sched_setaffinity(0, sizeof cores, &cores);
    caller = callerPid;

    const int self = pidfdOpen(::getpid());
    if (self < 0 || !sendAnswer(connection, {STANDIN_STARTED, int32_t(::getpid())}, self))
        ::_exit(127);
    // Leaves entry with the three standard streams alone. The connection can go too, because the
    // server reports the end through its own copy.
    closeAllBut({});
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    const int status = entry(int(request.argc), argv.data());
#if defined(__SANITIZE_ADDRESS__)
    std::exit(status); // the leak check runs at exit
#else
    // What main's return would do for the caller: the streams' last bytes. The libraries' finalizers
    // write to pages the process shares with the server and would cost it more than the call.
    std::fflush(nullptr);
    ::_exit(status);
#endif
}

// One running call as the server sees it. The record owns its three descriptors, which end closes;
// callerGone suppresses both the final answer and further polling of the caller.
struct Call {
    int connection = -1;
    int callerPidfd = -1;
    pid_t child = 0;
    int childPidfd = -1;
    bool callerGone = false;
};

// Waits for the child, so it is called only once the child has ended or been killed. The status
// sent is the raw wait status: an exit code of 1 travels as 256.
void end(Call& call)
{
    int status = 0;
    while (::waitpid(call.child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!call.callerGone)
        sendAnswer(call.connection, {STANDIN_ENDED, status});
    ::close(call.connection);
    ::close(call.callerPidfd);
    ::close(call.childPidfd);
}

// Accepts until the non-blocking listener has nothing left, so one wake-up handles a whole burst
// of connections.
void take(int listener, std::vector<Call>& calls, Entry entry)
{
    for (;;) {
        const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        ucred peer {};
        socklen_t size = sizeof peer;
        int callerPidfd = -1;
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()
            || (callerPidfd = pidfdOpen(peer.pid)) < 0) {
            ::close(connection); // another user's, or gone already
            continue;
        }
        const pid_t child = ::fork();
        if (child == 0)
            runCall(connection, peer.pid, entry);
        // Without a pidfd the server could not notice the child's end, so such a child is killed
        // and reaped at once. Its number cannot have been reused, as nobody else waits for it.
        const int childPidfd = child > 0 ? pidfdOpen(child) : -1;
        if (childPidfd < 0) {
            if (child > 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
            ::close(connection);
            ::close(callerPidfd);
            continue;
        }
        calls.push_back({connection, callerPidfd, child, childPidfd});
    }
}

} // namespace

pid_t callerProcess()
{
    return caller ? caller : ::getpid();
}

// Without LD_BIND_NOW the program sets it and executes itself again; the second pass finds it set
// and goes on, so this happens once. The result is 0 when the starter ends, 64 when no address can
// be formed and 1 for other failures.
int serve(char** argv, Entry entry)
{
    // Every symbol is bound before the first fork: a call that binds one copies the page it is in.
    if (!std::getenv("LD_BIND_NOW")) {
        ::setenv("LD_BIND_NOW", "1", 1);
        ::execv("/proc/self/exe", argv);
        std::fprintf(stderr, "%s: cannot start: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    const char* token = argv[1];
    struct stat self {};
    sockaddr_un address {};
    const socklen_t addressLength = ::stat("/proc/self/exe", &self) == 0 ? standin_server_address(&address, token, &self) : 0;
    if (!addressLength) {
        std::fprintf(stderr, "simctl-standin-server: the name \"%s\" is too long\n", token);
        return 64;
    }
    const int starter = pidfdOpen(::getppid());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (starter < 0 || listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), addressLength) != 0
        || ::listen(listener, SOMAXCONN) != 0) {
        std::fprintf(stderr, "simctl-standin-server: cannot serve as \"%s\": %s\n", token, std::strerror(errno));
        return 1;
    }
    ::setsid();
    // Written after listen, so a client that connects on seeing it is queued even before the first
    // accept.
    static const char ready[] = "ready\n";
    if (::write(STDOUT_FILENO, ready, sizeof ready - 1) != ssize_t(sizeof ready - 1))
        return 1;
    // Holds none of its starter's descriptors: whoever waits for their end is not kept waiting.
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = 0; stream < 3; ++stream)
        ::dup2(null, stream);
    closeAllBut({starter, listener});

    std::vector<Call> calls;
    std::vector<pollfd> watched;
    for (;;) {
        // Slots 0 and 1 are fixed; call i has its child at 2 + 2i and its caller at 3 + 2i, so
        // call 1 uses slots 4 and 5. The loops below rely on this layout.
        watched.assign({{starter, POLLIN, 0}, {listener, POLLIN, 0}});
        for (const Call& call : calls) {
            watched.push_back({call.childPidfd, POLLIN, 0});
            // poll skips a negative descriptor. The pidfd of an ended caller stays readable and
            // would otherwise wake the loop again and again until the child is reaped.
            watched.push_back({call.callerGone ? -1 : call.callerPidfd, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (watched[0].revents) {
            for (Call& call : calls) {
                pidfdKill(call.childPidfd);
                call.callerGone = true;
                end(call);
            }
            return 0;
        }
        // A caller that has gone takes its call with it: nothing it gave up on writes on.
        for (size_t i = 0; i < calls.size(); ++i) {
            if (watched[2 + 2 * i + 1].revents && !calls[i].callerGone) {
                pidfdKill(calls[i].childPidfd);
                calls[i].callerGone = true;
            }
        }
        // Goes backwards so that erasing a call does not shift the ones still to be visited, whose
        // indexes must match their slots.
        for (size_t i = calls.size(); i-- > 0;) {
            if (watched[2 + 2 * i].revents) {
                end(calls[i]);
                calls.erase(calls.begin() + std::ptrdiff_t(i));
            }
        }
        // Comes last because it appends calls that have no slots in watched yet.
        if (watched[1].revents)
            take(listener, calls, entry);
    }
}

} // namespace quorvel::standin::StandinServer
