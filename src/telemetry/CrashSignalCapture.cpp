/*
 * Records a crash from inside a signal handler and turns such a record into a JSON document.
 * install does the work a handler must avoid: it opens the file, builds the header text and sets
 * up the alternate stack, leaving them in the globals below for handleCrash. The record is plain
 * lines of a key, a space and a value after a first magic line. crashDiagnosticDocument parses
 * those same lines, so writer and reader have to change together. The file stays empty until a
 * crash, which is how uninstall knows whether to delete it.
 */
#include "telemetry/CrashSignalCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

// The position in this list is also the index into g_previous, where install saves and uninstall
// finds the earlier action.
constexpr int capturedSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int maxReturnAddresses = 64;
constexpr const char recordMagic[] = "quorvel-crash-record 1";

// Everything the handler touches is made before it can run.
int g_fd = -1;
char* g_header = nullptr;
size_t g_headerSize = 0;
void* g_alternateStack = nullptr;
size_t g_alternateStackSize = 0;
struct sigaction g_previous[std::size(capturedSignals)];
std::atomic<bool> g_handling{false};
bool g_installed = false;
QString g_recordPath;

void writeAll(const char* data, size_t size)
{
    // write may accept only part of the data, so the rest is offered again. An error or a zero
    // result gives up, since a handler has nobody to report to.
    while (size > 0) {
        const ssize_t written = ::write(g_fd, data, size);
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void writeText(const char* text)
{
    writeAll(text, std::strlen(text));
}

// Unsigned decimal or hexadecimal, without the C library's formatting.
void writeNumber(unsigned long long value, unsigned base, int minDigits = 1)
{
    char digits[32];
    int count = 0;
    // Digits come out lowest first and are reversed below. The body runs at least once, so zero
    // gives "0". A 64-bit value needs at most 20 decimal digits, well within the 32.
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value > 0 && count < 32);
    while (count < minDigits && count < 32)
        digits[count++] = '0';
    char text[32];
    for (int i = 0; i < count; ++i)
        text[i] = digits[count - 1 - i];
    writeAll(text, static_cast<size_t>(count));
}

// The program counter saved when the signal arrived. Zero, for a null context or another
// architecture, matches no frame, and handleCrash then keeps its fallback start.
uintptr_t faultingAddress(void* context)
{
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (!uc)
        return 0;
#if defined(__x86_64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
    return 0;
#endif
}

void handleCrash(int signal, siginfo_t*, void* context)
{
    // Only the first crash to get here writes the record. A later one, from another thread or from
    // the handler itself, goes straight to raise.
    if (!g_handling.exchange(true) && g_fd >= 0) {
        void* addresses[maxReturnAddresses];
        const int count = ::backtrace(addresses, maxReturnAddresses);
        // Start at the interrupted instruction; the handler's own frames are left out.
        int first = count > 1 ? 1 : 0;
        const uintptr_t pc = faultingAddress(context);
        // With 12 addresses and the interrupted instruction at index 2, frames 2 to 11 are
        // written. Without a match the start stays at 1, which drops only the first address.
        for (int i = 0; i < count; ++i)
            if (reinterpret_cast<uintptr_t>(addresses[i]) == pc) {
                first = i;
                break;
            }
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);

        writeAll(g_header, g_headerSize);
        writeText("signal ");
        writeNumber(static_cast<unsigned>(signal), 10);
        writeText("\ntime ");
        writeNumber(static_cast<unsigned long long>(now.tv_sec), 10);
        writeText(".");
        // Padded to nine digits because it follows the decimal point: 5000000 ns must read
        // ".005000000", not ".5000000".
        writeNumber(static_cast<unsigned long long>(now.tv_nsec), 10, 9);
        writeText("\n");
        for (int i = first; i < count; ++i) {
            writeText("frame ");
            writeNumber(reinterpret_cast<uintptr_t>(addresses[i]), 16);
            writeText("\n");
        }
        writeText("end\n");
        ::close(g_fd);
        g_fd = -1;
    }
    // The handler was reset on entry: the signal now ends the process as it would have.
    ::raise(signal);
}

// A line break inside a value would start a new record line: a version of "1.2\nsignal 6" would be
// read back as a signal. Spaces take the place of breaks.
QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

// One program or library in memory, used by both writer and reader. `start` and `end` span its
// loadable segments, `end` excluded; `base` is the load address that offsets are counted from and
// may differ from `start`.
struct LoadedImage {
    uintptr_t base = 0;
    uintptr_t start = 0;
    uintptr_t end = 0;
    QString path;
};

int collectImage(dl_phdr_info* info, size_t, void* context)
{
    // The extreme starting values let the first loadable segment set both bounds. An image without
    // one keeps start above end and is dropped below.
    LoadedImage image{.base = info->dlpi_addr, .start = UINTPTR_MAX, .end = 0, .path = {}};
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        image.start = std::min<uintptr_t>(image.start, info->dlpi_addr + header.p_vaddr);
        image.end = std::max<uintptr_t>(image.end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
    }
    if (image.start >= image.end)
        return 0;
    // The main program comes without a name.
    image.path = info->dlpi_name && info->dlpi_name[0] ? QString::fromLocal8Bit(info->dlpi_name)
                                                        : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    static_cast<std::vector<LoadedImage>*>(context)->push_back(std::move(image));
    // Zero tells dl_iterate_phdr to go on to the next image; another value would stop the walk.
    return 0;
}

} // namespace

QByteArray CrashSignalCapture::headerText(const Header& header)
{
    QByteArray text = QByteArray(recordMagic) + '\n';
    text += "identifier " + oneLine(header.identifier).toUtf8() + '\n';
    text += "version " + oneLine(header.version).toUtf8() + '\n';
    text += "build " + oneLine(header.build).toUtf8() + '\n';
    text += "os " + oneLine(header.osVersion).toUtf8() + '\n';
    text += "arch " + oneLine(header.architecture).toUtf8() + '\n';
    std::vector<LoadedImage> images;
    dl_iterate_phdr(&collectImage, &images);
    // The path goes last because it may contain spaces. The list holds what is loaded at this
    // moment, so a frame in a module loaded later finds no image in the document.
    for (const LoadedImage& image : images)
        text += "image " + QByteArray::number(quint64(image.base), 16) + ' ' + QByteArray::number(quint64(image.start), 16)
                + ' ' + QByteArray::number(quint64(image.end), 16) + ' ' + oneLine(image.path).toUtf8() + '\n';
    return text;
}

bool CrashSignalCapture::install(const QString& folder, const Header& header)
{
    if (g_installed)
        return false;
    if (!QDir().mkpath(folder))
        return false;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString path = QDir(folder).filePath(QStringLiteral("crash-%1-%2.record")
                                                   .arg(::getpid())
                                                   .arg(QDateTime::currentMSecsSinceEpoch()));
    // O_EXCL and O_NOFOLLOW make the open fail when the name is already taken, even by a link.
    // O_CLOEXEC keeps the descriptor out of programs this one starts.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;

    // backtrace(3) loads its unwinder on first use, which a signal handler must not do.
    void* warm[2];
    ::backtrace(warm, 2);

    // The handler needs the header after this function returns, so it is copied from the local
    // byte array into a plain buffer that lives until uninstall.
    const QByteArray text = headerText(header);
    g_header = static_cast<char*>(std::malloc(static_cast<size_t>(text.size())));
    std::memcpy(g_header, text.constData(), static_cast<size_t>(text.size()));
    g_headerSize = static_cast<size_t>(text.size());
    g_fd = fd;
    g_recordPath = path;

    // One alternate stack for the process: an uninstall leaves it registered, so a new install reuses it.
    if (!g_alternateStack) {
        g_alternateStackSize = std::max<size_t>(65536, static_cast<size_t>(SIGSTKSZ));
        g_alternateStack = std::malloc(g_alternateStackSize);
    }
    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = g_alternateStackSize;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &handleCrash;
    // SA_RESETHAND restores the default action before the handler runs. The signal is blocked
    // meanwhile, so the one raised at the handler's end waits for its return and then ends the
    // process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // The handlers go in last, once the descriptor, header and stack they rely on are in place.
    for (size_t i = 0; i < std::size(capturedSignals); ++i)
        ::sigaction(capturedSignals[i], &action, &g_previous[i]);
    g_installed = true;
    return true;
}

void CrashSignalCapture::uninstall()
{
    if (!g_installed)
        return;
    // Handlers are put back before the descriptor is closed and the header freed, so a crash from
    // here on no longer reaches for them.
    for (size_t i = 0; i < std::size(capturedSignals); ++i)
        ::sigaction(capturedSignals[i], &g_previous[i], nullptr);
    if (g_fd >= 0) {
        ::close(g_fd);
        g_fd = -1;
        if (QFileInfo(g_recordPath).size() == 0)
            QFile::remove(g_recordPath);
    }
    // The alternate stack stays registered for this thread and is kept for the next install.
    std::free(g_header);
    g_header = nullptr;
    g_headerSize = 0;
    g_recordPath.clear();
    g_installed = false;
}

QString CrashSignalCapture::recordPath()
{
    return g_recordPath;
}

// Parses strictly: a malformed line, or a missing signal or time, yields no document. Missing
// header lines only give empty strings, and a record without frames gives an empty stack. When a
// signal, time or header key is repeated, the last one counts.
std::optional<nlohmann::json> crashDiagnosticDocument(const QByteArray& record)
{
    const QList<QByteArray> lines = record.split('\n');
    if (lines.isEmpty() || lines.front() != recordMagic)
        return std::nullopt;

    QMap<QByteArray, QByteArray> header;
    std::vector<LoadedImage> images;
    std::optional<int> signal;
    std::optional<double> time;
    std::vector<uintptr_t> frames;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty() || line == "end")
            continue;
        // A header line with an empty value still has its space, as in "build ", and passes; a
        // line without a key or a space does not.
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            return std::nullopt;
        const QByteArray key = line.left(space);
        const QByteArray value = line.mid(space + 1);
        bool ok = true;
        if (key == "image") {
            const QList<QByteArray> parts = value.split(' ');
            if (parts.size() < 4)
                return std::nullopt;
            LoadedImage image;
            bool okBase = false, okStart = false, okEnd = false;
            image.base = parts[0].toULongLong(&okBase, 16);
            image.start = parts[1].toULongLong(&okStart, 16);
            image.end = parts[2].toULongLong(&okEnd, 16);
            // Cut from the whole value, as splitting breaks a path with spaces. For "400000 400000
            // 452000 /opt/my app" the three numbers take 18 characters and their separators 3, so
            // the path starts at 21.
            image.path = QString::fromUtf8(value.mid(parts[0].size() + parts[1].size() + parts[2].size() + 3));
            if (!okBase || !okStart || !okEnd)
                return std::nullopt;
            images.push_back(std::move(image));
        } else if (key == "signal") {
            signal = value.toInt(&ok);
        } else if (key == "time") {
            time = value.toDouble(&ok);
        } else if (key == "frame") {
            frames.push_back(static_cast<uintptr_t>(value.toULongLong(&ok, 16)));
        } else {
            // Unknown keys land here too and have no effect on the document.
            header.insert(key, value);
        }
        if (!ok)
            return std::nullopt;
    }
    // A time the document reader would refuse makes the record damaged here already.
    if (!signal || !time || !std::isfinite(*time) || std::fabs(*time) > 1.0e13)
        return std::nullopt;

    // Linux numbers to the ones crash reports use.
    int reportedSignal = *signal;
    // Stays unset for SIGSYS and for signals not listed, and the field is then left out. On
    // x86-64, SIGBUS goes from 7 to 10 and SIGSYS from 31 to 12; the other numbers stay.
    std::optional<int> exceptionType;
    switch (*signal) {
    case SIGSEGV: exceptionType = 1; break;
    case SIGBUS: reportedSignal = 10; exceptionType = 1; break;
    case SIGILL: exceptionType = 2; break;
    case SIGFPE: exceptionType = 3; break;
    case SIGTRAP: exceptionType = 6; break;
    case SIGABRT: exceptionType = 10; break;
    case SIGSYS: reportedSignal = 12; break;
    default: break;
    }
    QString architecture = QString::fromUtf8(header.value("arch"));
    if (architecture == QLatin1String("aarch64"))
        architecture = QStringLiteral("arm64");

    nlohmann::json root;
    // Frames are stored innermost first, so the walk starts at the outermost and wraps each result
    // in the next. A, B, C with the crash in A becomes A holding B holding C.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        nlohmann::json frame{{"address", static_cast<std::uint64_t>(*it)}};
        for (const LoadedImage& image : images)
            if (*it >= image.start && *it < image.end) {
                frame["binaryName"] = QFileInfo(image.path).fileName().toStdString();
                // Address 0x401234 in an image with base 0x400000 gives 0x1234.
                frame["offsetIntoBinaryTextSegment"] = static_cast<std::uint64_t>(*it - image.base);
                break;
            }
        if (!root.is_null())
            frame["subFrames"] = nlohmann::json::array({root});
        root = std::move(frame);
    }
    // The handler records just the thread it runs on, so there is one stack and it is the
    // attributed one.
    nlohmann::json stack{{"threadAttributed", true}, {"callStackRootFrames", nlohmann::json::array()}};
    if (!root.is_null())
        stack["callStackRootFrames"].push_back(std::move(root));

    nlohmann::json metaData{
        {"bundleIdentifier", header.value("identifier").toStdString()},
        {"applicationVersion", header.value("version").toStdString()},
        {"applicationBuildVersion", header.value("build").toStdString()},
        {"osVersion", header.value("os").toStdString()},
        {"platformArchitecture", architecture.toStdString()},
        {"signal", reportedSignal},
    };
    if (exceptionType)
        metaData["exceptionType"] = *exceptionType;
    return nlohmann::json{
        {"timeStampEnd", *time},
        {"crashDiagnostics",
         {{{"diagnosticMetaData", std::move(metaData)},
           {"callStackTree", {{"callStackPerThread", true}, {"callStacks", {std::move(stack)}}}}}}},
    };
}

} // namespace quorvel
