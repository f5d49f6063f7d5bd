#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// The running system's version as analytics and crash reports state it: the VERSION_ID of
// os-release(5), "12" being 12.0.0 and "22.04" 22.4.0.
struct OperatingSystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    bool operator==(const OperatingSystemVersion&) const = default;

    // From the text of an os-release file; none without a VERSION_ID that starts with a number.
    static std::optional<OperatingSystemVersion> fromOSRelease(const QByteArray& osRelease);
    // The text of the first of `paths` that reads as a small regular file, without blocking;
    // empty when none does.
    static QByteArray readOSRelease(const QList<QString>& paths);
    // /etc/os-release, else /usr/lib/os-release; 0.0.0 when neither names a version. Read once,
    // when first asked.
    static OperatingSystemVersion current();
    // The system's version and name in one text, "12.0.0 (Debian GNU/Linux 12 (bookworm))", for a
    // crash record; crash reports read the version back from its start.
    static QString currentDescription();
};

} // namespace quorvel
