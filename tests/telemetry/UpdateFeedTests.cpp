// The update feed's configuration and its reader.

#include "telemetry/SoftwareUpdateConfiguration.h"
#include "telemetry/UpdateFeed.h"
#include "telemetry/UpdateSignature.h"

#include "LoopbackHTTPSServer.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace test;
using Problem = SoftwareUpdateConfiguration::Problem;

// Text of a well-formed key: 32 bytes become 44 Base64 characters, the last of them '='. That
// padding is what the "unpadded" row strips, and the 31 and 33 byte rows vary the length around
// it.
const QString validKey = QByteArray(32, 'k').toBase64();

// Each row puts a feed and a key value into a bundle's info object and compares the variant that
// status returns. The order matters when both values are bad: with an http feed and the key "nope"
// the feed's problem is expected, so the rows about the key all carry a good feed.
TEST(SoftwareUpdateConfigurationTest, theFeedIsCheckedFirstThenTheKey)
{
    // The inputs are raw JSON values rather than strings, so a row can also give a number, like
    // the 7 that counts as a missing feed, or leave the entry out.
    struct Row {
        const char* name;
        QJsonValue feed;
        QJsonValue key;
        std::variant<QString, Problem> expected; // the trimmed feed URL when configured
    };
    // Stands for an absent entry. The loop tests for it and skips the insert, so the info object
    // has no such key at all. The rows with only spaces do insert one, yet expect the same
    // problem.
    const QJsonValue missing(QJsonValue::Undefined);
    const Row rows[]{
        {"trimmed", "  https://updates.example/feed.xml\n", validKey, QString("https://updates.example/feed.xml")},
        {"query and fragment", "https://updates.example/feed?channel=1#x", validKey,
         QString("https://updates.example/feed?channel=1#x")},
        {"no feed, no key", missing, missing, Problem::missingFeedURL},
        {"feed not text", 7, validKey, Problem::missingFeedURL},
        {"feed of spaces", "   ", validKey, Problem::missingFeedURL},
        {"http", "http://updates.example/feed.xml", validKey, Problem::invalidFeedURL},
        {"no host", "https:///feed.xml", validKey, Problem::invalidFeedURL},
        {"a user", "https://me@updates.example/feed.xml", validKey, Problem::invalidFeedURL},
        {"a password", "https://me:pw@updates.example/feed.xml", validKey, Problem::invalidFeedURL},
        {"unparseable", "https://up dates.example/feed", validKey, Problem::invalidFeedURL},
        {"both wrong: the feed's problem", "http://updates.example/feed.xml", "nope", Problem::invalidFeedURL},
        {"no key", "https://updates.example/feed.xml", missing, Problem::missingPublicEDKey},
        {"key of spaces", "https://updates.example/feed.xml", "   ", Problem::missingPublicEDKey},
        {"31 bytes", "https://updates.example/feed.xml", QString(QByteArray(31, 'k').toBase64()),
         Problem::invalidPublicEDKey},
        {"33 bytes", "https://updates.example/feed.xml", QString(QByteArray(33, 'k').toBase64()),
         Problem::invalidPublicEDKey},
        {"outside the alphabet", "https://updates.example/feed.xml", QString(validKey).replace(0, 1, "*"),
         Problem::invalidPublicEDKey},
        {"line break inside", "https://updates.example/feed.xml", validKey.left(20) + "\n" + validKey.mid(20),
         Problem::invalidPublicEDKey},
        {"unpadded", "https://updates.example/feed.xml", QString(validKey).remove(u'='), Problem::invalidPublicEDKey},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject info;
        if (!row.feed.isUndefined())
            info.insert(SoftwareUpdateConfiguration::feedURLKey, row.feed);
        if (!row.key.isUndefined())
            info.insert(SoftwareUpdateConfiguration::publicKeyKey, row.key);
        const auto status = SoftwareUpdateConfiguration::status(ApplicationBundle(info, "/x/quorvel"));
        // The alternative held by expected picks the checks. The ASSERT before std::get matters,
        // since std::get throws when the variant holds the other alternative.
        if (const auto* problem = std::get_if<Problem>(&row.expected)) {
            ASSERT_TRUE(std::holds_alternative<Problem>(status));
            EXPECT_EQ(std::get<Problem>(status), *problem);
        } else {
            ASSERT_TRUE(std::holds_alternative<SoftwareUpdateConfiguration>(status));
            const auto& configuration = std::get<SoftwareUpdateConfiguration>(status);
            EXPECT_EQ(configuration.feedURL.toString(), std::get<QString>(row.expected));
            // The key is kept as its Base64 text, and publicKeyBytes gives the 32 decoded bytes.
            EXPECT_EQ(configuration.publicEDKey, validKey);
            EXPECT_EQ(configuration.publicKeyBytes(), QByteArray(32, 'k'));
        }
    }
}

// Wraps the items in a complete RSS channel and binds the quorvel prefix to its namespace URI,
// without which the prefixed names written by item would be undeclared. Empty items leave a
// channel with just a title.
QByteArray feedWith(const QByteArray& items, const QByteArray& prolog = "")
{
    return prolog + R"(<?xml version="1.0" encoding="utf-8"?>)"
                    R"(<rss version="2.0" xmlns:quorvel="urn:quorvel:update-feed"><channel><title>Quorvel</title>)"
        + items + "</channel></rss>";
}

// Builds one item whose defaults are acceptable, so a row can break a single rule. The enclosure
// argument tells null from empty: the default {} is a null QByteArray and gives the standard
// download with a 64-byte signature, while "" is empty but not null and gives an item without an
// enclosure, which the "no enclosure" row relies on.
QByteArray item(const QByteArray& version, const QByteArray& build, const QByteArray& extra = {},
                const QByteArray& enclosure = {})
{
    const QByteArray signature = QByteArray(64, 's').toBase64();
    return "<item><title>Quorvel " + version + "</title><quorvel:version>" + version + "</quorvel:version>"
        + "<quorvel:build>" + build + "</quorvel:build>" + extra
        + (enclosure.isNull() ? R"(<enclosure url="https://updates.example/Quorvel-)" + version
                   + R"(.tar.gz" length="1234" type="application/gzip" quorvel:edSignature=")" + signature + R"("/>)"
                              : enclosure)
        + "</item>";
}

TEST(UpdateFeedTest, itemsAreReadWithEveryField)
{
    // The pubDate text "today" is no date, yet the feed must still be readable.
    const auto items = UpdateFeed::parse(feedWith(
        item("0.2.0", "2", "<link>https://updates.example/notes/0.2.0</link><pubDate>today</pubDate>") +
        item("0.3.0", "3.1")));
    ASSERT_TRUE(items.has_value()) << items.error().reason.toStdString();
    ASSERT_EQ(items->size(), 2);
    const UpdateFeedItem& first = items->at(0);
    EXPECT_EQ(first.version, "0.2.0");
    EXPECT_EQ(first.build, "2");
    EXPECT_EQ(first.releaseNotesURL, QUrl("https://updates.example/notes/0.2.0"));
    EXPECT_EQ(first.enclosureURL, QUrl("https://updates.example/Quorvel-0.2.0.tar.gz"));
    // The name is the last path segment of the enclosure URL.
    EXPECT_EQ(first.fileName(), "Quorvel-0.2.0.tar.gz");
    EXPECT_EQ(first.length, 1234);
    EXPECT_EQ(first.signature, QByteArray(64, 's'));
    // The second item has no link, which is allowed and leaves the notes URL empty, whereas a
    // plain-HTTP link fails the feed.
    EXPECT_EQ(items->at(1).releaseNotesURL, std::nullopt);
    EXPECT_EQ(UpdateFeed::newest(*items)->version, "0.3.0");
    // A channel without items is a readable feed with an empty list, not an error.
    EXPECT_TRUE(UpdateFeed::parse(feedWith("")).value().isEmpty());
}

// Parsing gives either the whole list or one error with a reason. A single bad item has to fail
// the feed; skipping it would return an empty list, which counts as success and would fail the
// row.
TEST(UpdateFeedTest, anyBrokenRuleMakesTheFeedUnreadable)
{
    // Has the accepted size of 64 bytes, so the rows about the URL, the name or the length do not
    // fail because of it.
    const QByteArray signature = QByteArray(64, 's').toBase64();
    const auto enclosure = [&](const QByteArray& attributes) { return "<enclosure " + attributes + "/>"; };
    // In the escaping name the last segment a%2F.. holds no slash until it is percent-decoded to
    // a/.. and so checks the decoded form. The last row passes maxFeedBytes spaces as items, so
    // the wrapping added by feedWith takes the feed over the limit.
    const std::pair<const char*, QByteArray> rows[]{
        {"not XML", "<rss><channel><item>"},
        {"not RSS", R"(<feed xmlns="http://www.w3.org/2005/Atom"></feed>)"},
        {"no channel", "<rss version=\"2.0\"></rss>"},
        {"a document type", feedWith(item("0.2.0", "2"), "<!DOCTYPE rss [<!ENTITY x \"y\">]>")},
        {"no version", feedWith("<item><quorvel:build>2</quorvel:build></item>")},
        {"a version of four parts", feedWith(item("0.2.0.1", "2"))},
        {"a build with a letter", feedWith(item("0.2.0", "2b"))},
        {"the build twice", feedWith(item("0.2.0", "2", "<quorvel:build>3</quorvel:build>"))},
        {"a version outside the namespace", feedWith("<item><version>1.0</version><quorvel:build>2</quorvel:build>"
                                                     "</item>")},
        {"plain-HTTP notes", feedWith(item("0.2.0", "2", "<link>http://updates.example/notes</link>"))},
        {"no enclosure", feedWith(item("0.2.0", "2", {}, ""))},
        {"a plain-HTTP download", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="http://updates.example/Q.tar.gz" length="5" quorvel:edSignature=")" + signature + "\"")))},
        {"a download without a name", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="https://updates.example/" length="5" quorvel:edSignature=")" + signature + "\"")))},
        {"a hidden file name", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="https://updates.example/.profile" length="5" quorvel:edSignature=")" + signature + "\"")))},
        {"an escaping file name", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="https://updates.example/a%2F.." length="5" quorvel:edSignature=")" + signature + "\"")))},
        {"no length", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="https://updates.example/Q.tar.gz" quorvel:edSignature=")" + signature + "\"")))},
        {"a zero length", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="https://updates.example/Q.tar.gz" length="0" quorvel:edSignature=")" + signature + "\"")))},
        {"a negative length", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="https://updates.example/Q.tar.gz" length="-5" quorvel:edSignature=")" + signature + "\"")))},
        {"no signature", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="https://updates.example/Q.tar.gz" length="5")")))},
        {"a short signature", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="https://updates.example/Q.tar.gz" length="5" quorvel:edSignature=")" + QByteArray(63, 's').toBase64() + "\"")))},
        {"a signature outside the namespace", feedWith(item("0.2.0", "2", {}, enclosure(R"(url="https://updates.example/Q.tar.gz" length="5" edSignature=")" + signature + "\"")))},
        {"too large", feedWith(QByteArray(UpdateFeed::maxFeedBytes, ' '))},
    };
    for (const auto& [name, xml] : rows) {
        SCOPED_TRACE(name);
        const auto items = UpdateFeed::parse(xml);
        // Comes before error() is read, because an accepted feed has no error to read. It also
        // leaves the test at the first accepted row, which SCOPED_TRACE names.
        ASSERT_FALSE(items.has_value());
        EXPECT_FALSE(items.error().reason.isEmpty());
    }
}

TEST(UpdateFeedTest, buildsCompareNumerically)
{
    // The third value is the exact result expected, -1, 0 or 1, not merely its sign.
    const std::tuple<const char*, const char*, int> rows[]{
        {"2", "1", 1}, {"10", "9", 1}, {"1", "1.0", 0}, {"1.2", "1.10", -1}, {"12.3", "12", 1}, {"7", "7", 0},
    };
    for (const auto& [left, right, order] : rows)
        EXPECT_EQ(UpdateFeed::compareBuilds(left, right), order) << left << " vs " << right;
}

// Takes one matching set of message, signature and public key, then changes one of the three at a
// time, so each refusal has a single cause.
TEST(UpdateSignatureTest, onlyTheKeysOwnSignatureOfTheseBytesMatches)
{
    const Ed25519TestKey key;
    const Ed25519TestKey other;
    const QByteArray message = "Quorvel 0.2.0";
    const QByteArray signature = key.sign(message);
    EXPECT_TRUE(verifyEd25519Signature(message, signature, key.publicKey()));
    EXPECT_FALSE(verifyEd25519Signature("Quorvel 0.2.1", signature, key.publicKey()));
    EXPECT_FALSE(verifyEd25519Signature(message, signature, other.publicKey()));
    // Ed25519 signatures have 64 bytes and public keys 32, so this call and the next pass input
    // one byte short and must get a plain false.
    EXPECT_FALSE(verifyEd25519Signature(message, signature.left(63), key.publicKey()));
    EXPECT_FALSE(verifyEd25519Signature(message, signature, key.publicKey().left(31)));
    QByteArray flipped = signature;
    // Flips the lowest bit of one byte. The cast is needed because ^ promotes the char to int.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    EXPECT_FALSE(verifyEd25519Signature(message, flipped, key.publicKey()));
}

} // namespace
} // namespace quorvel
