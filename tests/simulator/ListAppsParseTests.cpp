/*
 * Checks the path from raw listapps bytes to the list of apps a user sees. The parser tests feed
 * text and XML property lists to parseListAppsOutput and compare the apps kept, the entries
 * counted as unreadable and the identifiers reported as duplicates. The model and sorting tests
 * build apps by hand instead, through a small helper. The last test joins the parts: a queued fake
 * runner answers a discovery service, so each answer has to be queued before the refresh that
 * consumes it. The sample listing is shared by the first and last tests, so a change to it affects
 * both.
 */
#include "FakeSimctl.h"
#include "TestSupport.h"

#include "platform/PropertyList.h"
#include "simulator/ListAppsParseResult.h"
#include "simulator/SimulatorAppDiscoveryService.h"

#include <gtest/gtest.h>

using namespace quorvel;
using quorvel::test::exitWith;

namespace {

// Shaped like `simctl listapps` prints it: old-style text, keys sorted, bare words unquoted.
const QByteArray realListing = R"({
    "com.apple.Preferences" =     {
        ApplicationType = System;
        Bundle = "file:///Library/Developer/CoreSimulator/Volumes/iOS_21E213/Library/Developer/CoreSimulator/Profiles/Runtimes/iOS%2017.4.simruntime/Contents/Resources/RuntimeRoot/Applications/Preferences.app/";
        CFBundleDisplayName = Settings;
        CFBundleExecutable = Preferences;
        CFBundleIdentifier = "com.apple.Preferences";
        CFBundleName = Preferences;
        CFBundleShortVersionString = "1.0";
        CFBundleVersion = 1;
        DataContainer = "file:///Users/dev/Library/Developer/CoreSimulator/Devices/5A1C/data/Containers/Data/Application/77F0/";
        GroupContainers =         {
            "group.com.apple.Preferences" = "file:///Users/dev/Library/Developer/CoreSimulator/Devices/5A1C/data/Containers/Shared/AppGroup/12AB/";
        };
        Path = "/Library/Developer/CoreSimulator/Volumes/iOS_21E213/Library/Developer/CoreSimulator/Profiles/Runtimes/iOS 17.4.simruntime/Contents/Resources/RuntimeRoot/Applications/Preferences.app";
        SBAppTags =         (
        );
    };
    "com.apple.webapp" =     {
        ApplicationType = System;
        CFBundleIdentifier = "com.apple.webapp";
        IsHidden = 1;
        Path = "/Applications/WebApp.app";
    };
    "com.example.Notes" =     {
        ApplicationType = User;
        CFBundleDisplayName = "";
        CFBundleExecutable = Notes;
        CFBundleIdentifier = "com.example.Notes";
        CFBundleName = "Example Notes";
        CFBundleShortVersionString = "2.1";
        CFBundleVersion = 57;
        IsAppClip = 0;
        IsDeveloperApp = YES;
        IsRemovable = 1;
        Path = "/Users/dev/Library/Developer/CoreSimulator/Devices/5A1C/data/Containers/Bundle/Application/0F3E/Notes.app";
    };
})";

// Reduces apps to their identifiers in list order, so one comparison covers which apps are present
// and how they are sorted.
QStringList identifiers(const QList<SimulatorApp>& apps)
{
    QStringList result;
    for (const auto& app : apps)
        result.append(app.bundleIdentifier);
    return result;
}

// Builds an app with just the fields the sorting and model tests need. The kind is derived from
// the system flag, so the two can't disagree; a name left out stays nullopt, which is different
// from an empty name.
SimulatorApp app(QString id, std::optional<QString> name = std::nullopt, bool developer = false, bool system = false)
{
    SimulatorApp a;
    a.bundleIdentifier = std::move(id);
    a.displayName = std::move(name);
    a.isDeveloperApp = developer;
    a.isSystemApp = system;
    a.kind = system ? SimulatorAppKind::system : SimulatorAppKind::user;
    return a;
}

// The body goes straight inside the top-level dictionary, so it must be a run of key and value
// pairs, one pair for each app.
QByteArray xml(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

} // namespace

TEST(ParseListApps, ReadsTheToolsTextOutput)
{
    const auto result = parseListAppsOutput(realListing);
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    // The listing has three entries but two apps come back: com.apple.webapp has IsHidden = 1. A
    // hidden entry is dropped without counting as unreadable, which is why the count below stays
    // 0.
    EXPECT_EQ(identifiers(result->apps), QStringList({"com.apple.Preferences", "com.example.Notes"}));
    EXPECT_EQ(result->unreadableEntryCount, 0);
    EXPECT_TRUE(result->duplicateBundleIdentifiers.isEmpty());

    const SimulatorApp& settings = result->apps[0];
    EXPECT_EQ(settings.displayName, QString("Settings"));
    EXPECT_EQ(settings.kind, SimulatorAppKind::system);
    EXPECT_TRUE(settings.isSystemApp);
    EXPECT_TRUE(settings.hasDataContainer);
    EXPECT_EQ(settings.build, QString("1"));
    // The Preferences entry has neither of these keys, and a missing key must stay nullopt rather
    // than turn into false.
    EXPECT_EQ(settings.isRemovable, std::nullopt);
    EXPECT_EQ(settings.isFirstParty, std::nullopt);
    EXPECT_TRUE(settings.bundlePath->endsWith("/Applications/Preferences.app"));

    const SimulatorApp& notes = result->apps[1];
    EXPECT_EQ(notes.displayName, QString("")); // an empty display name is not replaced by the bundle name
    EXPECT_EQ(notes.kind, SimulatorAppKind::user);
    EXPECT_FALSE(notes.isDeveloperApp); // YES is not a true flag
    EXPECT_EQ(notes.isRemovable, true);
    EXPECT_FALSE(notes.hasDataContainer);
    EXPECT_EQ(notes.executableName, QString("Notes"));
    // The build is added in brackets because 57 differs from the version 2.1.
    EXPECT_EQ(notes.versionText(), QString("2.1 (57)"));
}

TEST(ParseListApps, ReadsBooleansAndNumbersOfOtherFormats)
{
    // The same fields arrive here as typed XML values instead of bare words. The second entry
    // holds nothing but a true IsHidden, so a typed boolean must hide an app just as the text 1
    // does.
    const auto result =
        parseListAppsOutput(xml("<key>com.example.a</key><dict>"
                                "<key>ApplicationType</key><string>User</string>"
                                "<key>CFBundleVersion</key><integer>42</integer>"
                                "<key>CFBundleShortVersionString</key><real>1.5</real>"
                                "<key>IsDeveloperApp</key><true/>"
                                "<key>IsRemovable</key><false/>"
                                "<key>IsFirstParty</key><dict/>"
                                "<key>IsAppClip</key><integer>1</integer>"
                                "<key>DataContainer</key><integer>7</integer>"
                                "</dict>"
                                "<key>com.example.hidden</key><dict><key>IsHidden</key><true/></dict>"));
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    // Stops the test here when the count is wrong, because the next line indexes the list.
    ASSERT_EQ(result->apps.size(), 1);
    const SimulatorApp& a = result->apps[0];
    EXPECT_EQ(a.build, QString("42"));
    EXPECT_EQ(a.version, QString("1.5"));
    EXPECT_TRUE(a.isDeveloperApp);
    EXPECT_EQ(a.isRemovable, false);
    EXPECT_EQ(a.isFirstParty, false); // present but not a flag
    EXPECT_TRUE(a.isAppClip);
    // The value is the integer 7, not a path, so it is the presence of the key that sets this
    // flag.
    EXPECT_TRUE(a.hasDataContainer);
    EXPECT_EQ(a.displayName, std::nullopt);
}

TEST(ParseListApps, ValueReaders)
{
    PlistDictionary dictionary;
    // Each row gives one value and what both readers make of it. The readers are independent:
    // "YES" is readable text but a false flag, and a real true reads as the text "1". Text counts
    // as true for 1 or for true in the letter cases listed, without trimming, so " 1" is false.
    // Numbers are true when they aren't zero, including -3 and 0.5. Data, arrays and dictionaries
    // have no text and are false.
    const struct {
        std::optional<PlistValue> value;
        std::optional<QString> text;
        bool flag;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {PlistValue("1"), "1", true},
        {PlistValue("true"), "true", true},
        {PlistValue("TRUE"), "TRUE", true},
        {PlistValue("True"), "True", true},
        {PlistValue("YES"), "YES", false},
        {PlistValue("0"), "0", false},
        {PlistValue(" 1"), " 1", false},
        {PlistValue(""), "", false},
        {PlistValue(1), "1", true},
        {PlistValue(0), "0", false},
        {PlistValue(-3), "-3", true},
        {PlistValue(0.5), "0.5", true},
        {PlistValue(0.0), "0", false},
        {PlistValue(true), "1", true},
        {PlistValue(false), "0", false},
        {PlistValue(QByteArray("1")), std::nullopt, false},
        {PlistValue(PlistArray{PlistValue("1")}), std::nullopt, false},
        {PlistValue(dictionary), std::nullopt, false},
    };
    int row = 0;
    for (const auto& c : cases) {
        // A null pointer plays the part of a missing key. Otherwise the pointer refers into the
        // table row, which outlives both calls.
        const PlistValue* value = c.value ? &*c.value : nullptr;
        EXPECT_EQ(plistStringValue(value), c.text) << "row " << row;
        EXPECT_EQ(plistBoolValue(value), c.flag) << "row " << row;
        ++row;
    }
}

TEST(ParseListApps, SkipsUnreadableHiddenAndDuplicateEntries)
{
    // Three entries are unreadable: the one whose key is empty and which names no identifier, a,
    // which isn't a dictionary, and b, whose identifier is present but empty. An absent identifier
    // is different, as noid shows by falling back to its key. Entries c, d and e are hidden by the
    // three spellings of a true flag.
    const auto result = parseListAppsOutput(R"({
        "" = { CFBundleName = "No identifier at all"; };
        a = "not a dictionary";
        b = { CFBundleIdentifier = ""; };
        c = { IsHidden = true; };
        d = { IsHidden = 1; };
        e = { IsHidden = TRUE; };
        k1 = { CFBundleIdentifier = same; CFBundleName = First; };
        k3 = { CFBundleIdentifier = same; CFBundleName = Third; };
        k2 = { CFBundleIdentifier = same; CFBundleName = Second; };
        noid = { CFBundleName = Keyed; };
        h = { CFBundleIdentifier = same; IsHidden = 1; };
        Z = { CFBundleIdentifier = "com.z"; };
    })");
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    // The order follows the identifiers, not the keys: k1 sorts before noid as a key, yet its app,
    // same, is listed after noid.
    EXPECT_EQ(identifiers(result->apps), QStringList({"com.z", "noid", "same"}));
    EXPECT_EQ(result->apps[2].displayName, QString("First")); // the smallest key wins
    EXPECT_EQ(result->unreadableEntryCount, 3);
    // One item is reported for each dropped entry, here k2 and k3. Entry h uses the same
    // identifier but is hidden, so it adds no third one.
    EXPECT_EQ(result->duplicateBundleIdentifiers, QStringList({"same", "same"}));
}

TEST(ParseListApps, FailsOnlyWithDecodingFailed)
{
    // An empty dictionary is a valid listing with no apps, equal to a default-constructed result,
    // and must not be reported as a failure.
    const auto empty = parseListAppsOutput("{}");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(*empty, ListAppsParseResult{});

    // These inputs are well-formed property lists whose top level is an array or a string, so they
    // reach the dictionary check and get its fixed message.
    const QByteArray notDictionaries[] = {"(a, b)", "\"just text\"", "<plist version=\"1.0\"><array/></plist>"};
    for (const QByteArray& bytes : notDictionaries) {
        const auto result = parseListAppsOutput(bytes);
        ASSERT_FALSE(result.has_value()) << bytes.constData();
        EXPECT_EQ(result.error().message(), "Failed to decode process output: listapps output was not a dictionary");
    }
    // This text breaks off inside a nested dictionary. It gives the same kind of error, but the
    // message has to differ from the one for a wrong top-level type.
    const auto broken = parseListAppsOutput("{ a = { b = c; ");
    ASSERT_FALSE(broken.has_value());
    EXPECT_TRUE(broken.error().is<ProcessRunnerError::DecodingFailed>());
    EXPECT_NE(broken.error().message(), "Failed to decode process output: listapps output was not a dictionary");
}

TEST(SimulatorAppModel, KindVersionTextAndIdentity)
{
    // The match is exact, so lower-case "system" is unknown, as are other words and a missing
    // value.
    EXPECT_EQ(simulatorAppKind(QString("User")), SimulatorAppKind::user);
    EXPECT_EQ(simulatorAppKind(QString("System")), SimulatorAppKind::system);
    EXPECT_EQ(simulatorAppKind(QString("system")), SimulatorAppKind::unknown);
    EXPECT_EQ(simulatorAppKind(QString("Internal")), SimulatorAppKind::unknown);
    EXPECT_EQ(simulatorAppKind(std::nullopt), SimulatorAppKind::unknown);

    // The build is shown only when it is non-empty and differs from the version, so 1.0 with build
    // 1.0 gives just "1.0". A build without a version keeps its brackets, as in "(42)". With
    // neither, the result is nullopt and not an empty string.
    const struct {
        std::optional<QString> version, build, expected;
    } versions[] = {
        {"2.1", "57", "2.1 (57)"},
        {"1.0", "1.0", "1.0"},
        {"1.0", std::nullopt, "1.0"},
        {"1.0", "", "1.0"},
        {"", "42", "(42)"},
        {std::nullopt, "42", "(42)"},
        {std::nullopt, "", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& v : versions) {
        SimulatorApp a = app("x");
        a.version = v.version;
        a.build = v.build;
        EXPECT_EQ(a.versionText(), v.expected)
            << v.version.value_or("-").toStdString() << "/" << v.build.value_or("-").toStdString();
    }

    // A flag that was never listed and one listed as false are different states, so both equality
    // and the hash have to tell them apart.
    SimulatorApp absent = app("com.x");
    SimulatorApp explicitFalse = absent;
    explicitFalse.isFirstParty = false;
    EXPECT_NE(absent, explicitFalse);
    EXPECT_NE(qHash(absent), qHash(explicitFalse));
    // A new build changes equality but not the id, so an app keeps its identity when it is
    // rebuilt.
    SimulatorApp rebuilt = absent;
    rebuilt.build = "2";
    EXPECT_EQ(rebuilt.id(), absent.id());
    EXPECT_NE(rebuilt, absent);
    EXPECT_EQ(qHash(absent), qHash(SimulatorApp(absent)));
}

TEST(VisibleApps, FiltersSystemAppsAndSortsDevelopersFirstThenByName)
{
    const auto order = [](const QList<SimulatorApp>& apps) {
        return identifiers(visibleApps(apps));
    };
    // With nothing but system apps the list shows them, sorted by name. One user app is enough to
    // remove them all, as the second check shows.
    const QList<SimulatorApp> systemOnly = {app("s.b", "Beta", false, true), app("s.a", "Alpha", false, true)};
    EXPECT_EQ(order(systemOnly), QStringList({"s.a", "s.b"}));
    EXPECT_EQ(order(systemOnly + QList{app("u.one", "One")}), QStringList({"u.one"}));

    // Zulu comes first because it is the one developer app. The others sort by name without regard
    // to case, so Grape follows banana. An empty or missing name is replaced by the identifier,
    // which puts com.k and com.m between banana and Grape.
    const QList<SimulatorApp> mixed = {
        app("a.lower", "apple"),    app("g.upper", "Grape"), app("b.lower", "banana"),
        app("z.dev", "Zulu", true), app("com.m", ""),        app("com.k"),
        app("twin.1", "Twin"),      app("twin.2", "twin"),
    };
    EXPECT_EQ(order(mixed),
              QStringList({"z.dev", "a.lower", "b.lower", "com.k", "com.m", "g.upper", "twin.1", "twin.2"}));
}

TEST(AppDiscoveryService, RefreshLoadsFailsAndClears)
{
    // The fake is declared before the service built on its closure, so it is destroyed after it.
    // The counters come before the first refresh so that they see every notification from it.
    test::FakeSimctl fake;
    SimulatorAppDiscoveryService service(fake.closure());
    test::SignalCounter appsChanged(&service, &SimulatorAppDiscoveryService::appsChanged);
    test::SignalCounter revisionChanged(&service, &SimulatorAppDiscoveryService::listingRevisionChanged);

    fake.answer(exitWith(0, realListing));
    test::await(service.refresh("UDID-1"));
    EXPECT_EQ(fake.lastArguments(), QStringList({"simctl", "listapps", "UDID-1"}));
    EXPECT_EQ(identifiers(service.apps()), QStringList({"com.apple.Preferences", "com.example.Notes"}));
    // The service keeps the system app in apps() and leaves it out of visibleApps(), because a
    // user app is present.
    EXPECT_EQ(identifiers(service.visibleApps()), QStringList({"com.example.Notes"}));
    EXPECT_EQ(service.loadedForUDID(), QString("UDID-1"));
    EXPECT_EQ(service.lastError(), std::nullopt);
    EXPECT_EQ(service.listingRevision(), 1);

    // The same content again: only the revision notifies.
    fake.answer(exitWith(0, realListing));
    test::await(service.refresh("UDID-1"));
    EXPECT_EQ(appsChanged.count(), 1);
    EXPECT_EQ(revisionChanged.count(), 2);

    // Each row is an answer and the exact error text it must leave. Status 148 comes with a
    // listing that would parse, which shows that the exit status decides before the output is
    // read. The lone byte \xC3 isn't valid UTF-8, so that message ends after the status.
    const struct {
        ProcessRunner::Result answer;
        QString error;
    } failures[] = {
        {exitWith(0, "(1, 2)"), "Failed to decode process output: listapps output was not a dictionary"},
        {exitWith(148, realListing, "Unable to lookup in current state: Shutdown"),
         "Process exited with status 148: Unable to lookup in current state: Shutdown"},
        {exitWith(1, {}, "\xC3"), "Process exited with status 1"},
        {std::unexpected(ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{"/usr/bin/xcrun"})),
         "Executable not found at /usr/bin/xcrun."},
    };
    int revision = service.listingRevision();
    for (const auto& f : failures) {
        // A good listing is loaded again before each failure, so there are apps and a loaded
        // device for the failure to clear. Both refreshes raise the revision, hence the step of 2;
        // the four rows add 8.
        fake.answer(exitWith(0, realListing));
        test::await(service.refresh("UDID-1"));
        fake.answer(f.answer);
        test::await(service.refresh("UDID-2"));
        EXPECT_EQ(service.lastError(), f.error);
        EXPECT_TRUE(service.apps().isEmpty());
        EXPECT_EQ(service.loadedForUDID(), std::nullopt);
        revision += 2;
        EXPECT_EQ(service.listingRevision(), revision);
    }

    service.clear();
    EXPECT_EQ(service.lastError(), std::nullopt);
    // The second call finds nothing left to clear but still raises the revision, so two calls add
    // 2.
    service.clear();
    EXPECT_EQ(service.listingRevision(), revision + 2);
}
