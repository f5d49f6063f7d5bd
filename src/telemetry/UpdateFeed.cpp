/*
 * Turns the bytes of an update feed into a list of releases, or into one reason why the feed is
 * refused. parse() bounds the size, then has the text decoded and its elements and attributes
 * counted, and only then starts the XML reader. It walks down through rss and channel and hands
 * each item to readItem(), which leaves the reader at that item's end. The first broken rule ends
 * the parse, so a caller never gets part of a feed. newest() then picks a release by build number
 * alone; the version text plays no part in the order.
 */
#include "telemetry/UpdateFeed.h"

#include "telemetry/AnalyticsAppInfo.h"

#include <QXmlStreamReader>

namespace quorvel {
namespace {

using Result = std::expected<QList<UpdateFeedItem>, UpdateFeedError>;

// Converts to the error side of both result types used here, the whole feed's and a single item's.
// The reasons start with "it" or "item 3", ready to be put into a longer sentence.
std::unexpected<UpdateFeedError> malformed(const QString& reason)
{
    return std::unexpected(UpdateFeedError{reason});
}

// A download's file name: letters, digits and "._+-", not starting with a dot, at most 255.
bool isPlainFileName(const QString& name)
{
    // An empty name comes from an address that ends in a slash. Refusing a leading dot rules out
    // "." and ".." as well as hidden files.
    if (name.isEmpty() || name.size() > 255 || name.startsWith(u'.'))
        return false;
    for (QChar c : name) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'.' || c == u'_' || c == u'+' || c == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

std::unexpected<UpdateFeedError> notWellFormed(const QXmlStreamReader& reader)
{
    // The reader's message ends up inside brackets, so its full stop is cut off first.
    QString detail = reader.errorString();
    while (detail.endsWith(u'.'))
        detail.chop(1);
    return malformed(QStringLiteral("it is not well-formed XML (") + detail + u')');
}

// Strict mode refuses a badly formed address instead of repairing it. An address that carries a
// user name or password is refused as well, even if it is https.
std::optional<QUrl> httpsURL(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty() || !url.userName().isEmpty()
        || !url.password().isEmpty())
        return std::nullopt;
    return url;
}

// Reads one <item>; the reader stands on its start element.
std::expected<UpdateFeedItem, UpdateFeedError> readItem(QXmlStreamReader& reader, int number)
{
    const QString where = QStringLiteral("item ") + QString::number(number);
    std::optional<QString> version;
    std::optional<QString> build;
    std::optional<QString> link;
    std::optional<QXmlStreamAttributes> enclosure;
    while (reader.readNextStartElement()) {
        const bool ours = reader.namespaceUri() == UpdateFeed::namespaceURI;
        const bool plain = reader.namespaceUri().isEmpty();
        const QStringView name = reader.name();
        // Points at the variable the current element fills, so that the three text elements share
        // one duplicate check and one read. It stays null for other elements, including a link
        // that belongs to some namespace.
        std::optional<QString>* text = nullptr;
        if (ours && name == u"version")
            text = &version;
        else if (ours && name == u"build")
            text = &build;
        else if (plain && name == u"link")
            text = &link;
        if (text) {
            // A repeated element is refused, so there is no question of which one counts.
            if (*text)
                return malformed(where + QStringLiteral(" names its ") + name.toString() + QStringLiteral(" twice"));
            *text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
            continue;
        }
        if (plain && name == u"enclosure") {
            if (enclosure)
                return malformed(where + QStringLiteral(" has two enclosures"));
            enclosure = reader.attributes();
        }
        // Moves past the element's end, whatever it contains, so that the loop sees only direct
        // children of the item. The enclosure's attributes have to be copied before this.
        reader.skipCurrentElement();
    }
    // The loop also stops on a reader error. Checking it first reports broken XML as such and not
    // as a missing version.
    if (reader.hasError())
        return notWellFormed(reader);

    UpdateFeedItem item;
    if (!version || !isValidVersionText(*version, 3))
        return malformed(where + QStringLiteral(" has no valid version"));
    if (!build || !isValidVersionText(*build, 2))
        return malformed(where + QStringLiteral(" has no valid build"));
    item.version = *version;
    item.build = *build;
    // The link may be missing, but one that is present and not valid https still fails the item.
    if (link) {
        item.releaseNotesURL = httpsURL(*link);
        if (!item.releaseNotesURL)
            return malformed(where + QStringLiteral(" has a release notes link that is not https"));
    }
    if (!enclosure)
        return malformed(where + QStringLiteral(" has no enclosure"));
    const std::optional<QUrl> url = httpsURL(enclosure->value(QStringLiteral("url")).toString());
    if (!url)
        return malformed(where + QStringLiteral(" has a download address that is not https"));
    item.enclosureURL = *url;
    // Checked on the decoded name, the same one that fileName() gives to callers.
    if (!isPlainFileName(item.fileName()))
        return malformed(where + QStringLiteral(" has a download without a plain file name"));

    const QString lengthText = enclosure->value(QStringLiteral("length")).toString();
    // Twelve digits are more than the largest allowed length needs and cannot overflow qint64. The
    // text is not trimmed, so a sign or a space makes it invalid; an invalid length becomes 0 and
    // is refused below.
    bool lengthRead = !lengthText.isEmpty() && lengthText.size() <= 12;
    for (QChar c : lengthText)
        lengthRead = lengthRead && c >= u'0' && c <= u'9';
    item.length = lengthRead ? lengthText.toLongLong() : 0;
    if (item.length <= 0 || item.length > UpdateFeed::maxEnclosureBytes)
        return malformed(where + QStringLiteral(" has no valid length"));

    const QByteArray signatureText =
        enclosure->value(UpdateFeed::namespaceURI, QStringLiteral("edSignature")).toString().trimmed().toLatin1();
    // The flag makes a stray character an error; by default the decoder would skip it. A missing
    // attribute decodes to no bytes and fails the size check.
    const auto signature = QByteArray::fromBase64Encoding(signatureText, QByteArray::AbortOnBase64DecodingErrors);
    if (signature.decodingStatus != QByteArray::Base64DecodingStatus::Ok || signature.decoded.size() != 64)
        return malformed(where + QStringLiteral(" has no valid signature"));
    item.signature = signature.decoded;
    return item;
}

QList<int> buildComponents(const QString& build)
{
    QList<int> components;
    for (const QString& piece : build.split(u'.'))
        components << piece.toInt();
    return components;
}

} // namespace

QString UpdateFeedItem::fileName() const
{
    // Decoding comes before the split, so an encoded slash separates too: a path ending in
    // "a%2Fb.zip" gives "b.zip".
    return enclosureURL.path(QUrl::FullyDecoded).section(u'/', -1);
}

Result UpdateFeed::parse(const QByteArray& xml)
{
    if (xml.size() > maxFeedBytes)
        return malformed(QStringLiteral("it is too large"));
    const auto text = boundedXMLText(xml, bounds);
    if (!text) {
        switch (text.error()) {
        case XMLTextRefusal::undecodable:
            return malformed(QStringLiteral("its text can't be decoded"));
        case XMLTextRefusal::tooManyElements:
            return malformed(QStringLiteral("it has more than ") + QString::number(bounds.elements)
                             + QStringLiteral(" elements"));
        case XMLTextRefusal::tooManyAttributes:
            return malformed(QStringLiteral("it has an element with more than ")
                             + QString::number(bounds.attributesPerElement) + QStringLiteral(" attributes"));
        }
    }
    QXmlStreamReader reader(*text);
    QList<UpdateFeedItem> items;
    bool sawRSS = false;
    bool sawChannel = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A document type can declare entities that expand to far more text than the feed holds,
        // so the parse stops at the declaration.
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return malformed(QStringLiteral("it declares a document type"));
        if (token != QXmlStreamReader::StartElement)
            continue;
        // The first element must be rss and the next one channel. Neither is skipped, so the
        // reader steps into them.
        if (!sawRSS) {
            if (reader.name() != u"rss" || !reader.namespaceUri().isEmpty())
                return malformed(QStringLiteral("it is not an RSS feed"));
            sawRSS = true;
            continue;
        }
        if (!sawChannel) {
            if (reader.name() != u"channel" || !reader.namespaceUri().isEmpty())
                return malformed(QStringLiteral("it has no channel"));
            sawChannel = true;
            continue;
        }
        if (reader.name() == u"item" && reader.namespaceUri().isEmpty()) {
            auto item = readItem(reader, static_cast<int>(items.size()) + 1);
            if (!item)
                return std::unexpected(item.error());
            items << *item;
        } else {
            // Skipping the whole element keeps an item nested in some other element from being
            // taken for a release.
            reader.skipCurrentElement();
        }
    }
    // atEnd() is also true after an error, so the end of the loop alone does not mean that the
    // document was complete.
    if (reader.hasError())
        return notWellFormed(reader);
    if (!sawChannel)
        return malformed(QStringLiteral("it has no channel"));
    // A channel without items is valid and gives an empty list.
    return items;
}

std::optional<UpdateFeedItem> UpdateFeed::newest(const QList<UpdateFeedItem>& items)
{
    std::optional<UpdateFeedItem> newest;
    for (const UpdateFeedItem& item : items) {
        // Strictly greater, so the earlier of two equal builds stays.
        if (!newest || compareBuilds(item.build, newest->build) > 0)
            newest = item;
    }
    return newest;
}

// Compares numbers, not text: "1.9" is older than "1.10" because 9 < 10, and "2" equals "2.0".
int UpdateFeed::compareBuilds(const QString& left, const QString& right)
{
    const QList<int> a = buildComponents(left);
    const QList<int> b = buildComponents(right);
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace quorvel
