/*
 * Finds a function in a shared object that lies near the code asking for it: the dynamic linker
 * tells which loaded object holds an address, its path gives the folder, and dlopen and dlsym do
 * the rest.
 */
#include "platform/ProgramModule.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

namespace quorvel {

std::expected<void*, QString> programModuleFunction(const void* anchor, const QString& fileName, const char* symbol)
{
    Dl_info library{};
    link_map* object = nullptr;
    // The link map is asked for because its name is empty for the main executable, which tells the
    // two cases below apart.
    if (!dladdr1(anchor, &library, reinterpret_cast<void**>(&object), RTLD_DL_LINKMAP) || !object)
        return std::unexpected(QStringLiteral("the loading library has no path"));
    QString folder;
    if (!*object->l_name) {
        // Linked into the executable itself, whose libraries and modules are in its lib folder.
        const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        if (executable.isEmpty())
            return std::unexpected(QStringLiteral("the program has no path"));
        folder = QFileInfo(executable).absolutePath() + QStringLiteral("/lib");
    } else {
        folder = QFileInfo(QFile::decodeName(object->l_name)).absolutePath();
    }
    const QString path = folder + u'/' + fileName;
    // RTLD_NOW resolves every function at once, so a missing one fails here with a reason instead
    // of at a later call.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    void* function = module ? dlsym(module, symbol) : nullptr;
    if (!function) {
        // dlerror is null when the symbol exists but its address is null; the message is then made
        // here.
        const char* reason = dlerror();
        return std::unexpected(reason ? QString::fromLocal8Bit(reason) : path + QStringLiteral(": no ") + symbol);
    }
    return function;
}

} // namespace quorvel
