#pragma once

#include "Text.h"

#include <optional>
#include <string>

namespace quorvel::standin {

// What the stand-in reads from an app bundle's Info.plist (XML or binary).
struct BundleInfo {
    std::string bundleIdentifier;
    std::optional<std::string> name;
    std::optional<std::string> displayName;
    std::optional<std::string> executable;
    std::optional<std::string> shortVersion;
    std::optional<std::string> version;
    Strings urlSchemes;         // every CFBundleURLSchemes entry
    Strings documentExtensions; // lower case, from CFBundleTypeExtensions and known content types

    // Nothing when the folder has no Info.plist dictionary with a non-empty CFBundleIdentifier.
    static std::optional<BundleInfo> read(const std::string& appFolder);

    bool handlesScheme(const std::string& scheme) const;
    bool handlesExtension(const std::string& extension) const;
};

} // namespace quorvel::standin
