// openurl and addmedia of the simulator stand-in, run as a child process.

#include "StandinFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <unistd.h>

namespace quorvel::test {
namespace {

// Starts from the demo apps, whose declared file types and URL schemes decide where the deliveries
// below end up.
class DeliveryCommands : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        // A base SetUp that skipped has only returned to here, so the demo is laid out just for
        // tests that will run.
        if (!IsSkipped())
            layOutDemo();
    }

    // Only builds the path inside the app's current data container; the folder may not be there
    // yet.
    QString inbox(const QString& bundleIdentifier) const
    {
        return container(kPhone, bundleIdentifier) + "/Documents/Inbox";
    }

    // Reads the device's log of opened URLs, one JSON object to a line, and keeps their order. The
    // newline at the end of the file leaves an empty last piece, which is skipped because it is
    // not valid JSON.
    QStringList openedUrls() const
    {
        QStringList urls;
        const QByteArray lines = readFile(home() + "/devices/" + kPhone + "/services/urls.ndjson");
        for (const QByteArray& line : lines.split('\n')) {
            if (!line.isEmpty())
                urls << QString::fromStdString(nlohmann::json::parse(line.toStdString())["url"]);
        }
        return urls;
    }

    // Finds out by terminating the app, so asking changes the answer: a second call returns false.
    // Call it once, after anything else that needs the app running.
    bool isRunning(const QString& bundleIdentifier) const
    {
        return run({"terminate", kPhone, bundleIdentifier}).exitCode == 0;
    }
};

// Encodes the path the way a caller would: "Read Me.MD" goes out as "Read%20Me.MD".
QString fileUrl(const QString& path) { return QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()); }

// The form in which callers read the domain and code out of the diagnostics.
std::optional<std::pair<QString, int>> domainAndCode(const QByteArray& stderrBytes)
{
    // Takes the first match in the text. The code may be negative, and the domain is limited to
    // letters, digits, dots and underscores.
    static const QRegularExpression pattern(QStringLiteral("\\(domain=([A-Za-z0-9_.]+), code=(-?[0-9]+)\\)"));
    const auto match = pattern.match(QString::fromUtf8(stderrBytes));
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair(match.captured(1), match.captured(2).toInt());
}

TEST_F(DeliveryCommands, FileUrlsGoToTheInboxOfTheAppThatOpensTheirType)
{
    const QString source = home() + "/drop";
    writeFile(source + "/note.txt", "plain");
    writeFile(source + "/Read Me.MD", "# title");
    writeFile(source + "/receipt.pdf", "%PDF-1.4");
    writeFile(source + "/data.json", "{}");
    writeFile(source + "/picture.xyz", "?");
    writeFile(source + "/NoExtension", "?");
    QDir().mkpath(source + "/Folder");

    // "Read Me.MD" shows that extensions match whatever their case. "missing.txt" has a type that
    // Notes opens, yet it fails with 2 and not 115, so absence outweighs the type.
    const struct {
        const char* name;
        int exitCode;
        const char* handler; // nullptr: no handler
        const char* domain;
        int code;
    } cases[] = {
        {"note.txt", 0, "com.example.Notes", nullptr, 0},
        {"Read Me.MD", 0, "com.example.Notes", nullptr, 0},
        {"receipt.pdf", 0, "com.example.Shop", nullptr, 0},
        {"data.json", 0, "com.example.Weather", nullptr, 0},
        {"picture.xyz", 115, nullptr, "LSApplicationWorkspaceErrorDomain", 115},
        {"NoExtension", 115, nullptr, "LSApplicationWorkspaceErrorDomain", 115},
        {"Folder", 115, nullptr, "LSApplicationWorkspaceErrorDomain", 115},
        {"missing.txt", 2, nullptr, "NSPOSIXErrorDomain", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = source + "/" + c.name;
        const StandinRun result = run({"openurl", kPhone, fileUrl(path)});
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        if (c.handler) {
            EXPECT_EQ(readFile(inbox(c.handler) + "/" + c.name), readFile(path));
            // The check also ends the app. When the second row finds Notes running, it was that
            // row's own openurl that launched it.
            EXPECT_TRUE(isRunning(c.handler));
        } else {
            const auto parsed = domainAndCode(result.err);
            // Fatal, since the next lines dereference the result.
            ASSERT_TRUE(parsed.has_value()) << describe(result);
            EXPECT_EQ(parsed->first, c.domain);
            EXPECT_EQ(parsed->second, c.code);
        }
    }
    // Four of the eight rows succeed: refused URLs are not logged.
    EXPECT_EQ(openedUrls().size(), 4);
}

TEST_F(DeliveryCommands, PercentEncodedNamesArriveDecodedAndNeverReplaceAnEarlierCopy)
{
    const QString path = home() + "/drop dir/Café notes.txt";
    writeFile(path, "first");
    // The slash is exempt from encoding so that the path keeps its separators. A blank becomes
    // %20, and é becomes the two UTF-8 bytes %C3%A9.
    const QString url = "file://" + QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
    ASSERT_TRUE(url.contains("%20") && url.contains("%C3%A9")) << url.toStdString();

    ASSERT_EQ(run({"openurl", kPhone, url}).exitCode, 0);
    // Same path, new content: the two copies in the inbox can be told apart by what they hold.
    writeFile(path, "second");
    ASSERT_EQ(run({"openurl", kPhone, url}).exitCode, 0);

    EXPECT_EQ(readFile(inbox("com.example.Notes") + "/Café notes.txt"), "first");
    // The number goes before the extension, so the second copy keeps its file type.
    EXPECT_EQ(readFile(inbox("com.example.Notes") + "/Café notes-1.txt"), "second");
    // The log keeps the URL as it was given, still encoded, although the file name was decoded.
    EXPECT_EQ(openedUrls(), QStringList({url, url}));
    // No partial copies are left behind.
    EXPECT_EQ(QDir(inbox("com.example.Notes")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(DeliveryCommands, UnreadableFilesAreRefusedWithPosixCodeOne)
{
    // Permission bits do not stop root from reading, so the refusal could not be provoked.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString path = home() + "/secret.txt";
    writeFile(path, "x");
    // Leaves the owner write access only. The file exists and has a type Notes opens, so the
    // missing read permission is what is left to fail on.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    const StandinRun result = run({"openurl", kPhone, fileUrl(path)});
    EXPECT_EQ(result.exitCode, 1) << describe(result);
    // An optional compares directly with a pair, and an empty one is unequal, so unparsable output
    // fails here without a dereference.
    EXPECT_EQ(domainAndCode(result.err), std::pair(QStringLiteral("NSPOSIXErrorDomain"), 1));
}

TEST_F(DeliveryCommands, UrlSchemesGoToTheAppThatDeclaresThem)
{
    // SHOP-DEMO shows that the scheme is matched regardless of case. Text that is no URL at all
    // ends in the same 115 as a scheme no app declares.
    const struct {
        const char* url;
        int exitCode;
        const char* handler;
    } cases[] = {
        {"notes://new?title=Hello", 0, "com.example.Notes"},
        {"SHOP-DEMO://cart", 0, "com.example.Shop"},
        {"https://example.com/path", 0, "com.apple.mobilesafari"},
        {"nothing://here", 115, nullptr},
        {"not a url", 115, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const StandinRun result = run({"openurl", kPhone, c.url});
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        if (c.handler) {
            EXPECT_TRUE(isRunning(c.handler));
        } else {
            EXPECT_EQ(domainAndCode(result.err),
                      std::pair(QStringLiteral("LSApplicationWorkspaceErrorDomain"), 115));
        }
    }
    // Only the delivered URLs are logged, in order and as written: the uppercase scheme is not
    // normalised.
    EXPECT_EQ(openedUrls(), QStringList({"notes://new?title=Hello", "SHOP-DEMO://cart", "https://example.com/path"}));
}

TEST_F(DeliveryCommands, AddmediaCopiesPhotosAndVideosAndRefusesOtherFilesAltogether)
{
    const QString media = QString::fromStdString((*listedDevice(kPhone))["dataPath"]) + "/Media/DCIM/100APPLE";
    writeFile(home() + "/in/a.png", "png");
    writeFile(home() + "/in/b.JPEG", "jpeg");
    writeFile(home() + "/in/c.mov", "mov");
    writeFile(home() + "/in/d.pdf", "pdf");

    // The acceptable picture comes first on purpose. Copying file by file would already have
    // stored it before reaching d.pdf, which the check on IMG_0001.PNG would reveal.
    const StandinRun mixed = run({"addmedia", kPhone, home() + "/in/a.png", home() + "/in/d.pdf"});
    EXPECT_NE(mixed.exitCode, 0) << describe(mixed);
    EXPECT_TRUE(mixed.err.contains("d.pdf")) << describe(mixed);
    EXPECT_FALSE(QFileInfo::exists(media + "/IMG_0001.PNG"));

    const StandinRun missing = run({"addmedia", kPhone, home() + "/in/none.png"});
    EXPECT_EQ(domainAndCode(missing.err), std::pair(QStringLiteral("NSPOSIXErrorDomain"), 2)) << describe(missing);

    ASSERT_EQ(run({"addmedia", kPhone, home() + "/in/a.png", home() + "/in/b.JPEG"}).exitCode, 0);
    // Numbering goes on from the files of the earlier call, so the video becomes 0003. The failed
    // calls used up no number, since a.png still gets 0001.
    ASSERT_EQ(run({"addmedia", kPhone, home() + "/in/c.mov"}).exitCode, 0);
    // Hidden files are listed too, so a leftover temporary copy would show. Extensions are stored
    // in uppercase, whatever the source used.
    EXPECT_EQ(QDir(media).entryList(QDir::Files | QDir::Hidden),
              QStringList({"IMG_0001.PNG", "IMG_0002.JPEG", "IMG_0003.MOV"}));
    EXPECT_EQ(readFile(media + "/IMG_0002.JPEG"), "jpeg");
}

} // namespace
} // namespace quorvel::test
