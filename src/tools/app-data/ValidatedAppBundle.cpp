/*
 * Checks that a picked folder is an app bundle that can go onto a simulator in place of the
 * expected app, and yields its URL and identifier or the first reason it can't. Validation goes
 * from cheap to specific: the path, the opened folder, its Info.plist, then identifier, platform
 * and minimum OS version. The identifier is required, while the platform and version checks refuse
 * only on a clear contradiction, so missing or unreadable values there pass. Both sides of the
 * version check are turned into lists of integers and compared piece by piece.
 */
#include "tools/app-data/ValidatedAppBundle.h"

#include "platform/ContainerRoot.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

using E = AppDataResetError;
using Reason = InvalidAppBundleReason;
using Descriptor = ContainerRoot::Descriptor;

// An Info.plist is a few kilobytes; anything this large is not one.
constexpr qint64 maximumInfoPlistSize = 16 * 1024 * 1024;

// Accepts an optional sign followed by ASCII digits only, and yields null for anything else or for
// a value outside 64 bits. "+17" gives 17; "", "-" and "1a" give null.
std::optional<std::int64_t> decimalInteger(const QString& piece)
{
    const QByteArray text = piece.toLatin1(); // anything beyond Latin-1 becomes '?', which is no digit
    qsizetype start = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        start = 1;
    }
    if (start == text.size())
        return std::nullopt;
    // Checked by hand so that a second sign, as in "--5", is refused before parsing.
    for (qsizetype i = start; i < text.size(); ++i)
        if (text.at(i) < '0' || text.at(i) > '9')
            return std::nullopt;
    // The magnitude is parsed unsigned because that of the lowest 64-bit value is one more than
    // the largest positive value. Overflow of even the unsigned range is reported by from_chars.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.constData() + start, text.constData() + text.size(), magnitude);
    if (error != std::errc() || end != text.constData() + text.size())
        return std::nullopt;
    constexpr std::uint64_t largest = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > largest + 1)
            return std::nullopt;
        // The lowest value is returned directly, since its magnitude doesn't fit the signed type
        // and so can't be converted and then negated.
        return magnitude == largest + 1 ? std::numeric_limits<std::int64_t>::min() : -std::int64_t(magnitude);
    }
    if (magnitude > largest)
        return std::nullopt;
    return std::int64_t(magnitude);
}

// The Info.plist of an open bundle folder as a dictionary, read by descriptor.
std::optional<PlistDictionary> readInfoPlist(int folder)
{
    // Without O_NONBLOCK, opening a FIFO of this name would wait for a writer; with it, the open
    // returns and the regular-file check below refuses it.
    auto opened = ContainerRoot::openEntry(folder, QByteArrayLiteral("Info.plist"), O_RDONLY | O_NONBLOCK);
    if (!opened)
        return std::nullopt;
    struct stat info { };
    if (::fstat(opened->get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maximumInfoPlistSize)
        return std::nullopt;
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(opened->get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (count == 0)
            break;
        bytes.append(buffer, count);
        // The size is checked again while reading, since the file can grow after fstat reported
        // it.
        if (bytes.size() > maximumInfoPlistSize)
            return std::nullopt;
    }
    const auto plist = parsePropertyList(bytes);
    if (!plist || !plist->dictionary())
        return std::nullopt;
    return *plist->dictionary();
}

// An array whose every element is a string; null for anything else.
std::optional<QStringList> stringArray(const PlistValue& value)
{
    // An empty array gives an empty list, not null, so an empty platform list counts as one that
    // lacks the simulator.
    const PlistArray* array = value.array();
    if (!array)
        return std::nullopt;
    QStringList strings;
    for (const PlistValue& element : *array) {
        const QString* string = element.string();
        if (!string)
            return std::nullopt;
        strings << *string;
    }
    return strings;
}

} // namespace

std::expected<ValidatedAppBundle, AppDataResetError>
ValidatedAppBundle::validate(const QUrl& url, const QString& expectedBundleIdentifier,
                             const std::optional<QString>& runtimeIdentifier)
{
    const auto notAnAppFolder = std::unexpected(E(E::InvalidAppBundle{Reason::NotAnAppFolder{}}));
    if (!url.isLocalFile())
        return notAnAppFolder;
    QString path = url.toLocalFile();
    // A trailing slash would make open follow a link despite O_NOFOLLOW, and would leave QFileInfo
    // without a file name to take the suffix from. The root "/" is kept.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return std::unexpected(E::InstallSourceMissing{});

    // The chosen item itself, never what a link there points to.
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Only a path that leads nowhere counts as missing; any other failure, such as a denied
        // directory, is reported as not an app folder.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::unexpected(E::InstallSourceMissing{});
        return notAnAppFolder;
    }
    const Descriptor bundle(fd);
    struct stat info { };
    // With O_PATH and O_NOFOLLOW a link is opened as itself, so it fails the directory test here
    // even when it points to an app. The suffix is compared without regard to case.
    if (::fstat(bundle.get(), &info) != 0 || !S_ISDIR(info.st_mode)
        || QFileInfo(path).suffix().toLower() != QLatin1String("app"))
        return notAnAppFolder;

    // Reading through the open descriptor keeps to the folder just checked, even if the path is
    // replaced meanwhile.
    const std::optional<PlistDictionary> plist = readInfoPlist(bundle.get());
    if (!plist)
        return std::unexpected(E(E::InvalidAppBundle{Reason::NoReadableInfoPlist{}}));

    const PlistValue* identifierValue = plist->find(QStringLiteral("CFBundleIdentifier"));
    const QString* identifier = identifierValue ? identifierValue->string() : nullptr;
    if (!identifier || identifier->isEmpty())
        return std::unexpected(E(E::InvalidAppBundle{Reason::NoBundleIdentifier{}}));
    if (*identifier != expectedBundleIdentifier)
        return std::unexpected(E::BundleIdentifierMismatch{expectedBundleIdentifier, *identifier});

    if (const PlistValue* platforms = plist->find(QStringLiteral("CFBundleSupportedPlatforms"))) {
        const std::optional<QStringList> names = stringArray(*platforms);
        // A value that is not an array of strings leaves names null and is let through, like an
        // absent key.
        if (names && !names->contains(QStringLiteral("iPhoneSimulator")))
            return std::unexpected(E(E::InvalidAppBundle{Reason::NotASimulatorBuild{}}));
    }

    if (const PlistValue* minimumValue = plist->find(QStringLiteral("MinimumOSVersion"))) {
        if (const QString* minimum = minimumValue->string()) {
            const auto required = versionComponents(*minimum);
            const auto available = runtimeVersionComponents(runtimeIdentifier);
            // With a minimum of "17.4" and a runtime ending in "iOS-17-2", {17, 4} is newer than
            // {17, 2} and the build is refused. If either side can't be read as a version, nothing
            // is refused.
            if (required && available && isVersionNewer(*required, *available))
                return std::unexpected(E(E::InvalidAppBundle{Reason::RequiresNewerOS{*minimum}}));
        }
    }
    return ValidatedAppBundle{url, *identifier};
}

std::optional<QList<std::int64_t>> ValidatedAppBundle::versionComponents(const QString& text)
{
    QList<std::int64_t> components;
    // Empty pieces are skipped, so "17..2" reads as {17, 2}, while one bad piece, as in "17.x",
    // voids the whole version.
    for (const QString& piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const std::optional<std::int64_t> number = decimalInteger(piece);
        if (!number)
            return std::nullopt;
        components << *number;
    }
    if (components.isEmpty())
        return std::nullopt;
    return components;
}

std::optional<QList<std::int64_t>>
ValidatedAppBundle::runtimeVersionComponents(const std::optional<QString>& identifier)
{
    if (!identifier)
        return std::nullopt;
    // Anchored at the end and limited to one to three numbers; a runtime of another platform
    // doesn't match and gives null.
    static const QRegularExpression iOSVersion(QStringLiteral(R"(iOS-\d+(-\d+){0,2}$)"));
    const QRegularExpressionMatch match = iOSVersion.match(*identifier);
    if (!match.hasMatch())
        return std::nullopt;
    QList<std::int64_t> components;
    // Dropping the four characters of "iOS-" turns "iOS-17-2" into "17-2", hence {17, 2}.
    for (const QString& piece : match.captured(0).mid(4).split(QLatin1Char('-'), Qt::SkipEmptyParts))
        if (const std::optional<std::int64_t> number = decimalInteger(piece))
            components << *number;
    return components;
}

bool ValidatedAppBundle::isVersionNewer(const QList<std::int64_t>& version, const QList<std::int64_t>& than)
{
    const qsizetype count = std::max(version.size(), than.size());
    for (qsizetype i = 0; i < count; ++i) {
        // Missing pieces count as 0, so {17} and {17, 0} are equal, and equal versions are not
        // newer. Pieces compare as numbers: {17, 10} is newer than {17, 9}.
        const std::int64_t a = version.value(i, 0);
        const std::int64_t b = than.value(i, 0);
        if (a != b)
            return a > b;
    }
    return false;
}

} // namespace quorvel
