/*
 * Lays out an .app folder on disk from a description: the folder first, then an Info.plist put
 * together in memory, then the icon, and last a small shell script that stands in for the
 * executable. The folder has to come first because the other items are written into it. A failed
 * step ends the run with false and leaves behind what is already written, so the caller has to
 * remove a partial folder.
 */
#include "AppBundleBuilder.h"

#include "FileSystem.h"
#include "PropertyList.h"

#include <sys/stat.h>

namespace quorvel::standin {

bool AppBundleBuilder::build(const AppBundleDescription& bundle, const std::string& appFolder)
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
        {"CFBundlePackageType", PropertyList::makeString("APPL")},
        {"CFBundleInfoDictionaryVersion", PropertyList::makeString("6.0")},
        {"MinimumOSVersion", PropertyList::makeString("17.0")},
        {"UIDeviceFamily", PropertyList::makeArray({PropertyList::makeInteger(1), PropertyList::makeInteger(2)})},
        {"CFBundleIcons",
         PropertyList::makeDictionary(
             {{"CFBundlePrimaryIcon",
               PropertyList::makeDictionary(
                   {{"CFBundleIconFiles", PropertyList::makeStrings({"AppIcon60x60"})},
                    {"CFBundleIconName", PropertyList::makeString("AppIcon")}})}})},
    });
    // An app without schemes gets no CFBundleURLTypes key at all. Otherwise its schemes share one
    // entry: two schemes give one dictionary whose CFBundleURLSchemes holds two strings.
    if (!bundle.urlSchemes.empty()) {
        plist_dict_set_item(
            info.root(), "CFBundleURLTypes",
            PropertyList::makeArray({PropertyList::makeDictionary(
                {{"CFBundleURLName", PropertyList::makeString(bundle.bundleIdentifier)},
                 {"CFBundleURLSchemes", PropertyList::makeStrings(bundle.urlSchemes)}})}));
    }
    if (!bundle.documentTypes.empty()) {
        // libplist's append and set calls take over the node they are given. Each entry ends up
        // owned by types, and types by the root of info, so neither is freed here.
        plist_t types = plist_new_array();
        for (const DocumentTypeDescription& type : bundle.documentTypes) {
            plist_t entry = PropertyList::makeDictionary(
                {{"CFBundleTypeName", PropertyList::makeString(type.name)},
                 {"CFBundleTypeRole", PropertyList::makeString("Editor")},
                 {"LSHandlerRank", PropertyList::makeString("Owner")}});
            if (!type.contentTypes.empty())
                plist_dict_set_item(entry, "LSItemContentTypes", PropertyList::makeStrings(type.contentTypes));
            if (!type.extensions.empty())
                plist_dict_set_item(entry, "CFBundleTypeExtensions", PropertyList::makeStrings(type.extensions));
            plist_array_append_item(types, entry);
        }
        plist_dict_set_item(info.root(), "CFBundleDocumentTypes", types);
    }
    // Comes after the optional keys, since whatever is added to the root later would not reach the
    // file.
    if (!info.writeFile(appFolder + "/Info.plist", bundle.binaryInfoPlist))
        return false;

    if (!FileSystem::writeAtomically(appFolder + "/" + iconFileName(), std::string(appIconPng(bundle.icon))))
        return false;

    // The executable is a stub: nothing runs it, but a bundle without one looks broken.
    const std::string executable = appFolder + "/" + bundle.executable;
    if (!FileSystem::writeAtomically(executable, "#!/bin/sh\nexit 0\n"))
        return false;
    const auto file = FileSystem::statOf(executable);
    // Adds execute permission for user, group and others and keeps the other permission bits: 0644
    // becomes 0755, and 0600 becomes 0711.
    return file && ::chmod(executable.c_str(), (file->st_mode & 0777) | 0111) == 0;
}

} // namespace quorvel::standin
