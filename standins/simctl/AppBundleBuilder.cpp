#include "AppBundleBuilder.h"

#include "FileSystem.h"
#include "PropertyList.h"

#include <QFile>

namespace quorvel::standin {

bool AppBundleBuilder::build(const AppBundleDescription& bundle, const QString& appFolder)
{
    if (!FileSystem::makeFolder(appFolder))
        return false;

    auto info = PropertyList::dictionary({
        {"CFBundleIdentifier", PropertyList::makeString(bundle.bundleIdentifier)},
        {"CFBundleName", PropertyList::makeString(bundle.name)},
        {"CFBundleDisplayName", PropertyList::makeString(bundle.displayName)},
        {"CFBundleExecutable", PropertyList::makeString(bundle.executable)},
        {"CFBundleShortVersionString", PropertyList::makeString(bundle.shortVersion)},
        {"CFBundleVersion", PropertyList::makeString(bundle.version)},
        {"CFBundlePackageType", PropertyList::makeString(QStringLiteral("APPL"))},
        {"CFBundleInfoDictionaryVersion", PropertyList::makeString(QStringLiteral("6.0"))},
        {"MinimumOSVersion", PropertyList::makeString(QStringLiteral("17.0"))},
        {"UIDeviceFamily", PropertyList::makeArray({PropertyList::makeInteger(1), PropertyList::makeInteger(2)})},
        {"CFBundleIcons",
         PropertyList::makeDictionary(
             {{"CFBundlePrimaryIcon",
               PropertyList::makeDictionary(
                   {{"CFBundleIconFiles", PropertyList::makeStrings({QStringLiteral("AppIcon60x60")})},
                    {"CFBundleIconName", PropertyList::makeString(QStringLiteral("AppIcon"))}})}})},
    });
    if (!bundle.urlSchemes.isEmpty()) {
        plist_dict_set_item(
            info.root(), "CFBundleURLTypes",
            PropertyList::makeArray({PropertyList::makeDictionary(
                {{"CFBundleURLName", PropertyList::makeString(bundle.bundleIdentifier)},
                 {"CFBundleURLSchemes", PropertyList::makeStrings(bundle.urlSchemes)}})}));
    }
    if (!bundle.documentTypes.empty()) {
        plist_t types = plist_new_array();
        for (const DocumentTypeDescription& type : bundle.documentTypes) {
            plist_t entry = PropertyList::makeDictionary(
                {{"CFBundleTypeName", PropertyList::makeString(type.name)},
                 {"CFBundleTypeRole", PropertyList::makeString(QStringLiteral("Editor"))},
                 {"LSHandlerRank", PropertyList::makeString(QStringLiteral("Owner"))}});
            if (!type.contentTypes.isEmpty())
                plist_dict_set_item(entry, "LSItemContentTypes", PropertyList::makeStrings(type.contentTypes));
            if (!type.extensions.isEmpty())
                plist_dict_set_item(entry, "CFBundleTypeExtensions", PropertyList::makeStrings(type.extensions));
            plist_array_append_item(types, entry);
        }
        plist_dict_set_item(info.root(), "CFBundleDocumentTypes", types);
    }
    if (!info.writeFile(appFolder + "/Info.plist", bundle.binaryInfoPlist))
        return false;

    if (!FileSystem::writeAtomically(appFolder + "/" + iconFileName(),
                                     appIconPng(bundle.icon)))
        return false;

    // The executable is a stub: nothing runs it, but a bundle without one looks broken.
    const QString executable = appFolder + "/" + bundle.executable;
    if (!FileSystem::writeAtomically(executable, QByteArrayLiteral("#!/bin/sh\nexit 0\n")))
        return false;
    return QFile::setPermissions(executable, QFile::permissions(executable) | QFile::ExeOwner
                                                 | QFile::ExeGroup | QFile::ExeOther);
}

} // namespace quorvel::standin
