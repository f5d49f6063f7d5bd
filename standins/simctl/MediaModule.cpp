#include "MediaModule.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace quorvel::standin::MediaModule {

std::expected<void*, SimctlFailure> entryPoint(const QString& fileName, const char* entry)
{
    const QString path = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + u'/' + fileName;
    // Its functions use the executable's own (state, files, faults), which the executable exports.
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        return std::unexpected(Diagnostics::plain(
            1, {QStringLiteral("The simulator stand-in cannot load %1: %2").arg(path, QString::fromLocal8Bit(reason))}));
    }
    void* function = ::dlsym(module, entry);
    if (!function)
        return std::unexpected(Diagnostics::plain(
            1, {QStringLiteral("The simulator stand-in's module %1 has no %2.").arg(path, QLatin1String(entry))}));
    return function;
}

std::expected<const MediaCommands*, SimctlFailure> commands()
{
    const auto entry = entryPoint(QStringLiteral("xcrun-media.so"), "quorvelStandinMediaCommands");
    if (!entry)
        return std::unexpected(entry.error());
    return reinterpret_cast<const MediaCommands* (*)()>(*entry)();
}

CommandResult io(const StandinState& state, const QStringList& arguments)
{
    const auto media = commands();
    if (!media)
        return std::unexpected(media.error());
    return (*media)->io(state, arguments);
}

} // namespace quorvel::standin::MediaModule
