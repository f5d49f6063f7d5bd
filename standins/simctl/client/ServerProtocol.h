/* What the stand-in's client and its server say to each other. Plain C: the client is C. */
#ifndef QUORVEL_STANDIN_SERVER_PROTOCOL_H
#define QUORVEL_STANDIN_SERVER_PROTOCOL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

/* The full stand-in, beside the client named xcrun. */
#define STANDIN_FULL_NAME "xcrun-standin"
/* The full stand-in serves instead of answering when started under this name (argv[0]). */
#define STANDIN_SERVER_NAME "simctl-standin-server"
/* Names the server the calls go to; without it every call runs the full stand-in itself. */
#define STANDIN_SERVER_VARIABLE "SIMCTL_STANDIN_SERVER"
#define STANDIN_SERVER_TOKEN_MAX 32

#define STANDIN_REQUEST_MAGIC 0x51534331u /* "QSC1" */
/* Bytes of arguments and environment a request may carry. */
#define STANDIN_REQUEST_MAX (64u << 20)

/* Sent with the caller's standard input, output, error and working folder (SCM_RIGHTS), followed by
   `bytes` of NUL-ended strings: the arguments, then the environment. */
struct standin_request {
    uint32_t magic;
    uint32_t umask;
    uint32_t argc;
    uint32_t envc;
    uint64_t ignored; /* bit n-1: signal n is ignored */
    uint64_t blocked; /* bit n-1: signal n is blocked */
    uint64_t bytes;
};
#define STANDIN_REQUEST_FDS 4

/* The answers, in this order: `started` from the call's process, with its pidfd (SCM_RIGHTS), once it
   has taken the caller's state; then `ended` from the server, with the wait status, once it has been
   reaped. An `ended` or the end of the stream before `started` means that nothing ran. */
enum { STANDIN_STARTED = 'S', STANDIN_ENDED = 'X' };
struct standin_answer {
    uint32_t tag;
    int32_t value; /* started: the process id; ended: the wait status */
};

/* The server's address in the abstract namespace: its owner, the name the starter gave it, and the
   full stand-in's file, so that a call never reaches the server of another build. 0 when it does
   not fit. */
static inline socklen_t standin_server_address(struct sockaddr_un* address, const char* token, const struct stat* full)
{
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    const size_t room = sizeof address->sun_path - 1;
    const int length = snprintf(address->sun_path + 1, room, "quorvel-simctl-standin/%u/%s/%llx:%llx:%lld.%09ld",
                                (unsigned)getuid(), token, (unsigned long long)full->st_dev,
                                (unsigned long long)full->st_ino, (long long)full->st_mtim.tv_sec,
                                (long)full->st_mtim.tv_nsec);
    if (length <= 0 || (size_t)length >= room || strlen(token) > STANDIN_SERVER_TOKEN_MAX)
        return 0;
    return (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + (size_t)length);
}

#endif
