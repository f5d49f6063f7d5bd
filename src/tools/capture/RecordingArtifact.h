#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <array>
#include <cstdint>
#include <optional>

namespace quorvel {

// The simulator being recorded.
struct RecordingTarget {
    QString simulatorUDID;
    QString simulatorName; // names the saved file
    bool operator==(const RecordingTarget&) const = default;
};

// The video codec handed to simctl.
enum class RecordingCodec { hevc, h264 };

inline constexpr std::array allRecordingCodecs{RecordingCodec::hevc, RecordingCodec::h264};

QString rawValue(RecordingCodec codec);
// Exact match only.
std::optional<RecordingCodec> recordingCodecFromRawValue(const QString& rawValue);
// `simctl io <udid> recordVideo --codec=<codec> <path>`, for the executable that runs simctl.
QStringList recordVideoArguments(RecordingCodec codec, const QString& simulatorUDID, const QString& path);

struct RecordingConfiguration {
    RecordingCodec codec = RecordingCodec::hevc;
    bool operator==(const RecordingConfiguration&) const = default;
};

// A finished recording whose movie passed validation, waiting in the temporary folder.
struct RecordingArtifact {
    QUuid id;
    RecordingTarget target;
    RecordingConfiguration configuration;
    QDateTime startedAt; // names the saved file
    QUrl temporaryURL;
    double duration = 0; // seconds
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::int64_t fileSize = 0;

    bool operator==(const RecordingArtifact&) const = default;

    // "m:ss" of the duration rounded half away from zero; minutes are not folded into hours.
    QString durationText() const;
};

} // namespace quorvel
