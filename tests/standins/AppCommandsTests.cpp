// The app verbs of the simulator stand-in, run as a child process.

#include "OldStylePlistReader.h"
#include "StandinFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

namespace quorvel::test {
namespace {

// Starts each test from the demo devices and apps, so the tests can name com.example.Notes, Shop
// and Weather without installing them.
class AppCommands : public StandinFixture {
protected:
    void SetUp() override
    {
        StandinFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so control still arrives here.
        // Without the check the demo would be laid out for a test that is not going to run.
        if (!IsSkipped())
            layOutDemo();
    }

    // Asks through appinfo, so any failure reads as not installed. On a shut down device the exit
    // code is 149 and the answer is false even for an app that is there.
    bool isInstalled(const QString& bundleIdentifier) const
    {
        return run({"appinfo", kPhone, bundleIdentifier}).exitCode == 0;
    }
};

// Goes through QUrl so that percent-encoded characters are decoded; cutting off the scheme by hand
// would leave "%20" in the path.
QString folderOfUrl(const nlohmann::ordered_json& url)
{
    return QUrl(QString::fromStdString(url.get<std::string>())).toLocalFile();
}

TEST_F(AppCommands, ListappsPrintsAnOldStyleDictionaryPerApp)
{
    const auto apps = listApps(kPhone);
    const QStringList expected {"com.apple.DocumentsApp", "com.apple.MobileSMS", "com.apple.Preferences",
                                "com.apple.mobilesafari", "com.apple.mobileslideshow", "com.example.Notes",
                                "com.example.Shop", "com.example.Weather"};
    QStringList listed;
    for (const auto& [identifier, app] : apps.items())
        listed << QString::fromStdString(identifier);
    // The comparison is ordered. Uppercase letters come before lowercase ones, so
    // com.apple.Preferences stands ahead of com.apple.mobilesafari.
    EXPECT_EQ(listed, expected);

    for (const auto& [identifier, app] : apps.items()) {
        SCOPED_TRACE(identifier);
        const bool system = QString::fromStdString(identifier).startsWith("com.apple.");
        EXPECT_EQ(app["ApplicationType"], system ? "System" : "User");
        EXPECT_EQ(app["CFBundleIdentifier"], identifier);
        // Both values are folder URLs: the slash at the end is part of the format, and the folder
        // they name has to exist on disk.
        for (const char* key : {"Bundle", "DataContainer"}) {
            const std::string url = app[key];
            EXPECT_TRUE(url.starts_with("file:///") && url.ends_with("/")) << key << " " << url;
            EXPECT_TRUE(QFileInfo(folderOfUrl(app[key])).isDir()) << url;
        }
        // Path is a plain path, the bundle folder itself.
        const QString path = QString::fromStdString(app["Path"]);
        EXPECT_TRUE(path.startsWith('/') && path.endsWith(".app")) << path.toStdString();
        // Compared as QDir because the URL gives a path with a slash at the end and Path has none;
        // as strings the two would differ.
        EXPECT_EQ(QDir(path), QDir(folderOfUrl(app["Bundle"])));
        EXPECT_TRUE(QFileInfo::exists(path + "/Info.plist"));
        EXPECT_TRUE(app.contains("CFBundleExecutable"));
    }

    // Notes has a binary Info.plist, Weather an XML one: both are read.
    const auto& notes = apps["com.example.Notes"];
    EXPECT_EQ(notes["CFBundleDisplayName"], "Notes");
    EXPECT_EQ(notes["CFBundleShortVersionString"], "2.1");
    EXPECT_EQ(notes["CFBundleVersion"], "57");
    // Fatal, because the next line indexes into this value as a dictionary.
    ASSERT_TRUE(notes["GroupContainers"].is_object());
    EXPECT_TRUE(QFileInfo(folderOfUrl(notes["GroupContainers"]["group.com.example.notes"])).isDir());
    EXPECT_EQ(apps["com.example.Weather"]["CFBundleName"], "Weather");
    EXPECT_EQ(apps["com.example.Weather"]["CFBundleVersion"], "1.4");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(notes["Path"]) + "/AppIcon60x60@2x.png"));
}

TEST_F(AppCommands, ContainersAreRealFoldersWithTheDemoData)
{
    const QString notes = container(kPhone, "com.example.Notes");
    for (const char* sub : {"Documents", "Library/Preferences", "Library/Caches", "tmp"})
        EXPECT_TRUE(QFileInfo(notes + "/" + sub).isDir()) << sub;
    EXPECT_TRUE(QFileInfo::exists(notes + "/Library/Preferences/com.example.Notes.plist"));
    // "bplist00" opens a binary property list. Notes stores its preferences in that form and
    // Weather as XML, so both formats have demo data.
    EXPECT_TRUE(readFile(notes + "/Library/Preferences/com.example.Notes.plist").startsWith("bplist00"));
    EXPECT_TRUE(readFile(container(kPhone, "com.example.Weather") + "/Library/Preferences/com.example.Weather.plist")
                    .startsWith("<?xml"));
    // The last argument turns parse exceptions off: a malformed file yields a discarded value
    // instead of throwing from parse.
    const auto forecast = nlohmann::json::parse(
        readFile(container(kPhone, "com.example.Weather") + "/Documents/forecast.json").toStdString(), nullptr, false);
    EXPECT_EQ(forecast.value("city", ""), "Lisbon");
    const QString shop = container(kPhone, "com.example.Shop") + "/Library/Application Support/Shop.sqlite";
    EXPECT_TRUE(readFile(shop).startsWith("SQLite format 3"));
    // Enough stock movements to need more than one page of rows.
    sqlite3* db = nullptr;
    // Opened read-only, so a missing database is an error here and is not created as an empty one.
    // The checks up to the count are fatal because each uses the handle that the one before it
    // produced.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(shop).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM stock_movements;", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 450);
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(count);
    sqlite3_close(db);
    // The third argument picks the container: "app" gives the bundle, a group identifier gives the
    // shared folder, and leaving it out, as above, gives the data folder.
    EXPECT_TRUE(container(kPhone, "com.example.Notes", "app").endsWith("/Notes.app"));
    EXPECT_TRUE(QFileInfo(container(kPhone, "com.example.Notes", "group.com.example.notes")).isDir());
    // Each device has containers of its own.
    EXPECT_NE(container(kPad, "com.example.Notes"), notes);
}

TEST_F(AppCommands, ExitCodesAndDiagnosticsOnABootedDevice)
{
    // The rows run in order on one device. Notes is installed but has not been launched, since the
    // launch row names a missing app, so terminating it finds nothing. Uninstalling a missing app
    // succeeds, while uninstalling a system app is refused. An empty stderrText matches any
    // output, so those rows check the exit code alone.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* stderrText;
    } cases[] = {
        {{"appinfo", kPhone, "com.example.Notes"}, 0, ""},
        {{"appinfo", kPhone, "com.example.Missing"}, 3, "(domain=NSPOSIXErrorDomain, code=3)"},
        {{"get_app_container", kPhone, "com.example.Missing", "data"}, 2, "(domain=NSPOSIXErrorDomain, code=2)"},
        {{"get_app_container", kPhone, "com.example.Notes", "group.unknown"}, 2, "code=2"},
        {{"launch", kPhone, "com.example.Missing"}, 4, "The request to open \"com.example.Missing\" failed."},
        {{"terminate", kPhone, "com.example.Notes"}, 3, "found nothing to terminate"},
        {{"terminate", kPhone, "com.example.Missing"}, 3, "(domain=NSPOSIXErrorDomain, code=3)"},
        {{"uninstall", kPhone, "com.apple.mobilesafari"}, 22, "(domain=IXErrorDomain, code=22)"},
        {{"uninstall", kPhone, "com.example.Missing"}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const StandinRun result = run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_TRUE(result.err.contains(c.stderrText)) << describe(result);
        // The failures share one opening, whatever their domain, so a caller can recognise a
        // diagnostic before reading its details.
        if (c.exitCode != 0) {
            EXPECT_TRUE(result.err.startsWith("An error was encountered processing the command (domain="))
                << describe(result);
        }
    }
    // The refused uninstall in the table must have left the system app in place.
    EXPECT_TRUE(isInstalled("com.apple.mobilesafari"));
    // appinfo prints one app's dictionary directly, without the identifier as an outer key that
    // listapps has.
    const auto info = readOldStylePlist(run({"appinfo", kPhone, "com.example.Notes"}).out);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ((*info)["CFBundleIdentifier"], "com.example.Notes");
}

TEST_F(AppCommands, EveryAppVerbNeedsABootedDevice)
{
    // A real bundle, so that install and addmedia cannot fail over a missing path. Info.plist is
    // neither a photo nor a video, yet addmedia still answers 149: the device state is judged
    // before the file.
    const QString source = makeApp(home() + "/src", "com.example.Probe");
    const QStringList verbs[] = {
        {"listapps", kSE},
        {"appinfo", kSE, "com.example.Notes"},
        {"get_app_container", kSE, "com.example.Notes", "data"},
        {"install", kSE, source},
        {"uninstall", kSE, "com.example.Notes"},
        {"launch", kSE, "com.example.Notes"},
        {"terminate", kSE, "com.example.Notes"},
        {"openurl", kSE, "notes://x"},
        {"addmedia", kSE, source + "/Info.plist"},
    };
    for (const QStringList& arguments : verbs) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const StandinRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 149) << describe(result);
        EXPECT_TRUE(result.err.contains("Unable to lookup in current state: Shutdown")) << describe(result);
    }
    // After booting, the same query succeeds. That ties the failures above to the device state,
    // and shows that the uninstall in the table removed nothing.
    ASSERT_EQ(run({"boot", kSE}).exitCode, 0);
    EXPECT_EQ(run({"appinfo", kSE, "com.example.Notes"}).exitCode, 0);
}

TEST_F(AppCommands, LaunchPrintsAPidThatStaysUntilTerminateOrShutdown)
{
    // Anchored at both ends, so the identifier and pid have to be the entire output, with no extra
    // line before or after.
    static const QRegularExpression launched(QStringLiteral("^com\\.example\\.Notes: (\\d+)\\n$"));
    const StandinRun first = run({"launch", kPhone, "com.example.Notes"});
    ASSERT_EQ(first.exitCode, 0) << describe(first);
    const auto match = launched.match(QString::fromUtf8(first.out));
    ASSERT_TRUE(match.hasMatch()) << describe(first);
    EXPECT_GT(match.captured(1).toLongLong(), 0);
    // Launching a running app does not start a second copy: the output, pid included, is the same
    // byte for byte.
    EXPECT_EQ(run({"launch", kPhone, "com.example.Notes"}).out, first.out);
    // Running is per device.
    EXPECT_EQ(run({"terminate", kPad, "com.example.Notes"}).exitCode, 3);

    // The first terminate ends the app and the second finds nothing to end, so exit code 3 on an
    // installed app means that it is not running.
    EXPECT_EQ(run({"terminate", kPhone, "com.example.Notes"}).exitCode, 0);
    EXPECT_EQ(run({"terminate", kPhone, "com.example.Notes"}).exitCode, 3);

    ASSERT_EQ(run({"launch", kPhone, "com.example.Shop"}).exitCode, 0);
    ASSERT_EQ(run({"shutdown", kPhone}).exitCode, 0);
    // The device has to be booted again before asking. While it is shut down, terminate answers
    // 149, which would say nothing about the app.
    ASSERT_EQ(run({"boot", kPhone}).exitCode, 0);
    EXPECT_EQ(run({"terminate", kPhone, "com.example.Shop"}).exitCode, 3);
}

TEST_F(AppCommands, InstallReinstallAndUninstallMoveContainersAsTheRealToolDoes)
{
    // One source bundle serves all three installs below, so new paths come from the installing and
    // not from a different source.
    const QString source = makeApp(home() + "/src", "com.example.Probe");
    const StandinRun installed = run({"install", kPhone, source});
    ASSERT_EQ(installed.exitCode, 0) << describe(installed);
    const auto listed = listApps(kPhone)["com.example.Probe"];
    EXPECT_EQ(listed["ApplicationType"], "User");
    EXPECT_EQ(listed["CFBundleVersion"], "7");
    const QString data1 = container(kPhone, "com.example.Probe");
    const QString bundle1 = container(kPhone, "com.example.Probe", "app");
    // The installed bundle is a copy; the app does not run from the source folder.
    EXPECT_NE(bundle1, source);
    // A marker in the data container. It has to follow the data through the reinstall and be gone
    // after the uninstall.
    writeFile(data1 + "/Documents/kept.txt", "kept");
    // Started so that the reinstall below has a running copy to end; otherwise the terminate check
    // after it would pass without proving anything.
    ASSERT_EQ(run({"launch", kPhone, "com.example.Probe"}).exitCode, 0);

    // A reinstall: new paths, the data moved along, the running copy ended.
    ASSERT_EQ(run({"install", kPhone, source}).exitCode, 0);
    const QString data2 = container(kPhone, "com.example.Probe");
    const QString bundle2 = container(kPhone, "com.example.Probe", "app");
    EXPECT_NE(data2, data1);
    EXPECT_NE(bundle2, bundle1);
    // The old folders must be gone, not merely joined by new ones. A caller that kept a container
    // path across a reinstall holds one that no longer exists and has to ask again.
    EXPECT_FALSE(QFileInfo::exists(data1));
    EXPECT_FALSE(QFileInfo::exists(bundle1));
    EXPECT_EQ(readFile(data2 + "/Documents/kept.txt"), "kept");
    // The app is installed at this point, so code 3 can only mean that its process did not outlive
    // the reinstall.
    EXPECT_EQ(run({"terminate", kPhone, "com.example.Probe"}).exitCode, 3);

    // Uninstall and install: a fresh, empty container.
    ASSERT_EQ(run({"uninstall", kPhone, "com.example.Probe"}).exitCode, 0);
    EXPECT_FALSE(isInstalled("com.example.Probe"));
    EXPECT_FALSE(QFileInfo::exists(data2));
    EXPECT_FALSE(QFileInfo::exists(bundle2));
    ASSERT_EQ(run({"install", kPhone, source}).exitCode, 0);
    const QString data3 = container(kPhone, "com.example.Probe");
    // Uninstalling does not free the old path for reuse: the next install gets another one, and
    // kept.txt does not come back.
    EXPECT_NE(data3, data2);
    EXPECT_EQ(QDir(data3 + "/Documents").entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // The source bundle is untouched and other devices are unaffected.
    EXPECT_TRUE(QFileInfo::exists(source + "/Info.plist"));
    // The installs named kPhone only, so kPad has never heard of the app.
    EXPECT_EQ(run({"appinfo", kPad, "com.example.Probe"}).exitCode, 3);
}

TEST_F(AppCommands, InstallRefusesWhatIsNotAnAppBundle)
{
    // The folder has a file in it but no Info.plist, which gives a different row from a folder
    // that does not exist.
    writeFile(home() + "/src/NoPlist.app/Probe", "x");
    // Readable property lists that name no usable app: the identifier is absent here and present
    // but empty in the next one. Both end in the same diagnostic.
    writeFile(home() + "/src/NoIdentifier.app/Info.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleName</key><string>X</string></dict></plist>");
    writeFile(home() + "/src/EmptyIdentifier.app/Info.plist",
              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string></string></dict></plist>");
    writeFile(home() + "/src/Garbage.app/Info.plist", "\x01\x02 not a plist");
    writeFile(home() + "/src/File.app", "a file, not a folder");
    // A well-formed bundle whose only problem is its identifier, which belongs to a system app.
    const QString systemClash = makeApp(home() + "/src/clash", "com.apple.mobilesafari", "Fake");

    // The exit code tells the cases apart: 13 when the path exists but yields no identifier, 2
    // when there is nothing at the path, 1 when the identifier is a system app's.
    const struct {
        QString path;
        int exitCode;
        const char* stderrText;
    } cases[] = {
        {home() + "/src/NoPlist.app", 13, "(domain=IXErrorDomain, code=13)"},
        {home() + "/src/NoIdentifier.app", 13, "Missing bundle ID."},
        {home() + "/src/EmptyIdentifier.app", 13, "Missing bundle ID."},
        {home() + "/src/Garbage.app", 13, "Missing bundle ID."},
        {home() + "/src/File.app", 13, "Missing bundle ID."},
        {home() + "/src/Missing.app", 2, "(domain=NSPOSIXErrorDomain, code=2)"},
        {systemClash, 1, "system app"},
    };
    // The listing includes the container paths. An install over mobilesafari would change them
    // even if the set of identifiers stayed the same, so comparing whole listings catches that
    // too.
    const auto before = listApps(kPhone);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const StandinRun result = run({"install", kPhone, c.path});
        EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        EXPECT_TRUE(result.err.contains(c.stderrText)) << describe(result);
    }
    EXPECT_EQ(listApps(kPhone), before);
}

using AppListing = StandinFixture;

TEST_F(AppListing, PathsWithBlanksAndAccentsAndOddNamesSurviveTheTextFormat)
{
    // The blank and the accent end up in the path of each container, so the listing has to carry
    // them both as plain paths and percent-encoded in URLs.
    const QString odd = home() + "/state dir é";
    // Passed to each run in this test. A call without it would work on the fixture's usual state
    // folder, where this test has laid out no demo.
    const Environment environment {{"SIMCTL_STANDIN_HOME", odd}};
    ASSERT_EQ(run({"standin-demo"}, environment).exitCode, 0);
    // A quote, a backslash, a line break and a tab could each break a quoted string in the
    // old-style format if left unescaped. The emoji lies outside the basic plane and takes two
    // UTF-16 units.
    const QString displayName = QStringLiteral("Quote \" back\\slash\nline tab\t é 🎉");
    // toHtmlEscaped keeps the XML well formed by turning the quote into an entity. The line break
    // and tab go in as they are, since element text may contain them. The version is deliberately
    // an empty string.
    writeFile(home() + "/src/Odd.app/Info.plist",
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>CFBundleIdentifier</key><string>com.example.Odd</string>"
                             "<key>CFBundleDisplayName</key><string>%1</string>"
                             "<key>CFBundleVersion</key><string></string>"
                             "</dict></plist>")
                  .arg(displayName.toHtmlEscaped())
                  .toUtf8());
    ASSERT_EQ(run({"install", kPhone, home() + "/src/Odd.app"}, environment).exitCode, 0);

    const StandinRun listing = run({"listapps", kPhone}, environment);
    const auto apps = readOldStylePlist(listing.out);
    // Fatal with the raw text attached: the checks below dereference the parsed result, and on a
    // parse failure the text is what shows where it stopped.
    ASSERT_TRUE(apps.has_value()) << listing.out.toStdString();
    for (const auto& [identifier, app] : apps->items()) {
        SCOPED_TRACE(identifier);
        const QString path = QString::fromStdString(app["Path"]);
        EXPECT_TRUE(path.startsWith(odd)) << path.toStdString();
        // Decoding the URL has to give back exactly Path plus the closing slash, blank and accent
        // included.
        EXPECT_EQ(QUrl(QString::fromStdString(app["Bundle"])).toLocalFile(), path + "/");
        EXPECT_TRUE(QFileInfo(QUrl(QString::fromStdString(app["DataContainer"])).toLocalFile()).isDir());
    }
    const auto& oddApp = (*apps)["com.example.Odd"];
    EXPECT_EQ(QString::fromStdString(oddApp["CFBundleDisplayName"]), displayName);
    // Empty and absent stay distinct: the empty version is listed as an empty string, while
    // CFBundleName, which the Info.plist lacks, gets no entry.
    EXPECT_EQ(oddApp["CFBundleVersion"], "");
    EXPECT_FALSE(oddApp.contains("CFBundleName"));
}

} // namespace
} // namespace quorvel::test
