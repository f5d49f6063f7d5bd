// The update feed reader takes whatever the feed's server sends.
//
// Built and run as the fuzz section of README.md shows.
#include "telemetry/AnalyticsAppInfo.h"
#include "telemetry/UpdateFeed.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto items = quorvel::UpdateFeed::parse(bytes);
    if (!items) {
        if (items.error().reason.isEmpty())
            __builtin_trap();
        return 0;
    }
    // Every item that reads is one the updater may download: an https enclosure with a plain
    // file name, a sane length and a whole signature.
    for (const quorvel::UpdateFeedItem& item : *items) {
        if (!quorvel::isValidVersionText(item.version, 3) || !quorvel::isValidVersionText(item.build, 2))
            __builtin_trap();
        if (item.enclosureURL.scheme() != QStringLiteral("https") || item.enclosureURL.host().isEmpty())
            __builtin_trap();
        const QString name = item.fileName();
        if (name.isEmpty() || name.startsWith(u'.') || name.contains(u'/') || name.contains(u'\0'))
            __builtin_trap();
        if (item.length <= 0 || item.length > quorvel::UpdateFeed::maxEnclosureBytes || item.signature.size() != 64)
            __builtin_trap();
        if (item.releaseNotesURL && item.releaseNotesURL->scheme() != QStringLiteral("https"))
            __builtin_trap();
    }
    if (const auto newest = quorvel::UpdateFeed::newest(*items)) {
        for (const quorvel::UpdateFeedItem& item : *items) {
            if (quorvel::UpdateFeed::compareBuilds(item.build, newest->build) > 0)
                __builtin_trap();
        }
    }
    return 0;
}
