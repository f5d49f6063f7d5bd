#pragma once

#include <QSet>
#include <QString>

namespace quorvel {

// The image names that may appear in a crash report's frames: the application's own and the
// system's. The two sets never share a name.
struct CrashImageCatalog {
    QSet<QString> appImages;
    QSet<QString> systemImages;

    bool operator==(const CrashImageCatalog&) const = default;

    // The executable named by `executablePath` and, of the images loaded now, those inside its
    // folder (the app's) and those under /usr/lib/ or /lib/ (the system's).
    static CrashImageCatalog current(const QString& executablePath);
    // The same from a given list of loaded image paths.
    static CrashImageCatalog make(const QString& executablePath, const QStringList& loadedImagePaths);
};

// 1 to 64 characters, the first a letter or digit, the rest letters, digits, ".", "_", "+", "-".
bool isCrashImageName(const QString& name);

} // namespace quorvel
