// Checking a chosen .app: the order of the checks, and the versions of bundles and runtimes.
#include "AppDataTestSupport.h"

#include "tools/app-data/ValidatedAppBundle.h"

#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QFile>

#include <limits>

#include <unistd.h>

using namespace quorvel;
using namespace quorvel::test;
using E = AppDataResetError;
using Reason = InvalidAppBundleReason;

namespace {

// One row of the validation table: what lies on disk, the runtime to check against, and the
// outcome. A row is meant to go wrong at one check, or at two when it pins which of them comes
// first.
struct ValidationCase {
    // Becomes the test's name through the lambda at the end of the instantiation, so it must be
    // unique in the table and made of letters, digits or underscores.
    const char* name;
    // Lays out what is chosen below the folder and answers its URL.
    std::function<QUrl(const QString& folder)> make;
    // Handed to validate() as it is. Without a value there is no version to hold a bundle's
    // minimum against, as the noRuntime row shows.
    std::optional<QString> runtime;
    std::optional<AppDataResetError> expected; // nothing: it validates
};

// The defaults match the identifier the test asks for, so bundleWith(f, {}) is the bundle that
// validates. Other rows change the name, the identifier or single plist entries from there, which
// ties their error to that one change.
QUrl bundleWith(const QString& folder, QList<std::pair<QString, QString>> extra, const QString& name = "Notes.app",
                const QString& identifier = notes)
{
    return QUrl::fromLocalFile(writeAppBundle(folder + "/" + name, identifier, std::move(extra)));
}

// Takes the bytes of Info.plist as given, for rows whose plist is damaged, has another root than a
// dictionary, or must hold exactly the keys named. Nothing is added, not even an identifier. The
// Notes.app folder comes into being with the file.
QUrl bundleWithInfo(const QString& folder, const QByteArray& info)
{
    writeFile(folder + "/Notes.app/Info.plist", info);
    return QUrl::fromLocalFile(folder + "/Notes.app");
}

// Expected errors that several rows share. They are compared whole with what validate() answers,
// so the reason inside InvalidAppBundle has to match as well.
const auto notAnAppFolder = E::InvalidAppBundle{Reason::NotAnAppFolder{}};
const auto noReadableInfoPlist = E::InvalidAppBundle{Reason::NoReadableInfoPlist{}};
const auto noBundleIdentifier = E::InvalidAppBundle{Reason::NoBundleIdentifier{}};
const auto notASimulatorBuild = E::InvalidAppBundle{Reason::NotASimulatorBuild{}};
// Reads as the components {17, 0}. The two-number form lets the rows below set a minimum just
// above it (17.0.1) and exactly at it (17.0).
const QString runtime170 = "com.apple.CoreSimulator.SimRuntime.iOS-17-0";

class ValidatedAppBundleValidation : public ::testing::TestWithParam<ValidationCase> { };

// Runs once per row. A refusal is compared as a whole error, including what it carries, such as
// the version text of RequiresNewerOS. A success must give back the chosen URL unchanged together
// with the identifier.
TEST_P(ValidatedAppBundleValidation, FirstFailingCheckDecides)
{
    // Has to outlive validate(), which looks at the files below it. Each row gets a folder of its
    // own, so names like Notes.app can be used again.
    TempDir dir;
    const QUrl url = GetParam().make(dir.path());
    const auto validated = ValidatedAppBundle::validate(url, notes, GetParam().runtime);
    if (GetParam().expected) {
        // Stops here when the bundle unexpectedly validates, since there is then no error to read
        // on the next line.
        ASSERT_FALSE(validated);
        EXPECT_EQ(validated.error(), *GetParam().expected) << validated.error().message().toStdString();
    } else {
        // The streamed text is evaluated only when the assertion fails, so error() is not called
        // on a result that holds a value.
        ASSERT_TRUE(validated) << validated.error().message().toStdString();
        EXPECT_EQ(validated->url, url);
        EXPECT_EQ(validated->bundleIdentifier, notes);
    }
}

// The rows follow the order of the checks: the item exists, it is a real .app folder, its
// Info.plist is a readable dictionary, the identifier is there and matches, the platform fits, the
// minimum version fits. A new check needs a row that also breaks its neighbour, as
// platformBeforeVersion does, or its place in the order is not pinned.
INSTANTIATE_TEST_SUITE_P(
    Checks, ValidatedAppBundleValidation,
    ::testing::Values(
        ValidationCase{"valid", [](const QString& f) { return bundleWith(f, {}); }, runtime17, std::nullopt},
        ValidationCase{"remoteURL", [](const QString&) { return QUrl("https://example.com/Notes.app"); }, runtime17,
                       notAnAppFolder},
        // Missing wins over the shape of the name.
        ValidationCase{"missing", [](const QString& f) { return QUrl::fromLocalFile(f + "/Gone.app"); }, runtime17,
                       E::InstallSourceMissing{}},
        ValidationCase{"missingBundleFolder", [](const QString& f) { return QUrl::fromLocalFile(f + "/Gone"); },
                       runtime17, E::InstallSourceMissing{}},
        ValidationCase{"regularFileNamedApp",
                       [](const QString& f) {
                           // The item exists and its name ends in .app, so neither the missing
                           // check nor the name can refuse it. Being a file instead of a folder is
                           // all that is left.
                           writeFile(f + "/Foo.app", "not a folder");
                           return QUrl::fromLocalFile(f + "/Foo.app");
                       },
                       runtime17, notAnAppFolder},
        ValidationCase{"folderNamedBundle", [](const QString& f) { return bundleWith(f, {}, "Foo.bundle"); }, runtime17,
                       notAnAppFolder},
        ValidationCase{"upperCaseExtension", [](const QString& f) { return bundleWith(f, {}, "Foo.APP"); }, runtime17,
                       std::nullopt},
        // The chosen item itself, never what a link there points to.
        ValidationCase{"linkToBundle",
                       [](const QString& f) {
                           // Real.app would validate if it were chosen itself. The refusal can
                           // therefore come only from Link.app being a link.
                           bundleWith(f, {}, "Real.app");
                           QFile::link(f + "/Real.app", f + "/Link.app");
                           return QUrl::fromLocalFile(f + "/Link.app");
                       },
                       runtime17, notAnAppFolder},
        ValidationCase{"noInfoPlist",
                       [](const QString& f) {
                           // Another file brings the bundle folder into being, so the row gets
                           // past the missing check and finds just the plist absent.
                           writeFile(f + "/Notes.app/Notes", "x");
                           return QUrl::fromLocalFile(f + "/Notes.app");
                       },
                       runtime17, noReadableInfoPlist},
        ValidationCase{"infoPlistIsALink",
                       [](const QString& f) {
                           // The file linked to holds the matching identifier, so a reader that
                           // followed the link would let this bundle validate.
                           writeFile(f + "/elsewhere.plist", infoPlist({{"CFBundleIdentifier", notes}}));
                           // QFile::link does not create the folder the link goes into. Without
                           // Notes.app the row would end at the missing check and never reach the
                           // plist.
                           QDir().mkpath(f + "/Notes.app");
                           QFile::link(f + "/elsewhere.plist", f + "/Notes.app/Info.plist");
                           return QUrl::fromLocalFile(f + "/Notes.app");
                       },
                       runtime17, noReadableInfoPlist},
        ValidationCase{"infoPlistArray",
                       [](const QString& f) {
                           // Well-formed XML whose root is an array. It parses, yet has no keys to
                           // look up, and is answered like a plist that cannot be read.
                           return bundleWithInfo(f,
                                                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                                 "<string>x</string></array></plist>");
                       },
                       runtime17, noReadableInfoPlist},
        ValidationCase{"infoPlistGarbage", [](const QString& f) { return bundleWithInfo(f, "\x01\x02{{ nope"); },
                       runtime17, noReadableInfoPlist},
        ValidationCase{"identifierEmpty",
                       [](const QString& f) {
                           // An empty identifier counts as none. It is not reported as a mismatch
                           // between the wanted identifier and "".
                           return bundleWithInfo(f, infoPlist({{"CFBundleIdentifier", ""}}));
                       },
                       runtime17, noBundleIdentifier},
        ValidationCase{"identifierNumber",
                       [](const QString& f) {
                           // An integer where a string belongs is not turned into the text "7",
                           // which would have given a mismatch instead.
                           return bundleWithInfo(f, infoPlist({{"CFBundleIdentifier", "<integer>7</integer>"}}));
                       },
                       runtime17, noBundleIdentifier},
        ValidationCase{"identifierOtherCase",
                       [](const QString& f) { return bundleWith(f, {}, "Notes.app", "COM.example.notes"); }, runtime17,
                       E::BundleIdentifierMismatch{notes, "COM.example.notes"}},
        // A mismatch is found before the platform or version is looked at.
        ValidationCase{"mismatchBeforePlatform",
                       [](const QString& f) {
                           // Wrong in two ways, a foreign identifier and a device platform, so the
                           // error shows which check ran first.
                           return bundleWith(
                               f, {{"CFBundleSupportedPlatforms", "<array><string>iPhoneOS</string></array>"}},
                               "Notes.app", "com.example.Shop");
                       },
                       runtime17, E::BundleIdentifierMismatch{notes, "com.example.Shop"}},
        ValidationCase{
            "deviceBuild",
            [](const QString& f) {
                // The identifier matches and only the device platform is listed, which leaves the
                // platform as the one reason to refuse.
                return bundleWith(f, {{"CFBundleSupportedPlatforms", "<array><string>iPhoneOS</string></array>"}});
            },
            runtime17, notASimulatorBuild},
        ValidationCase{"simulatorBuild",
                       [](const QString& f) {
                           // The counterpart of deviceBuild: the same key in the same shape, with
                           // the simulator's platform in it.
                           return bundleWith(
                               f, {{"CFBundleSupportedPlatforms", "<array><string>iPhoneSimulator</string></array>"}});
                       },
                       runtime17, std::nullopt},
        ValidationCase{"platformsNotAllStrings",
                       [](const QString& f) {
                           // One entry that is not a string sets the whole list aside. Were just
                           // the integer skipped, iPhoneOS would remain alone and the bundle would
                           // be refused as in deviceBuild.
                           return bundleWith(f,
                                             {{"CFBundleSupportedPlatforms",
                                               "<array><string>iPhoneOS</string><integer>1</integer></array>"}});
                       },
                       runtime17, std::nullopt},
        // The platform is checked before the version.
        ValidationCase{"platformBeforeVersion",
                       [](const QString& f) {
                           // The device platform and the minimum of 99.0 are both there to be
                           // refused. Getting the platform's error shows the version was not
                           // reached.
                           writeFile(
                               f + "/Notes.app/Info.plist",
                               infoPlist({{"CFBundleIdentifier", notes},
                                          {"CFBundleSupportedPlatforms", "<array><string>iPhoneOS</string></array>"},
                                          {"MinimumOSVersion", "99.0"}}));
                           return QUrl::fromLocalFile(f + "/Notes.app");
                       },
                       runtime17, notASimulatorBuild},
        ValidationCase{
            "newerMinimum",
            [](const QString& f) {
                // {17, 0, 1} against {17, 0}: the missing third component counts as 0, and 1 is
                // above it, so the app needs a newer system. The error carries the text as the
                // plist has it.
                return bundleWithInfo(f, infoPlist({{"CFBundleIdentifier", notes}, {"MinimumOSVersion", "17.0.1"}}));
            },
            runtime170, E::InvalidAppBundle{Reason::RequiresNewerOS{"17.0.1"}}},
        ValidationCase{
            "equalMinimum",
            [](const QString& f) {
                // {17, 0} against {17, 0} is not newer. A runtime exactly at the minimum is
                // enough.
                return bundleWithInfo(f, infoPlist({{"CFBundleIdentifier", notes}, {"MinimumOSVersion", "17.0"}}));
            },
            runtime170, std::nullopt},
        ValidationCase{
            "minimumAboveOlderRuntime",
            [](const QString& f) {
                // {17} against {16, 4} is decided by the first component. The error says "17" as
                // written, not filled up to "17.0".
                return bundleWithInfo(f, infoPlist({{"CFBundleIdentifier", notes}, {"MinimumOSVersion", "17"}}));
            },
            QString("com.apple.CoreSimulator.SimRuntime.iOS-16-4"), E::InvalidAppBundle{Reason::RequiresNewerOS{"17"}}},
        ValidationCase{
            "unreadableMinimum",
            [](const QString& f) {
                // "abc" yields no components, and a minimum that cannot be read does not hold the
                // bundle back.
                return bundleWithInfo(f, infoPlist({{"CFBundleIdentifier", notes}, {"MinimumOSVersion", "abc"}}));
            },
            runtime170, std::nullopt},
        ValidationCase{"minimumNotAString",
                       [](const QString& f) {
                           // As text, 99.0 would be far above the runtime. A number in place of a
                           // string is passed over, so the bundle validates.
                           return bundleWithInfo(
                               f,
                               infoPlist({{"CFBundleIdentifier", notes}, {"MinimumOSVersion", "<real>99.0</real>"}}));
                       },
                       runtime170, std::nullopt},
        ValidationCase{
            "noRuntime",
            [](const QString& f) {
                // Even a minimum of 99 passes here, because there is no runtime version to compare
                // it with.
                return bundleWithInfo(f, infoPlist({{"CFBundleIdentifier", notes}, {"MinimumOSVersion", "99"}}));
            },
            std::nullopt, std::nullopt},
        ValidationCase{
            "watchRuntime",
            [](const QString& f) {
                // A watchOS identifier gives no iOS version and so behaves like no runtime. Had
                // its 10.2 been used, the minimum of 99 would have been refused.
                return bundleWithInfo(f, infoPlist({{"CFBundleIdentifier", notes}, {"MinimumOSVersion", "99"}}));
            },
            QString("com.apple.CoreSimulator.SimRuntime.watchOS-10-2"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The rows above use XML text; here the same check has to cope with the binary form. It also pins
// that validating leaves nothing behind in the chosen bundle.
TEST(ValidatedAppBundleValidation, ReadsABinaryInfoPlistAndChangesNothing)
{
    TempDir dir;
    PlistDictionary info;
    // The identifier is the only key, which shows that a bundle naming neither platforms nor a
    // minimum version still validates.
    info.insert("CFBundleIdentifier", PlistValue(notes));
    const auto bytes = writeBinaryPropertyList(PlistValue(info));
    // The bytes are dereferenced on the next line, so a failed write of the property list must end
    // the test here.
    ASSERT_TRUE(bytes);
    writeFile(dir.filePath("Notes.app/Info.plist"), *bytes);
    const QUrl url = QUrl::fromLocalFile(dir.filePath("Notes.app"));
    EXPECT_TRUE(ValidatedAppBundle::validate(url, notes, runtime17));
    // Lists files and folders alike, so an extra item of either sort beside Info.plist would show.
    EXPECT_EQ(QDir(dir.filePath("Notes.app")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Info.plist"});
}

// One text and the numbers read from it. No value means the text is no version at all, which
// differs from an empty list of numbers.
struct VersionCase {
    const char* name;
    QString text;
    std::optional<QList<std::int64_t>> components;
};

class ValidatedAppBundleVersion : public ::testing::TestWithParam<VersionCase> { };

// A text is read as a whole or not at all: one piece that is no number leaves no components,
// rather than those before it.
TEST_P(ValidatedAppBundleVersion, ReadsComponents)
{
    EXPECT_EQ(ValidatedAppBundle::versionComponents(GetParam().text), GetParam().components);
}

// The text is split at the dots, empty pieces are dropped, and the rest must each be a signed
// 64-bit number. So "17..2" gives {17, 2}, while ".." has no piece left and gives nothing. Blanks
// are not trimmed, a lone sign is no number, and digits outside ASCII are refused. The lowest
// 64-bit value is still read; one above the highest is not.
INSTANTIATE_TEST_SUITE_P(Texts, ValidatedAppBundleVersion,
                         ::testing::Values(VersionCase{"three", "17.0.1", QList<std::int64_t>{17, 0, 1}},
                                           VersionCase{"emptyPiecesDropped", "17..2", QList<std::int64_t>{17, 2}},
                                           VersionCase{"signs", "+17.-1", QList<std::int64_t>{17, -1}},
                                           VersionCase{"lowest", "-9223372036854775808",
                                                       QList<std::int64_t>{std::numeric_limits<std::int64_t>::min()}},
                                           VersionCase{"beyondRange", "9223372036854775808", std::nullopt},
                                           VersionCase{"empty", "", std::nullopt},
                                           VersionCase{"dotsOnly", "..", std::nullopt},
                                           VersionCase{"letters", "17.0b", std::nullopt},
                                           VersionCase{"blank", "17. 1", std::nullopt},
                                           VersionCase{"signOnly", "17.+", std::nullopt},
                                           VersionCase{"otherDigits", QString::fromUtf8("1\u0663"), std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// The identifier is optional because a runtime may be unknown; the absent row expects no
// components for it.
struct RuntimeCase {
    const char* name;
    std::optional<QString> identifier;
    std::optional<QList<std::int64_t>> components;
};

class ValidatedAppBundleRuntime : public ::testing::TestWithParam<RuntimeCase> { };

TEST_P(ValidatedAppBundleRuntime, ReadsTheIOSVersion)
{
    EXPECT_EQ(ValidatedAppBundle::runtimeVersionComponents(GetParam().identifier), GetParam().components);
}

// The numbers must follow "iOS-" and close the identifier, one to three of them; a fourth refuses
// the whole. What stands before "iOS-" may be missing, as in overflowDropped. There
// 99999999999999999999 does not fit 64 bits and is left out, giving {3}, whereas versionComponents
// answers nothing for a piece beyond the range.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, ValidatedAppBundleRuntime,
    ::testing::Values(
        RuntimeCase{"twoNumbers", QString("com.apple.CoreSimulator.SimRuntime.iOS-17-2"), QList<std::int64_t>{17, 2}},
        RuntimeCase{"oneNumber", QString("com.apple.CoreSimulator.SimRuntime.iOS-18"), QList<std::int64_t>{18}},
        RuntimeCase{"threeNumbers", QString("com.apple.CoreSimulator.SimRuntime.iOS-17-0-1"),
                    QList<std::int64_t>{17, 0, 1}},
        RuntimeCase{"fourNumbers", QString("com.apple.CoreSimulator.SimRuntime.iOS-17-0-1-2"), std::nullopt},
        RuntimeCase{"watchOS", QString("com.apple.CoreSimulator.SimRuntime.watchOS-10-2"), std::nullopt},
        RuntimeCase{"tvOS", QString("com.apple.CoreSimulator.SimRuntime.tvOS-17-2"), std::nullopt},
        RuntimeCase{"visionOS", QString("com.apple.CoreSimulator.SimRuntime.xrOS-1-0"), std::nullopt},
        RuntimeCase{"notAtTheEnd", QString("iOS-17-2.extra"), std::nullopt},
        RuntimeCase{"overflowDropped", QString("iOS-99999999999999999999-3"), QList<std::int64_t>{3}},
        RuntimeCase{"absent", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A pair to compare in the order isVersionNewer takes it: is `version` newer than `than`? Equal
// versions are not newer.
struct ComparisonCase {
    const char* name;
    QList<std::int64_t> version;
    QList<std::int64_t> than;
    bool newer;
};

class ValidatedAppBundleComparison : public ::testing::TestWithParam<ComparisonCase> { };

TEST_P(ValidatedAppBundleComparison, MissingComponentsCountAsZero)
{
    EXPECT_EQ(ValidatedAppBundle::isVersionNewer(GetParam().version, GetParam().than), GetParam().newer);
}

// The first differing component decides, with the shorter list filled up by zeros. {17, 0} equals
// {17}; {17, 0, 1} against {17, 0, 0} is newer by its last component; {18} beats {17, 9, 9} at the
// first. Two empty lists are equal, and {1} is newer than an empty one because 1 is above 0.
INSTANTIATE_TEST_SUITE_P(Pairs, ValidatedAppBundleComparison,
                         ::testing::Values(ComparisonCase{"trailingZero", {17, 0}, {17}, false},
                                           ComparisonCase{"patchAbove", {17, 0, 1}, {17}, true},
                                           ComparisonCase{"minorBelow", {16, 4}, {17, 2}, false},
                                           ComparisonCase{"majorAbove", {18}, {17, 9, 9}, true},
                                           ComparisonCase{"equal", {17, 2}, {17, 2}, false},
                                           ComparisonCase{"bothEmpty", {}, {}, false},
                                           ComparisonCase{"againstEmpty", {1}, {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
