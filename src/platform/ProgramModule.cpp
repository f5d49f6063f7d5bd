#include "platform/ProgramModule.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace quorvel {

std::expected<void*, QString> programModuleFunction(const void* anchor, const QString& fileName, const char* symbol)
{
    Dl_info library{};
    if (!dladdr(anchor, &library) || !library.dli_fname || !*library.dli_fname)
        return std::unexpected(QStringLiteral("the loading library has no path"));
    const QString path = QFileInfo(QFile::decodeName(library.dli_fname)).absolutePath() + u'/' + fileName;
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    void* function = module ? dlsym(module, symbol) : nullptr;
    if (!function) {
        const char* reason = dlerror();
        return std::unexpected(reason ? QString::fromLocal8Bit(reason) : path + QStringLiteral(": no ") + symbol);
    }
    return function;
}

} // namespace quorvel
