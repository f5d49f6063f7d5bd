#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <compare>
#include <cstdint>
#include <optional>

namespace quorvel {

// A point in time as a session document keeps it: seconds since 2001-01-01 00:00:00 UTC, with
// the fraction, so a document read and written again keeps its times to the last bit.
struct SessionDate {
    double secondsSinceReferenceDate = 0;

    static SessionDate now();
    static SessionDate fromDateTime(const QDateTime& date);
    QDateTime toDateTime() const; // to the millisecond
    // Seconds from `earlier` to this date.
    double secondsSince(const SessionDate& earlier) const
    {
        return secondsSinceReferenceDate - earlier.secondsSinceReferenceDate;
    }

    auto operator<=>(const SessionDate&) const = default;
};

enum class ScreenshotSessionCaptureMode { automatic, manual };
enum class ScreenshotSessionCaptureSpeed { fast, balanced, careful };
enum class ScreenshotSessionCaptureReason { automatic, manual };

QString rawValue(ScreenshotSessionCaptureMode mode);
QString rawValue(ScreenshotSessionCaptureSpeed speed);
QString rawValue(ScreenshotSessionCaptureReason reason);
// Exact, case-sensitive texts only.
std::optional<ScreenshotSessionCaptureMode> captureModeFromRawValue(const QString& text);
std::optional<ScreenshotSessionCaptureSpeed> captureSpeedFromRawValue(const QString& text);
std::optional<ScreenshotSessionCaptureReason> captureReasonFromRawValue(const QString& text);

// A UUID's canonical text: five groups of hexadecimal digits, upper case.
QString canonicalUUIDText(const QUuid& id);
// Only the canonical 8-4-4-4-12 form, either letter case (no braces, no other spelling).
std::optional<QUuid> uuidFromCanonicalText(const QString& text);

struct ScreenshotSessionCapture {
    QUuid id;
    std::int64_t sequence = 0;
    SessionDate capturedAt;
    QString fileName; // in the session's "captures" folder
    std::int64_t pixelWidth = 0;
    std::int64_t pixelHeight = 0;
    std::optional<QString> displayName;
    QString perceptualFingerprint; // 16 lower-case hexadecimal digits
    ScreenshotSessionCaptureReason reason = ScreenshotSessionCaptureReason::automatic;

    // The copy's name in an export folder; `position` is the capture's index in its whole
    // session, not in the exported selection.
    QString exportFileName(qsizetype position) const;

    bool operator==(const ScreenshotSessionCapture&) const = default;
};

struct ScreenshotSessionDevice {
    QString udid;
    QString name;
    bool operator==(const ScreenshotSessionDevice&) const = default;
};

// The document of one session, "session.json" in its folder.
struct ScreenshotSession {
    static constexpr std::int64_t currentSchemaVersion = 1;

    std::int64_t schemaVersion = currentSchemaVersion;
    QUuid id;
    SessionDate createdAt;
    std::optional<SessionDate> endedAt;
    ScreenshotSessionDevice device;
    ScreenshotSessionCaptureMode captureMode = ScreenshotSessionCaptureMode::automatic;
    std::optional<ScreenshotSessionCaptureSpeed> captureSpeed;
    QList<ScreenshotSessionCapture> captures;
    bool wasInterrupted = false;

    // The largest sequence plus one; 1 without captures. Numbers freed by a deletion at the end
    // are taken again.
    std::int64_t nextSequence() const;
    bool isOpen() const { return !endedAt.has_value(); }
    // "Screenshot Session - <simulator> - <local creation time>".
    QString exportFolderName() const;

    bool operator==(const ScreenshotSession&) const = default;
};

// A name a capture file may have inside a session folder: one plain name, never a path.
bool isPlainFileName(const QString& name);

} // namespace quorvel
