#include "MediaModule.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace quorvel::standin::MediaModule {

std::expected<const MediaCommands*, SimctlFailure> commands()
{
    const QString path = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath()
        + QStringLiteral("/xcrun-media.so");
    // Its functions use the executable's own (state, files, faults), which the executable exports.
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* reason = ::dlerror();
        return std::unexpected(Diagnostics::plain(
            1, {QStringLiteral("The simulator stand-in cannot load %1: %2").arg(path, QString::fromLocal8Bit(reason))}));
    }
    using Entry = const MediaCommands* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(module, "quorvelStandinMediaCommands"));
    if (!entry)
        return std::unexpected(
            Diagnostics::plain(1, {QStringLiteral("The simulator stand-in's module %1 has no commands.").arg(path)}));
    return entry();
}

CommandResult io(const StandinState& state, const QStringList& arguments)
{
    const auto media = commands();
    if (!media)
        return std::unexpected(media.error());
    return (*media)->io(state, arguments);
}

} // namespace quorvel::standin::MediaModule
