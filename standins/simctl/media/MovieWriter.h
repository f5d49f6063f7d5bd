#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <expected>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace quorvel::standin {

enum class VideoCodec { hevc, h264 };

// A QuickTime movie written frame by frame with libavformat and libavcodec. Frames carry their
// own times (a frame is written when the screen changes), in ticks of 1/600 s as QuickTime counts.
class MovieWriter {
public:
    static constexpr int kTicksPerSecond = 600;

    // The movie's frames have the size of frameSize rounded down to even numbers, which the
    // encoders' 4:2:0 sampling needs. libx265 or libx264 when present, else the codec's first
    // encoder that opens.
    static std::expected<std::unique_ptr<MovieWriter>, QString> create(const QString& path, QSize frameSize,
                                                                        VideoCodec codec);
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;
    // Without finish() the file is left as it is, without its index: not a playable movie.
    ~MovieWriter();

    // Ticks must grow from frame to frame; a frame of another size is scaled to the first one's.
    bool write(const QImage& frame, qint64 ticks);
    // Drains the encoder and writes the movie's index.
    bool finish();

    QString encoderName() const;

private:
    MovieWriter() = default;
    bool encode(AVFrame* frame);

    QSize m_source;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVStream* m_stream = nullptr;
    SwsContext* m_scaler = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    bool m_finished = false;
};

} // namespace quorvel::standin
