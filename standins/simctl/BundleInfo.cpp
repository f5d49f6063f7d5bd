#include "BundleInfo.h"

#include "PropertyList.h"

#include <QHash>

namespace quorvel::standin {

namespace {

// The few content types the demo apps declare, with the extensions they stand for.
QStringList extensionsOfContentType(const QString& type)
{
    static const QHash<QString, QStringList> table {
        {QStringLiteral("public.plain-text"), {QStringLiteral("txt"), QStringLiteral("text")}},
        {QStringLiteral("public.text"), {QStringLiteral("txt"), QStringLiteral("text")}},
        {QStringLiteral("net.daringfireball.markdown"), {QStringLiteral("md"), QStringLiteral("markdown")}},
        {QStringLiteral("public.json"), {QStringLiteral("json")}},
        {QStringLiteral("com.adobe.pdf"), {QStringLiteral("pdf")}},
        {QStringLiteral("public.html"), {QStringLiteral("html"), QStringLiteral("htm")}},
        {QStringLiteral("public.comma-separated-values-text"), {QStringLiteral("csv")}},
        {QStringLiteral("com.apple.webarchive"), {QStringLiteral("webarchive")}},
        {QStringLiteral("com.topografix.gpx"), {QStringLiteral("gpx")}},
    };
    return table.value(type);
}

} // namespace

std::optional<BundleInfo> BundleInfo::read(const QString& appFolder)
{
    const auto plist = PropertyList::readFile(appFolder + "/Info.plist");
    if (!plist.isDictionary())
        return std::nullopt;
    plist_t root = plist.root();
    const auto identifier = PropertyList::string(root, "CFBundleIdentifier");
    if (!identifier || identifier->isEmpty())
        return std::nullopt;

    BundleInfo info;
    info.bundleIdentifier = *identifier;
    info.name = PropertyList::string(root, "CFBundleName");
    info.displayName = PropertyList::string(root, "CFBundleDisplayName");
    info.executable = PropertyList::string(root, "CFBundleExecutable");
    info.shortVersion = PropertyList::string(root, "CFBundleShortVersionString");
    info.version = PropertyList::string(root, "CFBundleVersion");

    plist_t urlTypes = PropertyList::item(root, "CFBundleURLTypes");
    if (urlTypes && plist_get_node_type(urlTypes) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(urlTypes); ++i)
            info.urlSchemes << PropertyList::strings(
                PropertyList::item(plist_array_get_item(urlTypes, i), "CFBundleURLSchemes"));
    }
    plist_t documentTypes = PropertyList::item(root, "CFBundleDocumentTypes");
    if (documentTypes && plist_get_node_type(documentTypes) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(documentTypes); ++i) {
            plist_t type = plist_array_get_item(documentTypes, i);
            for (const QString& extension : PropertyList::strings(PropertyList::item(type, "CFBundleTypeExtensions")))
                info.documentExtensions << extension.toLower();
            for (const QString& contentType : PropertyList::strings(PropertyList::item(type, "LSItemContentTypes")))
                info.documentExtensions << extensionsOfContentType(contentType);
        }
    }
    info.documentExtensions.removeDuplicates();
    return info;
}

bool BundleInfo::handlesScheme(const QString& scheme) const
{
    return urlSchemes.contains(scheme, Qt::CaseInsensitive);
}

bool BundleInfo::handlesExtension(const QString& extension) const
{
    return !extension.isEmpty() && documentExtensions.contains(extension.toLower());
}

} // namespace quorvel::standin
