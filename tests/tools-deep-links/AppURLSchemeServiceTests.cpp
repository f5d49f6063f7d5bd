// The schemes an app declares: Info.plist files of every format and shape, how the file is read
// from the bundle, and `simctl get_app_container` read into the service's failures.
#include "DeepLinkTestSupport.h"

#include "tools/deep-links/AppURLSchemeService.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using SchemeError = AppURLSchemeError;

// Flattens a result into one line so that each table row can state its outcome as text. A scheme
// becomes scheme|name|role with "-" for an absent part, as in "shop|com.example.shop|Editor". A
// success without schemes gives an empty string, which stays distinct from "error: ...".
QString schemesText(const AppURLSchemeService::Result& result)
{
    if (!result)
        return QStringLiteral("error: ") + result.error().message();
    QStringList parts;
    for (const DeclaredURLScheme& scheme : *result)
        parts << scheme.scheme + u'|' + scheme.urlName.value_or(QStringLiteral("-")) + u'|'
                + scheme.role.value_or(QStringLiteral("-"));
    return parts.join(QStringLiteral(", "));
}

// Builds one entry of the URL types array. A key is written only when its argument is given, and
// the arguments are property list values rather than strings, so a test can leave a key out or
// give it a value of the wrong kind.
PlistValue urlType(std::optional<PlistValue> schemes, std::optional<PlistValue> name = std::nullopt,
                   std::optional<PlistValue> role = std::nullopt)
{
    PlistDictionary type;
    if (name)
        type.insert(QStringLiteral("CFBundleURLName"), *name);
    if (role)
        type.insert(QStringLiteral("CFBundleTypeRole"), *role);
    if (schemes)
        type.insert(QStringLiteral("CFBundleURLSchemes"), *schemes);
    return PlistValue(std::move(type));
}

PlistValue strings(std::initializer_list<const char*> items)
{
    PlistArray array;
    for (const char* item : items)
        array.push_back(PlistValue(QString::fromUtf8(item)));
    return PlistValue(std::move(array));
}

// Wraps the types in a root dictionary next to an unrelated key and encodes it in the chosen
// format.
QByteArray rootWithTypes(PlistValue types, bool binary)
{
    PlistDictionary root;
    root.insert(QStringLiteral("CFBundleName"), PlistValue(QStringLiteral("Demo")));
    root.insert(QStringLiteral("CFBundleURLTypes"), std::move(types));
    // Both branches move from `root`, but the conditional operator evaluates just one of them, so
    // the dictionary is moved once.
    const auto bytes = binary ? writeBinaryPropertyList(PlistValue(std::move(root)))
                              : writeXmlPropertyList(PlistValue(std::move(root)));
    // A fatal assertion is not possible in a function that returns a value. A failed encoding is
    // therefore reported here, and the caller goes on with empty bytes.
    EXPECT_TRUE(bytes);
    return bytes.value_or(QByteArray());
}

// MARK: parseURLTypes

TEST(ParseURLTypes, ASchemeIsListedOnceInDeclarationOrderWithItsFirstNameAndRole)
{
    // Items of the wrong kind and blank strings are to be dropped one by one without losing their
    // neighbours. "  spaced  " survives trimmed, and "Shop" is dropped because "shop" was listed
    // before it.
    PlistArray mixed{PlistValue(QStringLiteral("  spaced  ")), PlistValue(std::int64_t(7)), PlistValue(true),
                     PlistValue(QStringLiteral("   ")), PlistValue(QStringLiteral("Shop"))};
    // Besides valid entries the array holds an element that is no dictionary, schemes given as
    // plain text instead of an array, and an entry without schemes. None of the three adds a
    // scheme, and none stops the entries after it from being read.
    const PlistValue types(PlistArray{
        urlType(strings({"shop", "shop-demo"}), PlistValue(QStringLiteral("  com.example.shop  ")),
                PlistValue(QStringLiteral("Editor"))),
        PlistValue(QStringLiteral("not a dictionary")),
        urlType(PlistValue(QStringLiteral("single")), PlistValue(QStringLiteral("text, not an array"))),
        urlType(std::nullopt, PlistValue(QStringLiteral("no schemes at all"))),
        urlType(PlistValue(std::move(mixed)), PlistValue(QStringLiteral("   ")), PlistValue(std::int64_t(1))),
        urlType(strings({"SHOP-DEMO", "Other"}), PlistValue(QStringLiteral("second")),
                PlistValue(QStringLiteral("Viewer"))),
    });
    // "SHOP-DEMO" in the last entry repeats "shop-demo" in another case, so the first spelling,
    // name and role stay. "Other" is new and takes "second" and "Viewer". The name of "spaced" was
    // blank and its role a number, so both show as "-".
    const QString expected = "shop|com.example.shop|Editor, shop-demo|com.example.shop|Editor, spaced|-|-, "
                             "Other|second|Viewer";
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        EXPECT_EQ(schemesText(AppURLSchemeService::parseURLTypes(rootWithTypes(types, binary))), expected);
    }
}

TEST(ParseURLTypes, OnlyBytesThatAreNoDictionaryFail)
{
    const QByteArray emptyDictionary = *writeXmlPropertyList(PlistValue(PlistDictionary()));
    // Renames the key in the finished bytes, so the reader finds no URL types at all.
    // `typesNotAnArray` is the other case: the key is there, but its value has the wrong kind.
    const QByteArray noTypes = infoPlist({}).replace("CFBundleURLTypes", "CFBundleOtherTypes");
    const QByteArray typesNotAnArray = rootWithTypes(PlistValue(PlistDictionary()), false);
    const QByteArray rootArray = *writeXmlPropertyList(PlistValue(PlistArray{PlistValue(QStringLiteral("x"))}));
    // Expected text "" means success with no schemes. A readable dictionary gets that far even if
    // its URL types are absent or of the wrong kind; only a root of another kind or undecodable
    // bytes give the error. The cut binary list keeps its first 20 bytes and so loses the trailer
    // at its end, without which its objects can't be located.
    const std::vector<std::pair<const char*, std::pair<QByteArray, QString>>> rows{
        {"an empty dictionary", {emptyDictionary, ""}},
        {"no URL types", {noTypes, ""}},
        {"URL types that are no array", {typesNotAnArray, ""}},
        {"old-style text",
         {"{ CFBundleURLTypes = ( { CFBundleURLSchemes = ( notes ); CFBundleURLName = N; } ); }", "notes|N|-"}},
        {"a root that is an array", {rootArray, "error: The app's Info.plist couldn't be read."}},
        {"garbage", {"\x01\x02<<not a plist", "error: The app's Info.plist couldn't be read."}},
        {"an empty file", {"", "error: The app's Info.plist couldn't be read."}},
        {"a cut binary list", {infoPlist({{"a"}}, true).left(20), "error: The app's Info.plist couldn't be read."}},
    };
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        EXPECT_EQ(schemesText(AppURLSchemeService::parseURLTypes(row.first)), row.second);
    }
}

// MARK: reading the file

class InfoPlistFile : public ::testing::Test {
protected:
    // The order of these three members matters: each initializer uses the member above it.
    // GoogleTest builds a new fixture for each test, so no test sees another's files.
    TempDir dir;
    QString bundle = dir.filePath("Demo.app");
    QString info = bundle + "/Info.plist";

    // Creates the bundle folder but no Info.plist, so a test starts from the missing file and adds
    // what it needs.
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(bundle)); }
};

TEST_F(InfoPlistFile, ARegularFileIsReadWhole)
{
    // A binary list is compared byte for byte, so a read that stopped early or converted line ends
    // would show.
    const QByteArray bytes = infoPlist({{"demo"}}, true);
    writeFile(info, bytes);
    EXPECT_EQ(AppURLSchemeService::readInfoPlist(bundle), bytes);
}

TEST_F(InfoPlistFile, NoSuchFileOrFolderIsMissing)
{
    // A bundle without the file and a bundle that doesn't exist give the same error; the caller
    // can't tell them apart from the result.
    EXPECT_EQ(AppURLSchemeService::readInfoPlist(bundle).error(), SchemeError::InfoPlistMissing{});
    EXPECT_EQ(AppURLSchemeService::readInfoPlist(dir.filePath("Gone.app")).error(), SchemeError::InfoPlistMissing{});
}

TEST_F(InfoPlistFile, AnythingButARegularFileIsUnreadable)
{
    const QString elsewhere = dir.filePath("elsewhere.plist");
    // The link's target is a valid property list, so a refusal can come only from the link itself
    // and not from the content behind it.
    writeFile(elsewhere, infoPlist({{"demo"}}));
    struct Row {
        const char* name;
        // Each row creates its obstacle in a lambda returning void, which the fatal assertions
        // need. Such an assertion leaves only the lambda; the loop still goes on to the read.
        std::function<void()> make;
    };
    const std::vector<Row> rows{
        {"a link, even to a property list",
         [&] {
             ASSERT_EQ(::symlink(QFile::encodeName(elsewhere), QFile::encodeName(info)), 0);
         }},
        {"a folder",
         [&] {
             ASSERT_TRUE(QDir().mkpath(info));
         }},
        // Opened without blocking: nobody writes to it, and the read must not wait.
        {"a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(info), 0600), 0);
         }},
        {"a file above the limit",
         [&] {
             // truncate() doesn't create a file, so an empty one is written first. Growing it to
             // one byte above the limit then gives the size without writing that much data.
             writeFile(info, QByteArray());
             ASSERT_EQ(::truncate(QFile::encodeName(info), AppURLSchemeService::maximumInfoPlistSize + 1), 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left at the same path; otherwise symlink() and mkfifo()
        // would fail because the name is taken. QFile::remove takes files, FIFOs and links,
        // deleting the link and not its target, and the recursive removal takes the folder.
        // Whichever call doesn't apply has no effect.
        QFile::remove(info);
        QDir(info).removeRecursively();
        row.make();
        EXPECT_EQ(AppURLSchemeService::readInfoPlist(bundle).error(), SchemeError::InfoPlistUnreadable{});
    }
}

// MARK: declaredSchemes

TEST(DeclaredSchemes, ReadsTheBundleThatSimctlNamesAndEachExitAsItsFailure)
{
    TempDir dir;
    const QString bundle = dir.filePath("Shop.app");
    writeFile(bundle + "/Info.plist", infoPlist({{"shop", "shop-demo"}}, true));
    // The Readme makes the second bundle a real folder, so its row reaches the read of Info.plist
    // and fails there, not at the path.
    writeFile(dir.filePath("Empty.app/Readme"), "no Info.plist here");
    const QString bundleWithoutInfo = dir.filePath("Empty.app");

    // The path is used without its line end, whether "\r\n" or "\n". Exit 148 is read as a lost
    // simulator and exit 2 as an app no longer installed, while output that is no path gives the
    // general failure.
    const std::vector<std::pair<const char*, std::pair<ProcessRunner::Result, QString>>> rows{
        {"the bundle's schemes", {exitWith(0, bundle.toUtf8() + "\r\n"), "shop|-|-, shop-demo|-|-"}},
        {"a bundle without Info.plist",
         {exitWith(0, bundleWithoutInfo.toUtf8() + "\n"), "error: The app has no Info.plist."}},
        {"no path printed", {exitWith(0, "(null)\n"), "error: Couldn't locate the app on the simulator."}},
        {"an invalid simulator", {exitWith(148, {}, "Invalid device"), "error: The simulator is no longer available."}},
        {"an app not installed",
         {exitWith(2, {}, "No such app"), "error: The app is no longer installed on this simulator."}},
    };
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        // A new script for each row starts with no recorded calls, so the count below covers this
        // row alone.
        ScriptedRun run;
        run.next = row.first;
        const AppURLSchemeService service(run.closure());
        EXPECT_EQ(schemesText(await(service.declaredSchemes("UDID-1", "com.example.shop"))), row.second);
        // Fatal, because the next check indexes the first call. One call also shows that a failure
        // is not retried.
        ASSERT_EQ(run.calls.size(), 1u);
        EXPECT_EQ(run.calls[0].arguments,
                  (QStringList{"simctl", "get_app_container", "UDID-1", "com.example.shop", "app"}));
    }
}

TEST(DeclaredSchemes, SimctlFailuresCarryTheirReason)
{
    // The reason is picked in steps. A relative path is refused just like "(null)", even with
    // status 0. On a failing exit the trimmed standard error is used, or the status number if
    // nothing but white space is left. A signal is reported by its number although "Abort" was
    // printed. A failure of the runner itself passes on the runner's own message.
    const std::vector<std::pair<const char*, std::pair<ProcessRunner::Result, QString>>> rows{
        {"no path printed", {exitWith(0, "(null)\n"), "simctl returned no app bundle path."}},
        {"a relative path printed", {exitWith(0, "Shop.app\n"), "simctl returned no app bundle path."}},
        {"nothing on standard error", {exitWith(1, {}, " \n"), "simctl exited with status 1."}},
        {"a diagnostic, bundle identifier and all",
         {exitWith(1, {}, "\n  Failed to look up com.example.shop  \n"), "Failed to look up com.example.shop"}},
        {"a signal", {exitWith(6, {}, "Abort", true), "simctl terminated by signal 6."}},
        {"the runner's failure",
         {std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})), "The command was cancelled."}},
    };
    for (const auto& [name, row] : rows) {
        SCOPED_TRACE(name);
        ScriptedRun run;
        run.next = row.first;
        const auto result = await(AppURLSchemeService(run.closure()).declaredSchemes("UDID-1", "com.example.shop"));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), SchemeError::SimctlFailed{row.second});
        // The message is the same in every row; only the reason inside the error differs, so the
        // details are available without appearing in the general text.
        EXPECT_EQ(result.error().message(), "Couldn't locate the app on the simulator.");
    }
}

// Two declarations that differ only in their name share an id but are not equal. Code that looks
// up by id therefore treats them as one scheme, while comparisons and hashes tell them apart.
TEST(DeclaredURLSchemeTest, IdentityIsTheLowerCasedSchemeWhileEqualityTakesEveryField)
{
    const DeclaredURLScheme named{"MyApp", "com.example.one", "Editor"};
    const DeclaredURLScheme unnamed{"MyApp", std::nullopt, "Editor"};
    EXPECT_EQ(named.id(), "myapp");
    EXPECT_EQ(named.id(), unnamed.id());
    EXPECT_NE(named, unnamed);
    EXPECT_NE(qHash(named), qHash(unnamed));
    EXPECT_TRUE((DeclaredURLScheme{"HTTPS", std::nullopt, std::nullopt}.isWebScheme()));
    // "httpx" starts with "http", so this rules out a prefix match.
    EXPECT_FALSE((DeclaredURLScheme{"httpx", std::nullopt, std::nullopt}.isWebScheme()));
}

} // namespace
