/*
 * Loads libav at run time and collects the function pointers that movie validation calls. open()
 * loads three libraries, looks up each function and gives up at the first failure with the
 * loader's own text. shared() runs open() once and keeps its result for the whole process.
 */
#include "tools/capture/LibavLibrary.h"

#include "platform/LibraryFunction.h"
#include "tools/capture/CaptureLog.h"

#include <dlfcn.h>

#include <memory>

namespace quorvel {
namespace {

// Closes a library again when open() returns early, so a failed attempt keeps no handle.
struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

// dlerror() describes the latest failure and clears it on reading, so this must be called right
// after the call that failed, and once.
QString lastLoaderError()
{
    const char* text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

template <typename Function>
bool resolve(void* library, const char* name, Function& function, QString& error)
{
    if (resolveLibraryFunction(library, name, function))
        return true;
    error = lastLoaderError();
    return false;
}

} // namespace

std::expected<LibavLibrary, QString> LibavLibrary::open(const Names& names)
{
    // Each after the ones it needs.
    LibraryHandle util(dlopen(names.util.constData(), RTLD_NOW | RTLD_LOCAL));
    if (!util)
        return std::unexpected(lastLoaderError());
    LibraryHandle codec(dlopen(names.codec.constData(), RTLD_NOW | RTLD_LOCAL));
    if (!codec)
        return std::unexpected(lastLoaderError());
    LibraryHandle format(dlopen(names.format.constData(), RTLD_NOW | RTLD_LOCAL));
    if (!format)
        return std::unexpected(lastLoaderError());

    LibavLibrary library;
    decltype(&av_log_set_level) setLogLevel = nullptr;
    QString error;
    // The chain stops at the first missing function, so the error names that one. A LibavLibrary
    // is returned only with all its pointers set.
    if (!resolve(util.get(), "av_log_set_level", setLogLevel, error)
        || !resolve(util.get(), "av_strerror", library.strerror, error)
        || !resolve(codec.get(), "avcodec_find_decoder", library.findDecoder, error)
        || !resolve(format.get(), "avformat_open_input", library.openInput, error)
        || !resolve(format.get(), "avformat_find_stream_info", library.findStreamInfo, error)
        || !resolve(format.get(), "avformat_close_input", library.closeInput, error))
        return std::unexpected(error);
    setLogLevel(AV_LOG_FATAL);
    // Kept open: the functions above point into them.
    util.release();
    codec.release();
    format.release();
    return library;
}

const std::expected<LibavLibrary, QString>& LibavLibrary::shared()
{
    // A static local is initialised once even when several threads arrive together. A failure is
    // kept too: later calls get the same error without another attempt or another warning.
    static const std::expected<LibavLibrary, QString> library = [] {
        auto opened = open(Names{});
        if (!opened)
            qCWarning(captureLog) << "libav could not be loaded; movies cannot be checked:" << opened.error();
        return opened;
    }();
    return library;
}

} // namespace quorvel
