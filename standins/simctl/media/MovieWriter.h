#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <expected>
#include <memory>


namespace quorvel::standin {

enum class VideoCodec { hevc, h264 };

// A QuickTime movie written frame by frame. Frames carry their own times (a frame is written when
// the screen changes), in ticks of 1/600 s as QuickTime counts. The encoders live in a module of
// their own (movie/), which only a recording loads: libavcodec and libavformat bring some hundred
// libraries, which took a screenshot longer to load than to draw.
class MovieWriter {
public:
    static constexpr int kTicksPerSecond = 600;

    // The movie's frames have the size of frameSize rounded down to even numbers, which the
    // encoders' 4:2:0 sampling needs. libx265 or libx264 when present, else the codec's first
    // encoder that opens.
    static std::expected<std::unique_ptr<MovieWriter>, QString> create(const QString& path, QSize frameSize,
                                                                        VideoCodec codec);
    MovieWriter() = default;
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;
    // Without finish() the file is left as it is, without its index: not a playable movie.
    virtual ~MovieWriter() = default;

    // Ticks must grow from frame to frame; a frame of another size is scaled to the first one's.
    virtual bool write(const QImage& frame, qint64 ticks) = 0;
    // Drains the encoder and writes the movie's index.
    virtual bool finish() = 0;

    virtual QString encoderName() const = 0;
};

} // namespace quorvel::standin

// The movie module's one entry point: MovieWriter::create's work.
extern "C" std::expected<std::unique_ptr<quorvel::standin::MovieWriter>, QString>
quorvelStandinCreateMovieWriter(const QString& path, QSize frameSize, quorvel::standin::VideoCodec codec);
