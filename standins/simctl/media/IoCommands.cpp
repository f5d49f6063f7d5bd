/*
 * Carries out the two io operations on one booted device: a still image, or a movie recorded until
 * SIGINT. Each parses its options, looks the device up, and then checks for a fault set for its
 * verb before it does the real work. Both draw through ScreenPicture inside an offscreen Qt
 * application. A screenshot replaces its file in one step, while a recording polls the screen and
 * gives MovieWriter frames stamped with the ticks elapsed since the start. Failures travel back as
 * SimctlFailure values, apart from the lines a recording prints itself.
 */
#include "IoCommands.h"

#include "FaultInjection.h"
#include "FileSystem.h"
#include "GuiSession.h"
#include "MovieWriter.h"
#include "ScreenPicture.h"

#include <QFile>
#include <QImageWriter>
#include <QSaveFile>

#include <chrono>
#include <map>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel::standin::IoCommands {

namespace {

const QString kUsage = QStringLiteral(
    "Usage: simctl io <device> screenshot [--type=png | jpeg] [--mask=ignored | alpha | black] <file>\n"
    "       simctl io <device> recordVideo [--codec=hevc | h264] [--force] <file>");

// The executable's interface is UTF-8 text.
std::string utf8(const QString& text) { return text.toStdString(); }
QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

SimctlFailure usage(const QString& message) { return Diagnostics::usage(utf8(message), utf8(kUsage)); }

// The options of one operation, as "--name=value" (or a bare "--name"), and its one file.
struct Invocation {
    // Keys keep their dashes, as in "--type"; a switch is stored with an empty value, so its
    // presence is what counts.
    std::map<QString, QString> options;
    QString file;
};

// Splits each option at its first "=": "--type=png" gives the name "--type" and the value "png",
// which must be in that name's list in known. Options and the file may come in any order. An
// argument that starts with "-" is taken as an option, so such a file name has to be written as
// "./-name".
std::expected<Invocation, SimctlFailure> parse(const QStringList& arguments,
                                               const std::map<QString, QStringList>& known)
{
    Invocation invocation;
    QStringList files;
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String("-"))) {
            files << argument;
            continue;
        }
        const QString name = argument.section('=', 0, 0);
        const bool hasValue = argument.contains('=');
        const QString value = argument.section('=', 1);
        const auto option = known.find(name);
        if (option == known.end())
            return std::unexpected(usage(QStringLiteral("Unrecognized option: %1").arg(argument)));
        // An empty list: a switch without a value.
        if (option->second.isEmpty() ? hasValue : !option->second.contains(value))
            return std::unexpected(usage(QStringLiteral("Invalid value for %1: %2").arg(name, value)));
        // A repeated option overwrites the earlier value, so the last one counts.
        invocation.options[name] = value;
    }
    if (files.size() != 1)
        return std::unexpected(usage(QStringLiteral("Exactly one output file is needed.")));
    invocation.file = files.front();
    return invocation;
}

// The shared lock ends with this function. The caller gets its own record and works on without the
// lock, so the state may change while it draws.
std::expected<DeviceRecord, SimctlFailure> lookUp(const StandinState& state, const QString& argument)
{
    const StateLock lock = state.lock(LockMode::shared);
    if (!lock.isHeld())
        return std::unexpected(state.lockFailure());
    return state.resolveBootedDevice(utf8(argument));
}

SimctlFailure writeFailure(const QString& path, const QString& reason)
{
    return Diagnostics::plain(1, {utf8(QStringLiteral("Unable to write %1: %2").arg(path, reason))});
}

// The caller supplies the newline. The flush makes the line visible at once to a process that
// waits for it on a pipe.
void printError(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

// Arguments and device are checked before the fault, so a bad option or an unknown device still
// fails in the ordinary way while a fault is set.
CommandResult screenshot(const StandinState& state, const QString& deviceArgument, const QStringList& arguments)
{
    const auto invocation = parse(arguments, {{"--type", {"png", "jpeg"}}, {"--mask", {"ignored", "alpha", "black"}}});
    if (!invocation)
        return std::unexpected(invocation.error());
    const auto device = lookUp(state, deviceArgument);
    if (!device)
        return std::unexpected(device.error());

    if (const auto fault = FaultInjection::carriedFault("io_screenshot")) {
        if (fault->kind == Fault::Kind::notImage && !FileSystem::writeAtomically(utf8(invocation->file), "This is not an image.\n"))
            return std::unexpected(writeFailure(invocation->file, QStringLiteral("the file cannot be written")));
        return std::string(); // no-file: success, and nothing written
    }

    // Not used by name, but it has to live until the picture is drawn: painting text needs a Qt
    // application.
    const auto application = GuiSession::offscreen();
    const auto picture = ScreenPicture::capture(state, *device);
    if (!picture)
        return std::unexpected(picture.error());
    const QString maskName = invocation->options.contains("--mask") ? invocation->options.at("--mask") : "ignored";
    const ScreenMask mask = maskName == QLatin1String("alpha")   ? ScreenMask::alpha
                            : maskName == QLatin1String("black") ? ScreenMask::black
                                                                 : ScreenMask::ignored;
    const QImage image = ScreenPicture::masked(*picture, mask, ScreenGeometry::forDeviceType(text(device->deviceTypeIdentifier)));

    // The format is given to the writer explicitly, so the file's suffix has no say: "shot.jpg"
    // without --type holds a PNG.
    const QByteArray format = invocation->options.contains("--type") ? invocation->options.at("--type").toLatin1() : "png";
    // QSaveFile writes to a temporary file and puts it in place in commit(). Each failure return
    // before that leaves an existing file as it was.
    QSaveFile file(invocation->file);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(writeFailure(invocation->file, file.errorString()));
    QImageWriter writer(&file, format);
    if (!writer.write(image))
        return std::unexpected(writeFailure(invocation->file, writer.errorString()));
    if (!file.commit())
        return std::unexpected(writeFailure(invocation->file, file.errorString()));
    return std::string();
}

// flock on services/recording.lock: one recording per device, released when the recorder ends
// however it ends.
int takeRecordingLock(const StandinState& state, const DeviceRecord& device)
{
    // The folder has to be there first, since O_CREAT makes the file but not its parents.
    const std::string folder = state.servicesFolder(device);
    FileSystem::makeFolder(folder);
    const int fd = ::open((folder + "/recording.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // LOCK_NB makes a second recorder fail at once instead of waiting for the first to end. The
    // lock belongs to this open descriptor, so closing it would give the lock up.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd; // held until the process exits
}

// Milliseconds to movie ticks, rounded down: 250 ms is 250 * 600 / 1000 = 150 ticks. The steady
// clock keeps the ticks from going back when the system time is set.
qint64 ticksSince(std::chrono::steady_clock::time_point start)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return elapsed.count() * MovieWriter::kTicksPerSecond / 1000;
}

// Waits one frame interval; true when SIGINT (blocked and waited for here) has come.
bool interrupted(bool ignoresInterrupt)
{
    // A quarter of a second, so the screen is looked at up to four times a second.
    timespec interval {0, 250'000'000};
    if (ignoresInterrupt) {
        ::nanosleep(&interval, nullptr);
        return false;
    }
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    // Takes a pending SIGINT off the queue, including one that came during start-up, or gives -1
    // when the interval runs out. This works only while SIGINT is blocked; otherwise its default
    // action would end the process without a finished movie.
    return ::sigtimedwait(&interrupt, nullptr, &interval) == SIGINT;
}

// The order matters: SIGINT is blocked first, the recording lock is taken before any fault acts,
// and the start line is printed after the first frame is written. From then on the loop alternates
// between waiting and comparing the screen, until an interrupt leads to the last frame and the
// index.
CommandResult recordVideo(const StandinState& state, const QString& deviceArgument, const QStringList& arguments)
{
    // SIGINT ends a recording with a finished movie, also when it comes while the recording starts.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::sigprocmask(SIG_BLOCK, &interrupt, nullptr);

    const auto invocation = parse(arguments, {{"--codec", {"hevc", "h264"}}, {"--force", {}}, {"-f", {}}});
    if (!invocation)
        return std::unexpected(invocation.error());
    const auto device = lookUp(state, deviceArgument);
    if (!device)
        return std::unexpected(device.error());
    // The descriptor is dropped on purpose: it stays open, and the lock held, until the process
    // ends. As this comes before the faults, a recorder that never starts also keeps others out.
    if (takeRecordingLock(state, *device) < 0) {
        return std::unexpected(Diagnostics::error("NSPOSIXErrorDomain", EBUSY, {"Host recording is already in progress"}));
    }

    const auto fault = FaultInjection::carriedFault("io_recordVideo");
    const bool ignoresInterrupt = fault && fault->kind == Fault::Kind::ignoresInterrupt;
    if (fault && fault->kind == Fault::Kind::neverStarts) {
        for (;;)
            ::pause(); // no marker, no movie, until a signal other than SIGINT ends it
    }
    if (fault && fault->kind == Fault::Kind::noteThenExit) {
        printError("Note: The recording is written when the device's display is ready.\n");
        return std::unexpected(Diagnostics::plain(1, {"Error: The device's display could not be captured."}));
    }
    // Ignoring comes before unblocking: it discards a SIGINT that is already pending, which would
    // otherwise be delivered on unblocking and end the process.
    if (ignoresInterrupt) {
        ::signal(SIGINT, SIG_IGN);
        ::sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    }

    const bool force = invocation->options.contains("--force") || invocation->options.contains("-f");
    // Checked before the writer is created, because creating it opens the file for writing and
    // would empty an existing movie.
    if (!force && FileSystem::exists(utf8(invocation->file))) {
        return std::unexpected(Diagnostics::posix(
            EEXIST, {utf8(QStringLiteral("The file “%1” already exists; --force replaces it.").arg(invocation->file))}));
    }

    const auto application = GuiSession::offscreen();
    // Read before the picture is drawn. If the screen changes between the two calls, the next
    // comparison sees a difference and draws again; in the reverse order that change would go
    // unnoticed.
    ScreenSource source = ScreenPicture::sourceOf(state, *device);
    auto picture = ScreenPicture::capture(state, *device);
    if (!picture)
        return std::unexpected(picture.error());
    const bool h264 = invocation->options.contains("--codec") && invocation->options.at("--codec") == QLatin1String("h264");
    auto writer = MovieWriter::create(invocation->file, picture->size(), h264 ? VideoCodec::h264 : VideoCodec::hevc);
    if (!writer)
        return std::unexpected(writeFailure(invocation->file, writer.error()));

    const auto start = std::chrono::steady_clock::now();
    // The picture last written, while picture holds the one last drawn; written is the tick of
    // that last frame. The loop compares these to decide whether a frame is due.
    QImage shown = *picture;
    qint64 written = 0;
    if (!(*writer)->write(shown, written))
        return std::unexpected(writeFailure(invocation->file, QStringLiteral("the first frame cannot be encoded")));
    // Printed after the encoder took the frame at tick 0, so whoever reads this line can rely on a
    // recording that is under way.
    printError("Recording started\n");

    // A frame when the screen changes, and one a second regardless, so the movie keeps pace.
    while (!interrupted(ignoresInterrupt)) {
        // Drawn again only when what it is drawn from changed; a picture that cannot be read yet is
        // tried again at the next frame.
        if (ScreenSource now = ScreenPicture::sourceOf(state, *device); now != source) {
            // On failure both picture and source keep their old values, so the sources still
            // differ and the next round tries again.
            if (auto next = ScreenPicture::capture(state, *device)) {
                picture = std::move(next);
                source = std::move(now);
            }
        }
        const qint64 now = ticksSince(start);
        // The first condition keeps ticks growing, as the writer requires. With the last frame at
        // 600, a changed picture is written at 750, but an unchanged one waits until at least
        // 1200.
        if (now > written && (*picture != shown || now - written >= MovieWriter::kTicksPerSecond)) {
            shown = *picture;
            written = now;
            if (!(*writer)->write(shown, written))
                return std::unexpected(writeFailure(invocation->file, QStringLiteral("a frame cannot be encoded")));
        }
    }
    // The last frame marks the movie's end, so its length is the time recorded.
    const qint64 end = std::max(ticksSince(start), written + 1);
    // The end tick is already fixed, so this delay holds back the finished file without making the
    // movie longer. Likewise the movie's end is at least one tick past the last frame, even if no
    // tick has gone by.
    if (fault && fault->kind == Fault::Kind::slowFinish)
        sleepFor(fault->seconds);
    if (!(*writer)->write(shown, end) || !(*writer)->finish())
        return std::unexpected(writeFailure(invocation->file, QStringLiteral("the movie cannot be finished")));
    return std::string();
}

} // namespace

// Expects the device first and the operation second; what follows from index 2 is left to the
// operation's own parser.
CommandResult run(const StandinState& state, const Strings& utf8Arguments)
{
    QStringList arguments;
    for (const std::string& argument : utf8Arguments)
        arguments << text(argument);
    const QString operation = arguments[1];
    if (operation == QLatin1String("screenshot"))
        return screenshot(state, arguments[0], arguments.mid(2));
    if (operation == QLatin1String("recordVideo"))
        return recordVideo(state, arguments[0], arguments.mid(2));
    return std::unexpected(usage(QStringLiteral("Unknown io operation: %1").arg(operation)));
}

} // namespace quorvel::standin::IoCommands
