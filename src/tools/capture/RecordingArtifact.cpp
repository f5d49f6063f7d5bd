/*
 * Turns codecs into text and back, builds the arguments for a simctl recording, and formats a
 * recording's length for display.
 */
#include "tools/capture/RecordingArtifact.h"

#include <cmath>
#include <cstdio>

namespace quorvel {

QString rawValue(RecordingCodec codec)
{
    switch (codec) {
    case RecordingCodec::hevc:
        return QStringLiteral("hevc");
    case RecordingCodec::h264:
        return QStringLiteral("h264");
    }
    return {};
}

std::optional<RecordingCodec> recordingCodecFromRawValue(const QString& raw)
{
    // Searching through rawValue keeps both directions in step; a codec missing from
    // allRecordingCodecs would not be found.
    for (const RecordingCodec codec : allRecordingCodecs)
        if (rawValue(codec) == raw)
            return codec;
    return std::nullopt;
}

QStringList recordVideoArguments(RecordingCodec codec, const QString& simulatorUDID, const QString& path)
{
    return {QStringLiteral("simctl"),
            QStringLiteral("io"),
            simulatorUDID,
            QStringLiteral("recordVideo"),
            QStringLiteral("--codec=") + rawValue(codec),
            path};
}

QString RecordingArtifact::durationText() const
{
    // Rounding comes before the split, so 59.6 seconds gives "1:00", not "0:60", and 125.5 gives
    // "2:06". A duration that is not finite shows as "0:00".
    const double rounded = std::round(duration);
    const long long total = std::isfinite(rounded) ? static_cast<long long>(rounded) : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
    return QString::fromLatin1(text);
}

} // namespace quorvel
