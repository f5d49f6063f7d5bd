/*
 * Encodes pictures into a QuickTime file with FFmpeg's libraries. Creation picks the first encoder
 * that opens, writes the file header and prepares one reusable frame, a scaler and a packet. Each
 * write then converts a picture into that frame, stamps it with its ticks and sends it through the
 * encoder, whose packets go straight to the file. Finishing flushes the encoder, writes the
 * trailer and closes the file, after which no more frames are taken. The object owns all of these
 * resources, so a creation that fails halfway is cleaned up by its destructor.
 */
#include "MovieWriter.h"

#include <QFile>

#include <algorithm>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace quorvel::standin {
namespace {

// The movie through libavformat and libavcodec.
class LibavMovieWriter final : public MovieWriter {
public:
    static std::expected<std::unique_ptr<MovieWriter>, QString> create(const QString& path, QSize frameSize,
                                                                        VideoCodec codec);
    ~LibavMovieWriter() override;

    bool write(const QImage& frame, qint64 ticks) override;
    bool finish() override;
    QString encoderName() const override;

private:
    bool encode(AVFrame* frame);

    // The size given at creation, before rounding. The scaler is built for exactly this input, so
    // other sizes are brought to it first.
    QSize m_source;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    // Owned by m_format and released with it, so it is not freed separately.
    AVStream* m_stream = nullptr;
    SwsContext* m_scaler = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    // Set by finish(); from then on the file is closed and both write() and finish() refuse.
    bool m_finished = false;
};

QString averror(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The preferred library comes first, then the other encoders for the same format that FFmpeg
// lists. The preferred one turns up again in that list, hence the search for duplicates.
std::vector<const AVCodec*> encoderCandidates(VideoCodec codec)
{
    std::vector<const AVCodec*> candidates;
    const char* preferred = codec == VideoCodec::hevc ? "libx265" : "libx264";
    if (const AVCodec* encoder = avcodec_find_encoder_by_name(preferred))
        candidates.push_back(encoder);
    // FFmpeg keeps its position in here; it has to start as null.
    void* iterator = nullptr;
    const AVCodecID id = codec == VideoCodec::hevc ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    while (const AVCodec* encoder = av_codec_iterate(&iterator)) {
        if (av_codec_is_encoder(encoder) && encoder->id == id
            && std::find(candidates.begin(), candidates.end(), encoder) == candidates.end())
            candidates.push_back(encoder);
    }
    return candidates;
}

// Prefers YUV 4:2:0 when the encoder lists it, else takes the encoder's first format. The scaler
// is later built for whichever is chosen.
AVPixelFormat pixelFormat(const AVCodec* encoder)
{
    if (!encoder->pix_fmts)
        return AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* format = encoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == AV_PIX_FMT_YUV420P)
            return *format;
    }
    return encoder->pix_fmts[0];
}

std::expected<std::unique_ptr<MovieWriter>, QString> LibavMovieWriter::create(const QString& path, QSize frameSize,
                                                                          VideoCodec codec)
{
    // The encoders' banners and statistics would land on standard error, where the recorder's
    // handshake is read; only real errors go there.
    av_log_set_level(AV_LOG_ERROR);
    // Clearing the lowest bit rounds down to even: 1179 x 2556 becomes 1178 x 2556. A side of 1
    // becomes 0 and is refused below.
    const QSize size(frameSize.width() & ~1, frameSize.height() & ~1);
    if (size.width() < 2 || size.height() < 2)
        return std::unexpected(QStringLiteral("The screen picture is too small to record."));
    std::unique_ptr<LibavMovieWriter> writer(new LibavMovieWriter);
    writer->m_source = frameSize;
    const QByteArray nativePath = QFile::encodeName(path);
    // The container is named outright, so the path's suffix does not decide it. No file is opened
    // yet.
    if (const int status = avformat_alloc_output_context2(&writer->m_format, nullptr, "mov", nativePath.constData());
        status < 0) {
        return std::unexpected(averror(status));
    }

    QString failure = QStringLiteral("No encoder is available.");
    // Being listed does not mean an encoder can run here, so each is opened in turn. If all fail,
    // the caller sees the error of the last one tried.
    for (const AVCodec* encoder : encoderCandidates(codec)) {
        AVCodecContext* context = avcodec_alloc_context3(encoder);
        context->width = size.width();
        context->height = size.height();
        // With this time base a frame's timestamp is simply its tick count.
        context->time_base = AVRational {1, kTicksPerSecond};
        context->framerate = AVRational {30, 1};
        context->pix_fmt = pixelFormat(encoder);
        context->max_b_frames = 0; // every frame leaves the encoder as it goes in
        context->gop_size = 10 * kTicksPerSecond;
        context->thread_count = 2;
        // Some containers keep the codec's parameter sets in the file header instead of in the
        // stream. The encoder must know this before it is opened.
        if (writer->m_format->oformat->flags & AVFMT_GLOBALHEADER)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        // Options an encoder does not know are left in the dictionary and do not make opening
        // fail, so the same set serves every candidate.
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        // x265 writes its banner to standard error itself, past av_log.
        av_dict_set(&options, "x265-params", "log-level=none:pools=2:frame-threads=1", 0);
        const int status = avcodec_open2(context, encoder, &options);
        av_dict_free(&options);
        if (status == 0) {
            writer->m_codec = context;
            break;
        }
        failure = QStringLiteral("%1: %2").arg(QString::fromUtf8(encoder->name), averror(status));
        avcodec_free_context(&context);
    }
    if (!writer->m_codec)
        return std::unexpected(failure);

    writer->m_stream = avformat_new_stream(writer->m_format, nullptr);
    if (!writer->m_stream)
        return std::unexpected(QStringLiteral("The movie's video track cannot be made."));
    // Copied after opening, because the encoder fills in its header data at that point.
    avcodec_parameters_from_context(writer->m_stream->codecpar, writer->m_codec);
    writer->m_stream->time_base = writer->m_codec->time_base;
    if (codec == VideoCodec::hevc)
        writer->m_stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1'); // the tag QuickTime players expect
    // The file is opened once an encoder is ready, so a missing encoder leaves an existing file
    // untouched.
    if (const int status = avio_open(&writer->m_format->pb, nativePath.constData(), AVIO_FLAG_WRITE); status < 0)
        return std::unexpected(averror(status));
    if (const int status = avformat_write_header(writer->m_format, nullptr); status < 0)
        return std::unexpected(averror(status));

    writer->m_frame = av_frame_alloc();
    // Format and size have to be set before the buffer is requested, as they determine its layout.
    writer->m_frame->format = writer->m_codec->pix_fmt;
    writer->m_frame->width = size.width();
    writer->m_frame->height = size.height();
    if (const int status = av_frame_get_buffer(writer->m_frame, 0); status < 0)
        return std::unexpected(averror(status));
    // AV_PIX_FMT_RGB32 is, like QImage's RGB32, a 32-bit 0xAARRGGBB word in the machine's order.
    writer->m_scaler = sws_getContext(frameSize.width(), frameSize.height(), AV_PIX_FMT_RGB32, size.width(),
                                      size.height(), writer->m_codec->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
    writer->m_packet = av_packet_alloc();
    if (!writer->m_scaler || !writer->m_packet)
        return std::unexpected(QStringLiteral("The frame converter cannot be made."));
    return writer;
}

// Also runs on a half-built writer: the free functions accept null. After finish() the output
// handle is null, so the file is not closed twice.
LibavMovieWriter::~LibavMovieWriter()
{
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    sws_freeContext(m_scaler);
    avcodec_free_context(&m_codec);
    if (m_format) {
        if (m_format->pb)
            avio_closep(&m_format->pb);
        avformat_free_context(m_format);
    }
}

QString LibavMovieWriter::encoderName() const
{
    return m_codec ? QString::fromUtf8(m_codec->codec->name) : QString();
}

// Gives false after finish() or when any step fails. The converted image has to stay alive until
// the scaler has read it, since planes points into its pixels.
bool LibavMovieWriter::write(const QImage& frame, qint64 ticks)
{
    if (m_finished)
        return false;
    QImage image = frame.size() == m_source ? frame : frame.scaled(m_source);
    image = image.convertToFormat(QImage::Format_RGB32);
    // The encoder may still hold the previous frame's buffer. This call then provides a new one
    // instead of letting the scaler overwrite pixels in use.
    if (av_frame_make_writable(m_frame) < 0)
        return false;
    const uint8_t* const planes[] = {image.constBits()};
    const int strides[] = {int(image.bytesPerLine())};
    sws_scale(m_scaler, planes, strides, 0, image.height(), m_frame->data, m_frame->linesize);
    m_frame->pts = ticks;
    return encode(m_frame);
}

// Sends one frame, then takes out every packet that is ready. EAGAIN means the encoder wants more
// input, and EOF that a flush is complete; both are success. A null frame starts the flush.
bool LibavMovieWriter::encode(AVFrame* frame)
{
    if (avcodec_send_frame(m_codec, frame) < 0)
        return false;
    for (;;) {
        const int status = avcodec_receive_packet(m_codec, m_packet);
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return true;
        if (status < 0)
            return false;
        // Writing the header may have changed the stream's time base. If it became 1/1200, a
        // packet at tick 600 would have to be stamped 1200 to stay at one second.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        // Takes over the packet's data and leaves m_packet blank, ready for the next round.
        if (av_interleaved_write_frame(m_format, m_packet) < 0)
            return false;
    }
}

bool LibavMovieWriter::finish()
{
    if (m_finished)
        return false;
    // Set before the work, so a finish that fails cannot be repeated on a closed file. The three
    // steps are kept apart so that each runs even when an earlier one fails; a drain error still
    // gets a trailer and a closed file.
    m_finished = true;
    const bool drained = encode(nullptr);
    const bool indexed = av_write_trailer(m_format) == 0;
    const bool closed = avio_closep(&m_format->pb) == 0;
    return drained && indexed && closed;
}

} // namespace
} // namespace quorvel::standin

// This plain symbol name is what MovieWriter::create looks up as a string, so the two must change
// together.
extern "C" __attribute__((visibility("default"))) std::expected<std::unique_ptr<quorvel::standin::MovieWriter>, QString>
quorvelStandinCreateMovieWriter(const QString& path, QSize frameSize, quorvel::standin::VideoCodec codec)
{
    return quorvel::standin::LibavMovieWriter::create(path, frameSize, codec);
}
