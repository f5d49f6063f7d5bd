#include "telemetry/OperatingSystemVersion.h"

#include "platform/FileHelpers.h"

#include <QList>

namespace quorvel {
namespace {

// A few lines of names and versions.
constexpr qint64 maximumOSReleaseSize = 64 * 1024;

// One value of an os-release assignment: quotes removed, backslash escapes resolved.
QByteArray unquoted(QByteArray value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QByteArray result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        result += value[i];
    }
    return result;
}

std::optional<QByteArray> valueOf(const QByteArray& osRelease, const QByteArray& key)
{
    for (const QByteArray& line : osRelease.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith(key + '='))
            return unquoted(trimmed.mid(key.size() + 1));
    }
    return std::nullopt;
}

QByteArray readSystemOSRelease()
{
    return OperatingSystemVersion::readOSRelease(
        {QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")});
}

} // namespace

QByteArray OperatingSystemVersion::readOSRelease(const QList<QString>& paths)
{
    // Through the store reader: a pipe or a device in its place must not hold up the program.
    for (const QString& path : paths) {
        const auto read = FileHelpers::readStoreFile(path, maximumOSReleaseSize);
        if (read && *read)
            return **read;
    }
    return {};
}

std::optional<OperatingSystemVersion> OperatingSystemVersion::fromOSRelease(const QByteArray& osRelease)
{
    const std::optional<QByteArray> versionID = valueOf(osRelease, "VERSION_ID");
    if (!versionID)
        return std::nullopt;
    // Leading numeric components only: "12", "22.04", "3.18.4"; "rolling" names none.
    int parts[3] = {0, 0, 0};
    int count = 0;
    for (const QByteArray& piece : versionID->split('.')) {
        if (count == 3 || piece.isEmpty() || piece.size() > 6)
            break;
        bool numeric = true;
        for (char c : piece)
            numeric = numeric && c >= '0' && c <= '9';
        if (!numeric)
            break;
        parts[count++] = piece.toInt();
    }
    if (count == 0)
        return std::nullopt;
    return OperatingSystemVersion{parts[0], parts[1], parts[2]};
}

OperatingSystemVersion OperatingSystemVersion::current()
{
    static const OperatingSystemVersion version =
        fromOSRelease(readSystemOSRelease()).value_or(OperatingSystemVersion{});
    return version;
}

QString OperatingSystemVersion::currentDescription()
{
    static const QString description = [] {
        const QByteArray name = valueOf(readSystemOSRelease(), "PRETTY_NAME").value_or("Linux");
        const OperatingSystemVersion version = current();
        // The version first: a reader takes the first dotted number it finds.
        return QString::number(version.major) + u'.' + QString::number(version.minor) + u'.'
            + QString::number(version.patch) + QStringLiteral(" (") + QString::fromUtf8(name) + u')';
    }();
    return description;
}

} // namespace quorvel
