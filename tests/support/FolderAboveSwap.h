#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <stdexcept>

namespace quorvel::test {

// Everything below a folder, one line each: "path/" for a folder, "path -> target" for a link and
// "path = bytes" for a file, sorted. The same lines before and after mean nothing there changed.
inline QStringList treeOf(const QString& folder)
{
    QStringList lines;
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo info = walk.fileInfo();
        const QString relative = path.mid(folder.size() + 1);
        if (info.isSymLink())
            lines << relative + " -> " + info.symLinkTarget();
        else if (info.isDir())
            lines << relative + "/";
        else
            lines << relative + " = " + QString::fromUtf8(readFile(path));
    }
    lines.sort();
    return lines;
}

// A folder above an app's data container moved aside, and a link to a folder outside put in its
// place. Outside holds a copy of the container at the same place below the link, so the container's
// path still leads to a container, only not to the app's.
struct FolderAboveSwap {
    QString real; // where the app's container is now
    QString decoy; // the copy that the container's path leads to

    // `levels` 1 swaps the container's own folder (…/Data/Application), 2 the one above that.
    FolderAboveSwap(const QString& container, int levels, const QString& outside)
    {
        QString above = QDir::cleanPath(container);
        for (int level = 0; level < levels; ++level)
            above = QFileInfo(above).path();
        const QString below = QDir::cleanPath(container).mid(above.size());
        decoy = outside + below;
        real = above + ".moved" + below;
        copyTree(container, decoy);
        if (!QDir().rename(above, above + ".moved") || !QFile::link(outside, above))
            throw std::runtime_error("cannot swap " + above.toStdString());
    }

private:
    static void copyTree(const QString& from, const QString& to)
    {
        QDir().mkpath(to);
        for (const QFileInfo& entry :
             QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QString target = to + "/" + entry.fileName();
            if (entry.isDir() && !entry.isSymLink())
                copyTree(entry.filePath(), target);
            else
                writeFile(target, readFile(entry.filePath()));
        }
    }
};

} // namespace quorvel::test
