#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorvel::standin {

// What the stand-in reads from an app bundle's Info.plist (XML or binary).
struct BundleInfo {
    QString bundleIdentifier;
    std::optional<QString> name;
    std::optional<QString> displayName;
    std::optional<QString> executable;
    std::optional<QString> shortVersion;
    std::optional<QString> version;
    QStringList urlSchemes;         // every CFBundleURLSchemes entry
    QStringList documentExtensions; // lower case, from CFBundleTypeExtensions and known content types

    // Nothing when the folder has no Info.plist dictionary with a non-empty CFBundleIdentifier.
    static std::optional<BundleInfo> read(const QString& appFolder);

    bool handlesScheme(const QString& scheme) const;
    bool handlesExtension(const QString& extension) const;
};

} // namespace quorvel::standin
