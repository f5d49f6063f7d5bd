/* xcrun: hands the call to the stand-in's server when one runs for this build, else runs the full
   stand-in (xcrun-standin, beside this file) in its place. Loading the full stand-in's libraries
   costs far more than most calls; the server has them loaded and forks a process per call, which
   takes this process's arguments, environment, working folder, umask, signal state and standard
   streams. This process waits for that one, passes on the signals it gets and ends as it ended.
   Plain C, linked statically: it maps a few pages and no library. */

#define _GNU_SOURCE
#include "ServerProtocol.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <fcntl.h>

extern char** environ;

/* The call's process, once it has started; what the signals this process gets are passed on to. */
static volatile int running = -1;

/* The signals another process sends to stop or tell the stand-in something; they go on to the call. */
static const int passedOn[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};

static void passOn(int signalNumber)
{
    const int saved = errno;
    if (running >= 0)
        syscall(SYS_pidfd_send_signal, running, signalNumber, NULL, 0);
    errno = saved;
}

static int streq(const char* a, const char* b) { return a && b && strcmp(a, b) == 0; }

/* Calls that run until a signal ends them keep today's process, so that signals and what others
   read of the process (its maps, its loader) stay exactly those of the stand-in. */
static int runsItself(int argc, char** argv)
{
    if (argc > 4 && streq(argv[1], "simctl")) {
        if (streq(argv[2], "spawn") && streq(argv[4], "log"))
            return 1;
        if (streq(argv[2], "io") && streq(argv[4], "recordVideo"))
            return 1;
    }
    /* Whoever sets the loader's switches means to watch or change what this process loads. */
    for (char** variable = environ; *variable; ++variable) {
        if (strncmp(*variable, "LD_", 3) == 0)
            return 1;
    }
    return 0;
}

static void runDirectly(const char* full, char** argv, const sigset_t* mask)
{
    sigprocmask(SIG_SETMASK, mask, NULL);
    execv(full, argv);
    fprintf(stderr, "xcrun: cannot run %s: %s\n", full, strerror(errno));
    _exit(127);
}

static int sendAll(int socket, const struct iovec* parts, int count)
{
    struct iovec local[3];
    memcpy(local, parts, sizeof(struct iovec) * (size_t)count);
    struct iovec* part = local;
    while (count > 0) {
        const ssize_t sent = writev(socket, part, count);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        size_t left = (size_t)sent;
        while (count > 0 && left >= part->iov_len) {
            left -= part->iov_len;
            ++part;
            --count;
        }
        if (count > 0) {
            part->iov_base = (char*)part->iov_base + left;
            part->iov_len -= left;
        }
    }
    return 0;
}

/* One answer, with the pidfd that `started` carries. 0 at the end of the stream, -1 on an error. */
static int readAnswer(int socket, struct standin_answer* answer, int* pidfd)
{
    char control[CMSG_SPACE(sizeof(int))];
    struct iovec part = {answer, sizeof *answer};
    struct msghdr message = {.msg_iov = &part, .msg_iovlen = 1, .msg_control = control, .msg_controllen = sizeof control};
    ssize_t got;
    do
        got = recvmsg(socket, &message, MSG_WAITALL | MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    for (struct cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            memcpy(pidfd, CMSG_DATA(header), sizeof(int));
    }
    if (got == 0)
        return 0;
    return got == (ssize_t)sizeof *answer ? 1 : -1;
}

static void endAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int signalNumber = WTERMSIG(status);
        signal(signalNumber, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, signalNumber);
        sigprocmask(SIG_UNBLOCK, &only, NULL);
        raise(signalNumber);
        _exit(128 + signalNumber); /* one whose default is to be ignored */
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

int main(int argc, char** argv)
{
    static char full[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", full, sizeof full - sizeof STANDIN_FULL_NAME - 1);
    if (length <= 0) {
        fprintf(stderr, "xcrun: cannot find itself: %s\n", strerror(errno));
        return 127;
    }
    full[length] = '\0';
    char* slash = strrchr(full, '/');
    strcpy(slash ? slash + 1 : full, STANDIN_FULL_NAME);

    sigset_t callerMask;
    sigprocmask(SIG_SETMASK, NULL, &callerMask);
    const char* token = getenv(STANDIN_SERVER_VARIABLE);
    if (!token || !*token || runsItself(argc, argv))
        runDirectly(full, argv, &callerMask);

    struct stat fullFile;
    struct sockaddr_un address;
    socklen_t addressLength = 0;
    if (stat(full, &fullFile) == 0)
        addressLength = standin_server_address(&address, token, &fullFile);
    int streams[STANDIN_REQUEST_FDS] = {0, 1, 2, -1};
    for (int i = 0; i < 3; ++i) {
        if (fcntl(i, F_GETFD) < 0)
            addressLength = 0; /* a closed standard stream stays closed only in a process of its own */
    }
    const int server = addressLength ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (server < 0 || connect(server, (struct sockaddr*)&address, addressLength) != 0)
        runDirectly(full, argv, &callerMask);

    /* Until the call runs, a signal waits; after, it is passed on. Read before any is changed here. */
    sigset_t passed;
    sigemptyset(&passed);
    for (size_t i = 0; i < sizeof passedOn / sizeof *passedOn; ++i)
        sigaddset(&passed, passedOn[i]);
    sigprocmask(SIG_BLOCK, &passed, NULL);

    struct standin_request request = {.magic = STANDIN_REQUEST_MAGIC, .argc = (uint32_t)argc};
    const mode_t mask = umask(0);
    umask(mask);
    request.umask = mask;
    for (int signalNumber = 1; signalNumber <= 64 && signalNumber < NSIG; ++signalNumber) {
        struct sigaction action;
        if (sigaction(signalNumber, NULL, &action) == 0 && action.sa_handler == SIG_IGN)
            request.ignored |= 1ull << (signalNumber - 1);
        if (sigismember(&callerMask, signalNumber) == 1)
            request.blocked |= 1ull << (signalNumber - 1);
    }
    size_t bytes = 0;
    for (int i = 0; i < argc; ++i)
        bytes += strlen(argv[i]) + 1;
    for (char** variable = environ; *variable; ++variable, ++request.envc)
        bytes += strlen(*variable) + 1;
    request.bytes = bytes;
    char* strings = malloc(bytes ? bytes : 1);
    streams[3] = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!strings || streams[3] < 0 || bytes > STANDIN_REQUEST_MAX) {
        close(server);
        runDirectly(full, argv, &callerMask);
    }
    char* end = strings;
    for (int i = 0; i < argc; ++i)
        end = stpcpy(end, argv[i]) + 1;
    for (char** variable = environ; *variable; ++variable)
        end = stpcpy(end, *variable) + 1;

    char control[CMSG_SPACE(sizeof streams)];
    memset(control, 0, sizeof control);
    struct iovec head = {&request, sizeof request};
    struct msghdr message = {.msg_iov = &head, .msg_iovlen = 1, .msg_control = control, .msg_controllen = sizeof control};
    struct cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof streams);
    memcpy(CMSG_DATA(rights), streams, sizeof streams);
    ssize_t sent;
    do
        sent = sendmsg(server, &message, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    const struct iovec payload = {strings, bytes};
    if (sent != (ssize_t)sizeof request || sendAll(server, &payload, 1) != 0) {
        close(server);
        runDirectly(full, argv, &callerMask);
    }
    close(streams[3]);
    free(strings);

    struct standin_answer answer;
    int pidfd = -1;
    const int first = readAnswer(server, &answer, &pidfd);
    if (first <= 0 || answer.tag != STANDIN_STARTED || pidfd < 0) {
        /* Nothing ran: refused, or the server ended. */
        if (pidfd >= 0)
            close(pidfd);
        close(server);
        runDirectly(full, argv, &callerMask);
    }
    running = pidfd;
    struct sigaction passing = {.sa_handler = passOn, .sa_flags = SA_RESTART};
    sigemptyset(&passing.sa_mask);
    for (size_t i = 0; i < sizeof passedOn / sizeof *passedOn; ++i) {
        struct sigaction before;
        if (sigaction(passedOn[i], NULL, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(passedOn[i], &passing, NULL);
    }
    sigset_t unblock = passed;
    for (size_t i = 0; i < sizeof passedOn / sizeof *passedOn; ++i) {
        if (sigismember(&callerMask, passedOn[i]) == 1)
            sigdelset(&unblock, passedOn[i]);
    }
    sigprocmask(SIG_UNBLOCK, &unblock, NULL);

    int unused = -1;
    const int last = readAnswer(server, &answer, &unused);
    sigprocmask(SIG_BLOCK, &passed, NULL);
    if (last <= 0 || answer.tag != STANDIN_ENDED) {
        fprintf(stderr, "xcrun: the simulator stand-in's server ended during the call\n");
        return 1;
    }
    endAs(answer.value);
}
