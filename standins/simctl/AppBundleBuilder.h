#pragma once

#include "AppIcon.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace quorvel::standin {

// A document type an app declares (CFBundleDocumentTypes).
struct DocumentTypeDescription {
    QString name;
    QStringList contentTypes; // LSItemContentTypes
    QStringList extensions;   // CFBundleTypeExtensions
};

// What a made-up .app bundle holds: its Info.plist keys and its icon.
struct AppBundleDescription {
    QString bundleIdentifier;
    QString name;        // CFBundleName; also the folder name <name>.app
    QString displayName; // CFBundleDisplayName
    QString executable;
    QString shortVersion;
    QString version;
    QStringList urlSchemes;
    std::vector<DocumentTypeDescription> documentTypes;
    AppIcon icon {};
    bool binaryInfoPlist = true;
};

// Writes a .app folder: Info.plist (binary or XML), an icon PNG and an executable stub.
class AppBundleBuilder {
public:
    static bool build(const AppBundleDescription& bundle, const QString& appFolder);
    static QString iconFileName() { return QStringLiteral("AppIcon60x60@2x.png"); }
};

} // namespace quorvel::standin
