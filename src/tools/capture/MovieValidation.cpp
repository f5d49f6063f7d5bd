/*
 * Decides whether a recorded file is a usable movie and measures it. The cheap checks on the file
 * come first, then libav opens it and reads its streams, and the duration, video track and
 * dimensions are tested in that order. Each check returns its own error at once, so the order
 * decides which reason a file with several faults gets.
 */
#include "tools/capture/MovieValidation.h"

#include "platform/TruncatedErrorMessage.h"
#include "tools/capture/LibavLibrary.h"

#include "platform/FileHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <memory>

namespace quorvel {
namespace {

RecordingError invalid(const QString& reason)
{
    return RecordingError::InvalidMovie{reason};
}

QString libavErrorText(const LibavLibrary& libav, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    libav.strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

std::expected<MovieMeasurements, RecordingError> validateMovie(const QString& path)
{
    return validateMovie(path, LibavLibrary::shared());
}

std::expected<MovieMeasurements, RecordingError> validateMovie(const QString& path,
                                                              const std::expected<LibavLibrary, QString>& library)
{
    const auto kind = FileHelpers::fileKind(path);
    if (!kind || *kind == FileKind::Missing)
        return std::unexpected(RecordingError::MissingMovie{});
    const QFileInfo info(path);
    // QFileInfo follows links, so a link whose target is gone counts as empty here, not as
    // missing.
    const std::int64_t size = info.exists() ? info.size() : 0;
    if (size < 1)
        return std::unexpected(invalid(QStringLiteral("The file is empty.")));
    // Tested only now, so that a missing or empty file is reported as such even without libav.
    if (!library)
        return std::unexpected(invalid(truncatedErrorMessage(QStringLiteral("libav: ") + library.error())));
    const LibavLibrary& libav = *library;

    // "file:" keeps a colon in the name from being read as another protocol.
    const QByteArray location = "file:" + QFile::encodeName(path);
    AVFormatContext* opened = nullptr;
    // When opening fails, libav frees the context itself, so there is nothing to close on this
    // path.
    if (const int status = libav.openInput(&opened, location.constData(), nullptr, nullptr); status < 0)
        return std::unexpected(invalid(truncatedErrorMessage(libavErrorText(libav, status))));
    // avformat_close_input takes the address of a pointer and nulls it; the lambda's own parameter
    // serves for that. From here on, every return closes the file.
    const auto close = [&libav](AVFormatContext* context) { libav.closeInput(&context); };
    const std::unique_ptr<AVFormatContext, decltype(close)> context(opened, close);
    if (const int status = libav.findStreamInfo(context.get(), nullptr); status < 0)
        return std::unexpected(invalid(truncatedErrorMessage(libavErrorText(libav, status))));

    const AVStream* video = nullptr;
    bool decodable = false;
    for (unsigned index = 0; index < context->nb_streams; ++index) {
        const AVStream* stream = context->streams[index];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        // One decoder is enough, and a sound track's counts as well.
        if (libav.findDecoder(stream->codecpar->codec_id))
            decodable = true;
        // A cover picture is no video track.
        if (!video && type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video = stream;
    }
    if (!decodable)
        return std::unexpected(invalid(QStringLiteral("The recording isn't playable.")));

    // The container's duration is in units of AV_TIME_BASE: 2500000 / 1000000 is 2.5 seconds.
    // Without one, the video track's own is scaled by its time base: 1500 at 1/600 is also 2.5.
    // With neither, it stays 0 and is refused below.
    double seconds = 0;
    if (context->duration != AV_NOPTS_VALUE)
        seconds = double(context->duration) / AV_TIME_BASE;
    else if (video && video->duration != AV_NOPTS_VALUE)
        seconds = double(video->duration) * av_q2d(video->time_base);
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::unexpected(invalid(QStringLiteral("The recording has no meaningful duration.")));

    // Reached by a sound-only file that has a valid duration.
    if (!video)
        return std::unexpected(invalid(QStringLiteral("The recording has no video track.")));
    const int width = video->codecpar->width;
    const int height = video->codecpar->height;
    if (width <= 0 || height <= 0)
        return std::unexpected(invalid(QStringLiteral("The recording has invalid dimensions.")));

    return MovieMeasurements{.pixelWidth = width, .pixelHeight = height, .fileSize = size, .duration = seconds};
}

} // namespace quorvel
