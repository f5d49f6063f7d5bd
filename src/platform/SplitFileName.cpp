/*
 * Cuts a file name at its last dot; the split builds on the extension rule, so both agree.
 */
#include "platform/SplitFileName.h"

namespace quorvel {

QString pathExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

std::pair<QString, QString> splitFileName(const QString& fileName)
{
    const QString extension = pathExtension(fileName);
    if (extension.isEmpty())
        return {fileName, QString()};
    // The 1 is the dot: "photo.jpg" keeps 9 - 3 - 1 = 5 characters.
    return {fileName.left(fileName.size() - extension.size() - 1), extension};
}

} // namespace quorvel
