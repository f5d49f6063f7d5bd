#include "platform/DescriptorReserve.h"

#include "platform/PlatformLog.h"

#include <QList>
#include <QMutex>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvel::DescriptorReserve {
namespace {

QMutex mutex;
QList<int> reserve;
int wanted = 0;
bool warned = false;

// Opens up to `count` descriptors; all of them, or none and errno set.
QList<int> openDescriptors(int count)
{
    QList<int> opened;
    while (opened.size() < count) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            for (int each : opened)
                ::close(each);
            errno = error;
            return {};
        }
        opened << fd;
    }
    return opened;
}

void warnOnce(int error)
{
    if (!warned)
        qCWarning(platformLog, "Out of file descriptors (%s): no new processes are started until some are free.",
                  std::strerror(error));
    warned = true;
}

void release()
{
    for (int fd : std::as_const(reserve))
        ::close(fd);
    reserve.clear();
}

// Gives the reserve up when `error` is a shortage; whether there was one to give.
bool releaseFor(int error)
{
    if (error != EMFILE && error != ENFILE)
        return false;
    const QMutexLocker lock(&mutex);
    if (reserve.isEmpty() || reserve.size() != wanted)
        return false;
    release();
    warnOnce(error);
    return true;
}

} // namespace

void claim(int count)
{
    const QMutexLocker lock(&mutex);
    for (int fd : std::as_const(reserve))
        ::close(fd);
    reserve = openDescriptors(count);
    // Where /dev/null cannot be opened there is no reserve to keep.
    wanted = int(reserve.size());
}

bool hasRoom(int needed)
{
    const QMutexLocker lock(&mutex);
    const bool held = reserve.size() == wanted;
    // Without its reserve, the process starts no more children until there is room for both.
    const int probing = held ? needed : needed + wanted;
    QList<int> probe = openDescriptors(probing);
    if (probe.size() < probing) {
        const int error = errno;
        if (error != EMFILE && error != ENFILE)
            return true; // no shortage: the caller's own open says what is wrong
        if (held && !reserve.isEmpty()) {
            release();
            warnOnce(error);
        }
        return false;
    }
    if (!held) {
        reserve = probe.first(wanted);
        probe = probe.sliced(wanted);
        warned = false;
    }
    for (int fd : std::as_const(probe))
        ::close(fd);
    return true;
}

void releaseWhenShort(int needed)
{
    const QMutexLocker lock(&mutex);
    if (reserve.isEmpty() || reserve.size() != wanted)
        return;
    // Copies of a held descriptor: no path to look up.
    QList<int> probe;
    int error = 0;
    while (probe.size() < needed) {
        const int fd = ::fcntl(reserve.first(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            error = errno;
            break;
        }
        probe << fd;
    }
    for (int fd : std::as_const(probe))
        ::close(fd);
    if (error == EMFILE || error == ENFILE) {
        release();
        warnOnce(error);
    }
}

bool isHeld()
{
    const QMutexLocker lock(&mutex);
    return wanted > 0 && reserve.size() == wanted;
}

} // namespace quorvel::DescriptorReserve

// Every new thread's event loop makes its wake-up with eventfd(), and the toolkit aborts the program
// when that fails. A look before each event cannot cover it: the last descriptor may go (another
// thread's open, a lowered limit) between the look and a thread's start in the middle of a paint. So
// the call itself gives the reserve up and tries again. The executable exports this definition, so it
// stands in for the C library's in every library the process loads.
extern "C" int eventfd(unsigned int count, int flags) noexcept
{
    const auto make = [&] { return int(::syscall(SYS_eventfd2, count, flags)); };
    int fd = make();
    if (fd < 0) {
        const int error = errno;
        if (quorvel::DescriptorReserve::releaseFor(error))
            fd = make();
        else
            errno = error;
    }
    return fd;
}
