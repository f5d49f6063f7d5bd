#include "BundleInfo.h"

#include "PropertyList.h"

#include <algorithm>
#include <map>

namespace quorvel::standin {

namespace {

// The few content types the demo apps declare, with the extensions they stand for.
Strings extensionsOfContentType(const std::string& type)
{
    static const std::map<std::string, Strings> table {
        {"public.plain-text", {"txt", "text"}},
        {"public.text", {"txt", "text"}},
        {"net.daringfireball.markdown", {"md", "markdown"}},
        {"public.json", {"json"}},
        {"com.adobe.pdf", {"pdf"}},
        {"public.html", {"html", "htm"}},
        {"public.comma-separated-values-text", {"csv"}},
        {"com.apple.webarchive", {"webarchive"}},
        {"com.topografix.gpx", {"gpx"}},
    };
    const auto found = table.find(type);
    // A type that isn't in the table adds no extensions, so an app that declares nothing else for
    // a document type won't match its files.
    return found == table.end() ? Strings() : found->second;
}

} // namespace

std::optional<BundleInfo> BundleInfo::read(const std::string& appFolder)
{
    const auto plist = PropertyList::readFile(appFolder + "/Info.plist");
    if (!plist.isDictionary())
        return std::nullopt;
    plist_t root = plist.root();
    const auto identifier = PropertyList::string(root, "CFBundleIdentifier");
    // The identifier is the one required key, since installed apps are filed under it. The name
    // and version keys may be missing and then stay empty optionals.
    if (!identifier || identifier->empty())
        return std::nullopt;

    BundleInfo info;
    info.bundleIdentifier = *identifier;
    info.name = PropertyList::string(root, "CFBundleName");
    info.displayName = PropertyList::string(root, "CFBundleDisplayName");
    info.executable = PropertyList::string(root, "CFBundleExecutable");
    info.shortVersion = PropertyList::string(root, "CFBundleShortVersionString");
    info.version = PropertyList::string(root, "CFBundleVersion");

    plist_t urlTypes = PropertyList::item(root, "CFBundleURLTypes");
    // A value that isn't an array is treated as if the key were absent, and the rest of the bundle
    // is still read.
    if (urlTypes && plist_get_node_type(urlTypes) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(urlTypes); ++i)
            for (std::string& scheme :
                 PropertyList::strings(PropertyList::item(plist_array_get_item(urlTypes, i), "CFBundleURLSchemes")))
                info.urlSchemes.push_back(std::move(scheme));
    }
    plist_t documentTypes = PropertyList::item(root, "CFBundleDocumentTypes");
    if (documentTypes && plist_get_node_type(documentTypes) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(documentTypes); ++i) {
            plist_t type = plist_array_get_item(documentTypes, i);
            for (const std::string& extension : PropertyList::strings(PropertyList::item(type, "CFBundleTypeExtensions")))
                info.documentExtensions.push_back(Text::lower(extension));
            for (const std::string& contentType : PropertyList::strings(PropertyList::item(type, "LSItemContentTypes")))
                for (const std::string& extension : extensionsOfContentType(contentType))
                    info.documentExtensions.push_back(extension);
        }
    }
    // Keeps the first of equal extensions and their order. An app that names MD and also declares
    // net.daringfireball.markdown collects md, md, markdown and is left with md, markdown.
    Strings unique;
    for (std::string& extension : info.documentExtensions) {
        if (!Text::contains(unique, extension))
            unique.push_back(std::move(extension));
    }
    info.documentExtensions = std::move(unique);
    return info;
}

// Schemes are stored as declared, so case is ignored during the comparison instead.
bool BundleInfo::handlesScheme(const std::string& scheme) const
{
    return std::any_of(urlSchemes.begin(), urlSchemes.end(),
                       [&](const std::string& declared) { return Text::equalIgnoringCase(declared, scheme); });
}

bool BundleInfo::handlesExtension(const std::string& extension) const
{
    // Expects the extension without its dot: txt matches a declared txt, .txt does not. A file
    // without an extension is refused even if the plist lists an empty one.
    return !extension.empty() && Text::contains(documentExtensions, Text::lower(extension));
}

} // namespace quorvel::standin
