#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
}

namespace quorvel {

// The few libav functions movie validation calls, from libraries opened when a movie is first
// checked. Linked at launch, libavformat and libavcodec bring some ninety further libraries into
// every start and a quarter of the program's memory at rest, for a tool most sessions never use.
// The libraries stay loaded for the life of the process.
struct LibavLibrary {
    // Sonames of the major versions the headers describe: the structures read through these
    // functions are laid out as those versions lay them out.
    struct Names {
        QByteArray util = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
        QByteArray codec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
        QByteArray format = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
    };

    // Opens the three libraries and resolves every function, or says what failed. libav's own log is
    // quietened: what it finds wrong comes back in the results.
    static std::expected<LibavLibrary, QString> open(const Names& names);
    // The program's own, opened on the first call from any thread; later calls return the same.
    static const std::expected<LibavLibrary, QString>& shared();

    decltype(&av_strerror) strerror = nullptr;
    decltype(&avcodec_find_decoder) findDecoder = nullptr;
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
};

} // namespace quorvel
