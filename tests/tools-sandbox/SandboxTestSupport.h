#pragma once

#include "TestSupport.h"

#include "simulator/SandboxError.h"
#include "simulator/SandboxFileSystemService.h"
#include "simulator/SandboxItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <expected>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

inline void PrintTo(const SandboxError& error, std::ostream* out)
{
    *out << error.message().toStdString() << " (index " << error.value.index() << ")";
}

} // namespace quorvel

namespace quorvel::test {

inline void makeLink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        throw std::runtime_error("cannot link " + link.toStdString());
}

inline void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot make " + path.toStdString());
}

// The names of a listing, links marked with "@" and folders with "/".
inline QStringList names(const QList<SandboxItem>& items)
{
    QStringList result;
    for (const SandboxItem& item : items)
        result << item.name + (item.kind == SandboxItemKind::directory ? "/" : item.isSymbolicLink ? "@" : "");
    return result;
}

// The entries of a folder on disk, hidden ones included, sorted.
inline QStringList entriesOf(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

// A failure as "caseName(payload)", so that the payload a caller relies on shows too.
inline QString describe(const SandboxError& error)
{
    static const QStringList cases{
        "appNotInstalled",    "containerUnavailable", "itemNotFound",  "pathEscapesContainer", "externalSymlinkBlocked",
        "destinationExists",  "invalidName",          "rootProtected", "renameFailed",         "deleteFailed",
        "importFailed",       "exportFailed",         "replaceFailed", "unsupportedItem",      "noSimulatorSelected",
        "simulatorNotBooted", "noAppSelected",        "staleSession"};
    const QString name = cases.value(int(error.value.index()));
    const QString payload = std::visit(
        [](const auto& value) -> QString {
            if constexpr (requires { value.relativePath; })
                return value.relativePath;
            else if constexpr (requires { value.bundleIdentifier; })
                return value.bundleIdentifier;
            else if constexpr (requires { value.name; })
                return value.name;
            else if constexpr (requires { value.reason; })
                return value.reason;
            else
                return QString();
        },
        error.value);
    return payload.isEmpty() ? name : name + "(" + payload + ")";
}

// An app's data container with the three reachable folders, some content and a folder outside it.
struct ContainerFixture {
    TempDir dir;
    QString container = dir.filePath(QStringLiteral("container"));
    QString outside = dir.filePath(QStringLiteral("outside"));
    SandboxFileSystemService service;

    ContainerFixture()
    {
        for (const char* folder : {"Documents", "Library/Preferences", "tmp", "SystemData"})
            makeFolder(container + "/" + folder);
        makeFolder(outside);
        writeFile(outside + "/secret.txt", "secret");
    }

    QString at(const QString& relativePath) const { return container + "/" + relativePath; }
    // The container opened, as a panel holds it while it works in it.
    ContainerRoot held() const { return ContainerRoot::open(container).value(); }
};

} // namespace quorvel::test
