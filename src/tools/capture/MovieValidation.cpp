#include "tools/capture/MovieValidation.h"

#include "tools/capture/TruncatedErrorMessage.h"

#include "platform/FileHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace quorvel {
namespace {

RecordingError invalid(const QString& reason)
{
    return RecordingError::InvalidMovie{reason};
}

QString libavErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

} // namespace

std::expected<MovieMeasurements, RecordingError> validateMovie(const QString& path)
{
    // libav reports what it finds wrong in our results; its own log would only repeat it on stderr.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });

    const auto kind = FileHelpers::fileKind(path);
    if (!kind || *kind == FileKind::Missing)
        return std::unexpected(RecordingError::MissingMovie{});
    const QFileInfo info(path);
    const std::int64_t size = info.exists() ? info.size() : 0;
    if (size < 1)
        return std::unexpected(invalid(QStringLiteral("The file is empty.")));

    // "file:" keeps a colon in the name from being read as another protocol.
    const QByteArray location = "file:" + QFile::encodeName(path);
    AVFormatContext* opened = nullptr;
    if (const int status = avformat_open_input(&opened, location.constData(), nullptr, nullptr); status < 0)
        return std::unexpected(invalid(truncatedErrorMessage(libavErrorText(status))));
    const std::unique_ptr<AVFormatContext, FormatContextCloser> context(opened);
    if (const int status = avformat_find_stream_info(context.get(), nullptr); status < 0)
        return std::unexpected(invalid(truncatedErrorMessage(libavErrorText(status))));

    const AVStream* video = nullptr;
    bool decodable = false;
    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVStream* stream = context->streams[index];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (avcodec_find_decoder(stream->codecpar->codec_id))
            decodable = true;
        // A cover picture is no video track.
        if (!video && type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video = stream;
    }
    if (!decodable)
        return std::unexpected(invalid(QStringLiteral("The recording isn't playable.")));

    double seconds = 0;
    if (context->duration != AV_NOPTS_VALUE)
        seconds = double(context->duration) / AV_TIME_BASE;
    else if (video && video->duration != AV_NOPTS_VALUE)
        seconds = double(video->duration) * av_q2d(video->time_base);
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::unexpected(invalid(QStringLiteral("The recording has no meaningful duration.")));

    if (!video)
        return std::unexpected(invalid(QStringLiteral("The recording has no video track.")));
    const int width = video->codecpar->width;
    const int height = video->codecpar->height;
    if (width <= 0 || height <= 0)
        return std::unexpected(invalid(QStringLiteral("The recording has invalid dimensions.")));

    return MovieMeasurements{.pixelWidth = width, .pixelHeight = height, .fileSize = size, .duration = seconds};
}

} // namespace quorvel
