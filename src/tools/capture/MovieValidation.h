#pragma once

#include "tools/capture/RecordingError.h"

#include <QString>

#include <cstdint>
#include <expected>

namespace quorvel {

// What validation measured of a usable movie.
struct MovieMeasurements {
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::int64_t fileSize = 0;
    double duration = 0; // seconds
    bool operator==(const MovieMeasurements&) const = default;
};

// Whether the file at `path` is a movie a player can show: not empty, readable by libavformat with
// its stream information, a decoder for one of its streams, a finite positive duration and a video
// stream of positive size. The first failure is the result; nothing on disk changes. Blocking: it
// reads the file's first frames, so callers on the main thread run it in the background.
std::expected<MovieMeasurements, RecordingError> validateMovie(const QString& path);

} // namespace quorvel
