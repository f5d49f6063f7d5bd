#pragma once

#include "tools/capture/RecordingError.h"

#include <QString>

#include <cstdint>
#include <expected>

namespace quorvel {

struct LibavLibrary;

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
// libav is opened on the first call; without it, a movie that is there is invalid.
std::expected<MovieMeasurements, RecordingError> validateMovie(const QString& path);
// The same through the given libav, or the reason it could not be opened.
std::expected<MovieMeasurements, RecordingError> validateMovie(const QString& path,
                                                              const std::expected<LibavLibrary, QString>& libav);

} // namespace quorvel
