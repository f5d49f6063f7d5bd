// A module of the program's own is looked for beside the library that loads it; what is missing
// comes back as a reason, which the callers log before they carry on without the module.
#include "platform/ProgramModule.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <dlfcn.h>

namespace quorvel {
namespace {

TEST(ProgramModule, FindsAFunctionBesideTheLoadingLibraryOrSaysWhyNot)
{
    // An address in the platform library, whose neighbours in its folder are the other libraries.
    const void* anchor = reinterpret_cast<const void*>(&programModuleFunction);
    Dl_info platform{};
    ASSERT_TRUE(dladdr(anchor, &platform));
    const QString folder = QFileInfo(QString::fromLocal8Bit(platform.dli_fname)).absolutePath();

    const auto missing = programModuleFunction(anchor, QStringLiteral("libquorvel_no_such_module.so"), "f");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains(folder + QStringLiteral("/libquorvel_no_such_module.so")))
        << missing.error().toStdString();

    const auto lacking = programModuleFunction(anchor, QStringLiteral("libquorvel_process.so"), "quorvelNoSuchFunction");
    ASSERT_FALSE(lacking);
    EXPECT_TRUE(lacking.error().contains(QStringLiteral("quorvelNoSuchFunction"))) << lacking.error().toStdString();

    // The same library again, through its own folder: the very function the anchor names.
    const QString self = QFileInfo(QString::fromLocal8Bit(platform.dli_fname)).fileName();
    const auto found = programModuleFunction(anchor, self, "_ZN7quorvel21programModuleFunctionEPKvRK7QStringPKc");
    ASSERT_TRUE(found) << found.error().toStdString();
    EXPECT_EQ(*found, anchor);
}

// Code linked into the executable itself finds its modules in the executable's lib folder, where
// the build puts the program's libraries and modules, however the program was started.
void functionOfTheExecutable() { }

TEST(ProgramModule, LooksInTheExecutablesLibFolderForCodeOfTheExecutable)
{
    const void* anchor = reinterpret_cast<const void*>(&functionOfTheExecutable);
    const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const auto missing = programModuleFunction(anchor, QStringLiteral("libquorvel_no_such_module.so"), "f");
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains(QFileInfo(executable).absolutePath()
                                         + QStringLiteral("/lib/libquorvel_no_such_module.so")))
        << missing.error().toStdString();
}

} // namespace
} // namespace quorvel
