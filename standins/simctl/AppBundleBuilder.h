#pragma once

#include "AppIcon.h"
#include "Text.h"

#include <string>
#include <vector>

namespace quorvel::standin {

// A document type an app declares (CFBundleDocumentTypes).
struct DocumentTypeDescription {
    std::string name;
    Strings contentTypes; // LSItemContentTypes
    Strings extensions;   // CFBundleTypeExtensions
};

// What a made-up .app bundle holds: its Info.plist keys and its icon.
struct AppBundleDescription {
    std::string bundleIdentifier;
    std::string name;        // CFBundleName; also the folder name <name>.app
    std::string displayName; // CFBundleDisplayName
    std::string executable;
    std::string shortVersion;
    std::string version;
    Strings urlSchemes;
    std::vector<DocumentTypeDescription> documentTypes;
    AppIcon icon {};
    bool binaryInfoPlist = true;
};

// Writes a .app folder: Info.plist (binary or XML), an icon PNG and an executable stub.
class AppBundleBuilder {
public:
    static bool build(const AppBundleDescription& bundle, const std::string& appFolder);
    static std::string iconFileName() { return "AppIcon60x60@2x.png"; }
};

} // namespace quorvel::standin
