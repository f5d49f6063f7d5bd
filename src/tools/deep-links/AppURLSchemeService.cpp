/*
 * Turns the bundle identifier of an app on a simulator into the list of URL schemes its Info.plist
 * declares. simctl prints the path of the app's bundle, readInfoPlist loads the property list from
 * that folder under a size limit, and parseURLTypes collects the schemes from the bytes. Each step
 * ends the chain with an AppURLSchemeError of its own, so a later step runs only on a good result
 * of the one before. The last two steps are static and share no state, so they also work alone on
 * a folder or on bytes.
 */
#include "tools/deep-links/AppURLSchemeService.h"

#include "platform/PropertyList.h"
#include "platform/StrictUtf8.h"
#include "simulator/SimulatorContainerService.h"

#include <QFile>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

using E = AppURLSchemeError;

// A text value that is not empty once trimmed, trimmed; nothing otherwise.
std::optional<QString> nonEmptyTrimmedString(const PlistValue* value)
{
    if (!value || !value->string())
        return std::nullopt;
    const QString trimmed = value->string()->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) { }
    // Two copies would close the same descriptor number twice, and the second close could hit a
    // file opened in the meantime.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Takes everything by value: the service may be gone by the time the child ends.
QCoro::Task<AppURLSchemeService::Result> declaredSchemesWith(SimctlClient simctl, QString udid,
                                                             QString bundleIdentifier, std::stop_token stop)
{
    auto running = simctl.run(SimctlClient::containerArguments(udid, bundleIdentifier, false), std::move(stop));
    const ProcessRunner::Result result = co_await running;
    if (!result) {
        // A timeout stays a case of its own and carries its limit along; other failures to run
        // simctl become SimctlFailed with the runner's message.
        if (const auto* timedOut = result.error().as<ProcessRunnerError::TimedOut>())
            co_return std::unexpected(E::NotAnswering{timedOut->after});
        co_return std::unexpected(E::SimctlFailed{result.error().message()});
    }
    // A signal number is no exit status: say what happened instead.
    if (result->terminatedBySignal)
        co_return std::unexpected(E::SimctlFailed{QStringLiteral("simctl terminated by signal ")
                                                  + QString::number(result->terminationStatus) + u'.'});
    if (result->terminationStatus == 0) {
        const std::optional<QString> bundlePath = SimulatorContainerService::containerURL(result->stdoutData);
        if (!bundlePath)
            co_return std::unexpected(E::SimctlFailed{QStringLiteral("simctl returned no app bundle path.")});
        const auto bytes = AppURLSchemeService::readInfoPlist(*bundlePath);
        if (!bytes)
            co_return std::unexpected(bytes.error());
        co_return AppURLSchemeService::parseURLTypes(*bytes);
    }

    // Stderr that is not strict UTF-8 counts as empty, so the error falls back to the exit status
    // instead of showing broken text.
    const QString diagnostic = strictUtf8(result->stderrData).value_or(QString()).trimmed();
    // Statuses 148 and 2 are decided before the diagnostic is looked at, so status 2 is
    // AppNotInstalled whatever stderr says. For another status, such as 5, the error is the stderr
    // text, or "simctl exited with status 5." when there is none.
    if (result->terminationStatus == 148)
        co_return std::unexpected(E::InvalidSimulator{});
    if (result->terminationStatus == 2)
        co_return std::unexpected(E::AppNotInstalled{});
    if (diagnostic.isEmpty())
        co_return std::unexpected(E::SimctlFailed{QStringLiteral("simctl exited with status ")
                                                  + QString::number(result->terminationStatus) + u'.'});
    co_return std::unexpected(E::SimctlFailed{diagnostic});
}

} // namespace

bool DeclaredURLScheme::isWebScheme() const
{
    const QString lowered = id();
    return lowered == QLatin1String("http") || lowered == QLatin1String("https");
}

// Covers the same three fields as operator==, so equal values hash alike. The has_value flags feed
// in the difference between no name and an empty one, which value_or alone would blur.
size_t qHash(const DeclaredURLScheme& scheme, size_t seed) noexcept
{
    return qHashMulti(seed, scheme.scheme, scheme.urlName.value_or(QString()), scheme.urlName.has_value(),
                      scheme.role.value_or(QString()), scheme.role.has_value());
}

QCoro::Task<AppURLSchemeService::Result> AppURLSchemeService::declaredSchemes(QString udid, QString bundleIdentifier,
                                                                              std::stop_token stop) const
{
    auto reading = declaredSchemesWith(m_simctl, std::move(udid), std::move(bundleIdentifier), std::move(stop));
    co_return co_await reading;
}

AppURLSchemeService::Result AppURLSchemeService::parseURLTypes(const QByteArray& bytes)
{
    const auto parsed = parsePropertyList(bytes);
    if (!parsed)
        return std::unexpected(E::InfoPlistUnreadable{});
    const PlistDictionary* root = parsed->dictionary();
    if (!root)
        return std::unexpected(E::InfoPlistUnreadable{});
    const PlistValue* types = root->find(QStringLiteral("CFBundleURLTypes"));
    // An app without URL types is a normal result, an empty list, and not an error.
    if (!types || !types->array())
        return QList<DeclaredURLScheme>();

    QList<DeclaredURLScheme> schemes;
    QSet<QString> seen; // lower-cased, across every URL type of the file
    for (const PlistValue& type : *types->array()) {
        const PlistDictionary* entry = type.dictionary();
        if (!entry)
            continue;
        const PlistValue* declared = entry->find(QStringLiteral("CFBundleURLSchemes"));
        if (!declared || !declared->array())
            continue;
        // Name and role belong to the URL type, so they are read once here and copied into each
        // scheme it lists.
        const std::optional<QString> name = nonEmptyTrimmedString(entry->find(QStringLiteral("CFBundleURLName")));
        const std::optional<QString> role = nonEmptyTrimmedString(entry->find(QStringLiteral("CFBundleTypeRole")));
        for (const PlistValue& item : *declared->array()) {
            if (!item.string())
                continue;
            const QString scheme = item.string()->trimmed();
            if (scheme.isEmpty())
                continue;
            // Only the comparison is lower-cased. With "MyApp" in one URL type and "myapp" in a
            // later one, the list keeps "MyApp" with the name and role of the first.
            const QString lowered = scheme.toLower();
            if (seen.contains(lowered))
                continue;
            seen.insert(lowered);
            schemes.append(DeclaredURLScheme{scheme, name, role});
        }
    }
    return schemes;
}

std::expected<QByteArray, AppURLSchemeError> AppURLSchemeService::readInfoPlist(const QString& bundlePath)
{
    // O_DIRECTORY makes a path to a plain file fail here, which reads as unreadable; a folder that
    // does not exist reads as a missing Info.plist.
    const Descriptor folder(::open(QFile::encodeName(bundlePath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return std::unexpected(errno == ENOENT ? E(E::InfoPlistMissing{}) : E(E::InfoPlistUnreadable{}));
    // Not following a link: the bundle's own file or nothing. Non-blocking, so that a FIFO in its
    // place cannot hold the open.
    const Descriptor file(
        ::openat(folder.get(), "Info.plist", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // A symbolic link refused by O_NOFOLLOW does not set ENOENT, so it is reported as unreadable
    // and not as missing.
    if (file.get() < 0)
        return std::unexpected(errno == ENOENT ? E(E::InfoPlistMissing{}) : E(E::InfoPlistUnreadable{}));
    struct stat info { };
    // The check runs on the open descriptor, not on the path, so the file examined is the one read
    // below. A size of exactly 16777216 bytes passes, one byte more does not.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumInfoPlistSize)
        return std::unexpected(E::InfoPlistUnreadable{});

    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        // One read may return fewer bytes than asked for, so the loop goes on until 0 marks the
        // end of the file. EINTR only means a signal came in before any data, and the read is
        // tried again.
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(E::InfoPlistUnreadable{});
        }
        // A file that grows while it is read still meets the limit.
        if (bytes.size() + n > maximumInfoPlistSize)
            return std::unexpected(E::InfoPlistUnreadable{});
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace quorvel
