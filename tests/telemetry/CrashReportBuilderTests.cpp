// Crash reports' builder: golden diagnostic documents against their bodies, then the rules one
// by one (redaction, names, versions, time, frames, signature, the validated body, the catalog).

#include "telemetry/CrashDiagnosticDocument.h"
#include "telemetry/CrashReportBuilder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

// Checks how a crash input becomes a report body. The golden tests read a diagnostic document from
// each fixture file, build a payload, validate it into a body and compare the text; the other
// tests mostly start from one valid input, change a single member and look at the result. They
// share a builder with a fixed image catalog and fallback system version, so results do not depend
// on the machine. The signature ties the parts together: it is a hash over the exception, the
// signal and selected frames, and a body whose signature does not match is refused.
const QString fixtureFolder = QStringLiteral(QUORVEL_TELEMETRY_FIXTURES "/crash-builder");

// The fallback version 12.7.0 differs from the 12.0 in input() on purpose of comparison: a minor
// version of 7 in a payload shows that the fallback was used.
CrashReportBuilder testBuilder()
{
    return CrashReportBuilder{
        .bundleIdentifier = QStringLiteral("me.brandelmoxtrine.Quorvel"),
        .catalog = {.appImages = {QStringLiteral("Quorvel")},
                    .systemImages = {QStringLiteral("libc.so.6"), QStringLiteral("libQt6Core.so.6"),
                                     QStringLiteral("libsystem_kernel.dylib")}},
        .fallbackOS = {.major = 12, .minor = 7, .patch = 0},
    };
}

// Builds a call stack in the order given, outermost JSON frame first, each later frame nested in
// the subFrames of the one before. rawFrames reads it back in the same order. The list should not
// be empty, or the root frame would be null.
QByteArray tree(const QList<std::pair<QString, qint64>>& frames)
{
    nlohmann::json root;
    // Goes backwards because the deepest frame must exist before another can contain it. For
    // libc.so.6+10 and Quorvel+4096, the Quorvel frame is made first and then placed inside the
    // libc frame.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        nlohmann::json frame{{"binaryName", it->first.toStdString()}, {"offsetIntoBinaryTextSegment", it->second}};
        // The root is still null on the first pass, so the deepest frame gets no subFrames key.
        if (!root.is_null())
            frame["subFrames"] = nlohmann::json::array({root});
        root = frame;
    }
    // The depth of the braces matters: nlohmann::json reads a list of pairs that start with a
    // string as an object, and other lists as arrays. Here callStacks is an array holding one
    // object; with one pair of braces fewer it would become the object itself.
    const nlohmann::json document{{"callStacks", {{{"callStackRootFrames", {root}}}}}};
    return QByteArray::fromStdString(document.dump());
}

// A valid crash that the builder accepts. Tests take a fresh copy and change what they are about,
// so a refusal or a different value comes from that change.
CrashDiagnosticInput input()
{
    return CrashDiagnosticInput{
        .date = QDateTime::fromSecsSinceEpoch(1765584000, Qt::UTC),
        .bundleIdentifier = QStringLiteral("me.brandelmoxtrine.Quorvel"),
        .appVersion = QStringLiteral("1.4.2"),
        .appBuild = QStringLiteral("118"),
        .osVersion = QStringLiteral("12.0.0 (Debian GNU/Linux 12 (bookworm))"),
        .platformArchitecture = QStringLiteral("x86_64"),
        .exceptionType = 1,
        .signal = 11,
        .terminationReason = std::nullopt,
        .exceptionName = std::nullopt,
        .callStackTree = tree({{QStringLiteral("libc.so.6"), 10}, {QStringLiteral("Quorvel"), 4096}}),
    };
}

// Wraps the name in a type of its own, so that PrintTo below can be found for it.
struct Fixture {
    QString name;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fixture.
// It makes a failing case show the fixture's name instead of raw bytes.
void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.name.toStdString();
}

// Lists the fixture files sorted by name, so the cases run in a stable order. A new .json file in
// the folder becomes a case without a change here.
std::vector<Fixture> fixtures()
{
    std::vector<Fixture> all;
    // chopped(5) takes off ".json"; the test puts it back when it opens the file.
    for (const QString& file : QDir(fixtureFolder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        all.push_back({file.chopped(5)});
    return all;
}

class CrashReportBuilderGoldenTest : public testing::TestWithParam<Fixture> { };

// Each fixture holds a diagnostic document and the exact body it gives ("body": null when the
// builder refuses it). QUORVEL_UPDATE_GOLDEN=1 rewrites the bodies, to be reviewed by hand.
TEST_P(CrashReportBuilderGoldenTest, documentGivesItsBody)
{
    QFile file(fixtureFolder + QLatin1Char('/') + GetParam().name + QStringLiteral(".json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    nlohmann::json fixture = nlohmann::json::parse(file.readAll().toStdString());
    file.close();

    // The reader takes bytes, so the document part is written out as text again first.
    const auto inputs = CrashDiagnosticDocument::read(QByteArray::fromStdString(fixture["document"].dump()));
    ASSERT_TRUE(inputs);
    ASSERT_EQ(inputs->size(), 1);
    const std::optional<CrashReportPayload> payload = testBuilder().build(inputs->front());
    // Without a payload there is no body, and the fixture's body must then be null.
    const std::optional<QByteArray> body = payload ? payload->validatedBody(4096) : std::nullopt;
    if (payload) {
        ASSERT_TRUE(body) << "a built payload always passes validation";
    }

    // Only the presence of the variable counts: setting it to 0 rewrites the files as well.
    if (qEnvironmentVariableIsSet("QUORVEL_UPDATE_GOLDEN")) {
        fixture["body"] = body ? nlohmann::json::parse(body->toStdString()) : nlohmann::json();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(fixture.dump(2) + "\n"));
        // A run that rewrites the bodies compares nothing, so it passes whatever the builder
        // produced.
        return;
    }
    // Has to come before the first use of fixture["body"]: on a json object that is not const,
    // operator[] inserts a missing key as null, and a forgotten body would look like an expected
    // refusal.
    ASSERT_TRUE(fixture.contains("body"));
    if (fixture["body"].is_null()) {
        EXPECT_FALSE(payload);
        return;
    }
    ASSERT_TRUE(body);
    // Compares text, not parsed values. The fixture is indented on disk, but dump() without
    // arguments gives the compact form, with keys in sorted order.
    EXPECT_EQ(body->toStdString(), fixture["body"].dump());
    // The body reads back as the same payload.
    EXPECT_EQ(CrashReportPayload::fromJSON(nlohmann::json::parse(body->toStdString())), payload);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CrashReportBuilderGoldenTest, testing::ValuesIn(fixtures()),
                         [](const testing::TestParamInfo<Fixture>& info) {
                             QString name = info.param.name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names. Two fixtures that differ only in - and _ would get the same
                             // name.
                             return name.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

TEST(CrashReportBuilderTest, eachRedactionRuleReplacesItsMatches)
{
    // Some rows show what is rewritten besides the secret: a colon after a key becomes =, and
    // Bearer becomes lower case. An option takes its value with it, so "--user ann" is one
    // replacement, while the final x stays. A lone /word is kept although /tmp is not. Long runs
    // count as tokens: 19 letters stay, but the 26 of NSInvalidArgumentException are replaced.
    const std::pair<const char*, const char*> rows[]{
        {"see https://example.org/a?b=c now", "see <redacted-url> now"},
        {"mail ann.lee+x@example.co.uk", "mail <redacted-email>"},
        {"Token: abc123 and API-KEY=zz", "Token=<redacted> and API-KEY=<redacted>"},
        {"Bearer abc.def", "bearer <redacted>"},
        {"run -v --user ann --level=3 x", "run <redacted> <redacted> <redacted> x"},
        {"at /Users/ann/Desktop/file", "at <redacted-path>"},
        {"at /System/Volumes/Data/Users/ann", "at <redacted-path>"},
        {"at ~/notes.txt", "at <redacted-path>"},
        {"at /private/var/folders/xy/T/a", "at <redacted-path>"},
        {"at /tmp", "at <redacted-path>"},
        {"at /Volumes/Backup/x", "at <redacted-path>"},
        {"at /home/ann/projects/x", "at <redacted-path>"},
        {"single /word stays", "single /word stays"},
        {"id 123E4567-e89b-12d3-a456-426614174000 seen", "id <redacted-token> seen"},
        {"blob QUJDREVGR0hJSktMTU5PUFFSU1Q=", "blob <redacted-token>"},
        {"short ABCDEFGHIJKLMNOPQRS", "short ABCDEFGHIJKLMNOPQRS"},
        {"NSRangeException", "NSRangeException"},
        {"NSInvalidArgumentException", "<redacted-token>"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(CrashReportBuilder::redacted(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(CrashReportBuilderTest, exceptionNamesSurviveOnlyAsShortExceptionNames)
{
    // Surrounding white space is trimmed before the check. NSInvalidArgumentException has the
    // right form but is too long, so it becomes <other>. An empty name is also <other>, while an
    // absent one stays absent.
    const std::pair<std::optional<QString>, std::optional<QString>> rows[]{
        {QStringLiteral("NSRangeException"), QStringLiteral("NSRangeException")},
        {QStringLiteral("  NSRangeException\n"), QStringLiteral("NSRangeException")},
        {QStringLiteral("NSInvalidArgumentException"), QStringLiteral("<other>")},
        {QStringLiteral("MyError"), QStringLiteral("<other>")},
        {QStringLiteral("Bad Exception"), QStringLiteral("<other>")},
        {QStringLiteral(""), QStringLiteral("<other>")},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [name, expected] : rows) {
        CrashDiagnosticInput crash = input();
        crash.exceptionName = name;
        const auto payload = testBuilder().build(crash);
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->exceptionName, expected) << name.value_or(QStringLiteral("(none)")).toStdString();
        const QByteArray body = payload->validatedBody(4096).value_or(QByteArray());
        // Without a name the key is left out of the body; it is not written as null.
        EXPECT_EQ(body.contains("\"exception_name\""), expected.has_value());
    }
}

TEST(CrashReportBuilderTest, namesOfNumbersTerminationsSystemsAndArchitectures)
{
    // Numbers outside the table, such as 0 and 14, give EXC_OTHER; only an absent number gives
    // EXC_NONE. The signal names below make the same distinction.
    EXPECT_EQ(CrashReportBuilder::exceptionTypeName(1), "EXC_BAD_ACCESS");
    EXPECT_EQ(CrashReportBuilder::exceptionTypeName(13), "EXC_CORPSE_NOTIFY");
    EXPECT_EQ(CrashReportBuilder::exceptionTypeName(14), "EXC_OTHER");
    EXPECT_EQ(CrashReportBuilder::exceptionTypeName(0), "EXC_OTHER");
    EXPECT_EQ(CrashReportBuilder::exceptionTypeName(std::nullopt), "EXC_NONE");
    EXPECT_EQ(CrashReportBuilder::signalName(16), "SIGOTHER");
    EXPECT_EQ(CrashReportBuilder::signalName(24), "SIGXCPU");
    EXPECT_EQ(CrashReportBuilder::signalName(25), "SIGXFSZ");
    EXPECT_EQ(CrashReportBuilder::signalName(26), "SIGOTHER");
    // The table follows the translated numbering, not that of Linux, where 7 is SIGBUS.
    EXPECT_EQ(CrashReportBuilder::signalName(7), "SIGEMT");
    EXPECT_EQ(CrashReportBuilder::signalName(std::nullopt), "SIGNONE");
    // Case is ignored and the variants arm64e and x86_64h fold into their base names, but aarch64
    // is not treated as another name for arm64.
    EXPECT_EQ(CrashReportBuilder::architecture(QStringLiteral("ARM64E")), "arm64");
    EXPECT_EQ(CrashReportBuilder::architecture(QStringLiteral("x86_64h")), "x86_64");
    EXPECT_EQ(CrashReportBuilder::architecture(QStringLiteral("aarch64")), "other");
    EXPECT_EQ(CrashReportBuilder::architecture(std::nullopt), "other");

    struct Row {
        std::optional<QString> reason;
        const char* termination;
    };
    // The text must start with "Namespace", without a leading space, and the name after it must be
    // in upper case. The fourth row has a name of 38 characters. Text that does not match gives
    // OTHER, and only an absent reason gives NONE.
    const Row terminations[]{
        {QStringLiteral("Namespace SIGNAL, Code 11"), "SIGNAL"},
        {QStringLiteral("Namespace signal, Code 11"), "OTHER"},
        {QStringLiteral(" Namespace SIGNAL, Code 11"), "OTHER"},
        {QStringLiteral("Namespace CODESIGNING_ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "OTHER"},
        {std::nullopt, "NONE"},
    };
    for (const Row& row : terminations) {
        CrashDiagnosticInput crash = input();
        crash.terminationReason = row.reason;
        EXPECT_EQ(testBuilder().build(crash)->termination, row.termination);
    }

    // The first number pair in the text wins, so the second 12 in the Debian text plays no part.
    // At most three digits are taken before the dot, which turns 1234.5 into 234 and 5. Text
    // without digits, or no text, gives the builder's fallback 12.7.
    const std::tuple<std::optional<QString>, int, int> systems[]{
        {QStringLiteral("macOS 14.4.1 (23E224)"), 14, 4},
        {QStringLiteral("12.0.0 (Debian GNU/Linux 12 (bookworm))"), 12, 0},
        {QStringLiteral("no digits here"), 12, 7},
        {QStringLiteral("version 1234.5"), 234, 5},
        {std::nullopt, 12, 7},
    };
    for (const auto& [text, major, minor] : systems) {
        CrashDiagnosticInput crash = input();
        crash.osVersion = text;
        const auto payload = testBuilder().build(crash);
        EXPECT_EQ(payload->osMajor, major);
        EXPECT_EQ(payload->osMinor, minor);
    }
}

TEST(CrashReportBuilderTest, versionsBuildsAndTheHourCut)
{
    // A version may have up to three numeric parts and a build up to two. Empty parts, letters and
    // a build of seven digits are refused, and the whole report with them.
    const std::tuple<const char*, const char*, bool> versions[]{
        {"1.4.2", "118", true},  {"1.4.2.1", "118", false}, {"1..2", "118", false}, {"1.2b", "118", false},
        {"", "118", false},      {"1.4.2", "1.2.3", false}, {"1.4.2", "1234567", false}, {"1", "1.2", true},
    };
    for (const auto& [version, build, accepted] : versions) {
        CrashDiagnosticInput crash = input();
        crash.appVersion = QString::fromLatin1(version);
        crash.appBuild = QString::fromLatin1(build);
        EXPECT_EQ(testBuilder().build(crash).has_value(), accepted) << version << " " << build;
    }
    // A missing version has no substitute and refuses the report, and so does a missing bundle
    // identifier below.
    CrashDiagnosticInput noVersion = input();
    noVersion.appVersion.reset();
    EXPECT_FALSE(testBuilder().build(noVersion));
    CrashDiagnosticInput otherBundle = input();
    otherBundle.bundleIdentifier.reset();
    EXPECT_FALSE(testBuilder().build(otherBundle));

    // 14 November 2023: 22:59:59 UTC is refused, 23:00:00 and 23:59:59.9 give the same hour.
    const std::pair<qint64, std::optional<qint64>> times[]{
        {1700002799000, std::nullopt},
        {1700002800000, 1700002800},
        {1700006399900, 1700002800},
        {1700006400000, 1700006400},
    };
    for (const auto& [ms, hour] : times) {
        CrashDiagnosticInput crash = input();
        crash.date = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        const auto payload = testBuilder().build(crash);
        EXPECT_EQ(payload ? std::optional<qint64>(payload->occurredAt) : std::nullopt, hour) << ms;
    }
}

TEST(CrashReportBuilderTest, framesFollowTheAttributedThreadAndTheCatalog)
{
    // The second stack is marked as the attributed thread, so the first is passed over. On each
    // level only the first frame is followed, which is why the sibling named "never" does not
    // appear. The offset 3.0 is accepted as 3.
    const QByteArray attributed = R"({"callStacks":[{"callStackRootFrames":[{"binaryName":"Quorvel","offsetIntoBinaryTextSegment":1}]},
        {"threadAttributed":true,"callStackRootFrames":[{"binaryName":"libc.so.6","offsetIntoBinaryTextSegment":2,
        "subFrames":[{"binaryName":"Quorvel","offsetIntoBinaryTextSegment":3.0},{"binaryName":"never","offsetIntoBinaryTextSegment":9}]}]}]})";
    EXPECT_EQ(CrashReportBuilder::rawFrames(attributed),
              (std::vector<CrashReportBuilder::RawFrame>{{QStringLiteral("libc.so.6"), 2}, {QStringLiteral("Quorvel"), 3}}));
    // With no thread marked, the first stack is used even though its frame is poor: the numeric
    // name is read as absent and the text offset as -1. The better frame in the second stack is
    // not looked for.
    const QByteArray unmarked = R"({"callStacks":[{"callStackRootFrames":[{"binaryName":7,"offsetIntoBinaryTextSegment":"x"}]},
        {"callStackRootFrames":[{"binaryName":"libc.so.6"}]}]})";
    EXPECT_EQ(CrashReportBuilder::rawFrames(unmarked), (std::vector<CrashReportBuilder::RawFrame>{{std::nullopt, -1}}));
    // Input that cannot be used gives an empty list, whether the JSON itself is broken or only a
    // level is missing.
    for (const char* broken : {"", "[]", "{}", R"({"callStacks":[]})", R"({"callStacks":[1]})",
                               R"({"callStacks":[{"callStackRootFrames":[]}]})", R"({"callStacks":[{}]})"})
        EXPECT_TRUE(CrashReportBuilder::rawFrames(broken).empty()) << broken;
}

TEST(CrashReportBuilderTest, signatureHashesTheCanonicalLines)
{
    using Frame = CrashReportPayload::Frame;
    const std::vector<Frame> frames{{QStringLiteral("libc.so.6"), 10, false}, {QStringLiteral("Quorvel"), 4096, true}};
    // The hashed text has a version tag, the exception type, the signal and the exception name, or
    // - when there is none, and then one image+offset line per chosen frame. The libc frame is
    // absent because there is an app frame. The last line has no newline after it.
    const QByteArray canonical = "quorvel-crash-signature-v1\nEXC_BAD_ACCESS\nSIGSEGV\n-\nQuorvel+4096";
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(CrashReportBuilder::signature(QStringLiteral("EXC_BAD_ACCESS"), QStringLiteral("SIGSEGV"), std::nullopt, frames),
              expected);
    // Ties the builder to the same rule: exception type 1 and signal 11 from input() are turned
    // into names before they are hashed.
    EXPECT_EQ(testBuilder().build(input())->signature, expected);

    // No app frame: the first five of any kind; seven app frames: the first five of them.
    std::vector<Frame> system;
    std::vector<Frame> mixed;
    // The mixed list alternates libc at 100 to 106 with Quorvel at 0 to 6, so the app frames have
    // to be picked out from between system frames.
    for (int i = 0; i < 7; ++i) {
        system.push_back({QStringLiteral("libc.so.6"), i, false});
        mixed.push_back({QStringLiteral("libc.so.6"), 100 + i, false});
        mixed.push_back({QStringLiteral("Quorvel"), i, true});
    }
    // Offsets 5 and 6 are missing because only five frames are hashed.
    const QByteArray systemLines =
        "quorvel-crash-signature-v1\nEXC_NONE\nSIGNONE\nX\nlibc.so.6+0\nlibc.so.6+1\nlibc.so.6+2\nlibc.so.6+3\nlibc.so.6+4";
    EXPECT_EQ(CrashReportBuilder::signature(QStringLiteral("EXC_NONE"), QStringLiteral("SIGNONE"), QStringLiteral("X"), system),
              QString::fromLatin1(QCryptographicHash::hash(systemLines, QCryptographicHash::Sha256).toHex()));
    std::vector<Frame> firstFiveApp;
    for (int i = 0; i < 5; ++i)
        firstFiveApp.push_back({QStringLiteral("Quorvel"), i, true});
    // Equal hashes show that the libc frames and the app frames at offsets 5 and 6 have no
    // influence.
    EXPECT_EQ(CrashReportBuilder::signature(QStringLiteral("E"), QStringLiteral("S"), std::nullopt, mixed),
              CrashReportBuilder::signature(QStringLiteral("E"), QStringLiteral("S"), std::nullopt, firstFiveApp));

    // Version, build, system, time and architecture leave the signature alone.
    CrashDiagnosticInput other = input();
    other.appVersion = QStringLiteral("2.0");
    other.appBuild = QStringLiteral("9");
    other.osVersion = QStringLiteral("13.1");
    other.platformArchitecture = QStringLiteral("arm64");
    other.date = other.date.addDays(30);
    // The same crash therefore keeps one signature across releases and machines.
    EXPECT_EQ(testBuilder().build(other)->signature, expected);
}

TEST(CrashReportBuilderTest, validatedBodyRefusesBrokenPayloadsAndKeepsTheLimit)
{
    const CrashReportPayload good = *testBuilder().build(input());
    const QByteArray body = *good.validatedBody(4096);
    // The keys come out in alphabetical order, so the start of the body is predictable.
    EXPECT_TRUE(body.startsWith(R"({"app_build":"118","app_version":"1.4.2","arch":"x86_64","exception_type":)"));
    EXPECT_TRUE(body.contains(R"({"image":"Quorvel","in_app":true,"offset":4096})"));

    // Changes a copy of the good payload and returns true when validation then refuses it. A
    // change to the frames makes the old signature stale, so a case meant to test another rule has
    // to recompute it.
    auto broken = [&](auto change) {
        CrashReportPayload payload = good;
        change(payload);
        return !payload.validatedBody(4096);
    };
    // Picks a different hex digit whatever the first one was, so the signature keeps its form but
    // no longer matches.
    EXPECT_TRUE(broken([](CrashReportPayload& p) { p.signature[0] = p.signature[0] == 'a' ? 'b' : 'a'; }));
    EXPECT_TRUE(broken([](CrashReportPayload& p) { p.frames.clear(); }));
    EXPECT_TRUE(broken([](CrashReportPayload& p) {
        p.frames.assign(33, p.frames.back());
        p.signature = CrashReportBuilder::signature(p.exceptionType, p.signal, p.exceptionName, p.frames);
    }));
    EXPECT_TRUE(broken([](CrashReportPayload& p) {
        p.frames[0].image = QStringLiteral("lib c.so");
        // With a matching signature, the space in the image name is what remains to be refused.
        p.signature = CrashReportBuilder::signature(p.exceptionType, p.signal, p.exceptionName, p.frames);
    }));
    EXPECT_TRUE(broken([](CrashReportPayload& p) { p.schemaVersion = 2; }));
    // The optional now holds an empty string, which is not the same as having no name.
    EXPECT_TRUE(broken([](CrashReportPayload& p) { p.exceptionName = QString(); }));
    // The architecture is not part of the signature, so the slash alone causes the refusal.
    EXPECT_TRUE(broken([](CrashReportPayload& p) { p.arch = QStringLiteral("x86/64"); }));

    // Grow the frames' image names, then the kind, until the body is exactly 4096 bytes:
    // accepted with the limit 4096, refused with 4095.
    CrashReportPayload big = good;
    qsizetype size = 0;
    // Tries the longest names first and stops at the first length that fits. One character less
    // shortens the body by 32 bytes, one for each frame, so the loop can step past 4096 and the
    // fields below fill the gap.
    for (int length = 64; length > 0; --length) {
        big.frames.assign(32, {QString(length, QLatin1Char('a')), 1099511627776, false});
        // Needed after each change of the frames, or validation would fail. A SHA-256 in hex is
        // always 64 characters, so this does not alter the size.
        big.signature = CrashReportBuilder::signature(big.exceptionType, big.signal, big.exceptionName, big.frames);
        // A generous limit, so that a body above 4096 bytes still gives a size to compare.
        size = big.validatedBody(100000)->size();
        if (size <= 4096)
            break;
    }
    qsizetype missing = 4096 - size;
    // None of these four fields enters the signature, so they can grow without recomputing it.
    // Each is filled to at most 64 characters, and each added X is one byte in the body.
    for (QString* text : {&big.kind, &big.termination, &big.arch, &big.appVersion}) {
        const qsizetype add = std::min<qsizetype>(missing, 64 - text->size());
        text->append(QString(add, QLatin1Char('X')));
        missing -= add;
    }
    // If the four fields could not take up the whole gap, the checks below would not be testing
    // the exact limit.
    ASSERT_EQ(missing, 0);
    // The limit is inclusive.
    EXPECT_EQ(big.validatedBody(4096)->size(), 4096);
    EXPECT_FALSE(big.validatedBody(4095));
}

TEST(CrashReportBuilderTest, payloadJSONNeedsEveryKeyButTheExceptionName)
{
    CrashDiagnosticInput crash = input();
    // Sets the optional name so that its key is in the JSON and the loop below covers it too.
    crash.exceptionName = QStringLiteral("NSRangeException");
    const CrashReportPayload payload = *testBuilder().build(crash);
    const nlohmann::json json = payload.toJSON();
    EXPECT_EQ(CrashReportPayload::fromJSON(json), payload);
    for (const auto& item : json.items()) {
        nlohmann::json without = json;
        without.erase(item.key());
        // Exactly one key may be missing.
        EXPECT_EQ(CrashReportPayload::fromJSON(without).has_value(), item.key() == "exception_name") << item.key();
        nlohmann::json wrongType = json;
        // Strings become a number, and numbers and arrays become a string, so each key gets a type
        // it does not accept. This includes the exception name: it may be absent, but not wrong.
        wrongType[item.key()] = item.value().is_string() ? nlohmann::json(1) : nlohmann::json("1");
        EXPECT_FALSE(CrashReportPayload::fromJSON(wrongType)) << item.key();
    }
    nlohmann::json badFrame = json;
    // The number 1 does not pass for true.
    badFrame["frames"][0]["in_app"] = 1;
    EXPECT_FALSE(CrashReportPayload::fromJSON(badFrame));
    nlohmann::json nullName = json;
    // An explicit null is not treated as a missing key.
    nullName["exception_name"] = nullptr;
    EXPECT_FALSE(CrashReportPayload::fromJSON(nullName));

    const QString readable = *payload.readableJSON();
    // The readable form is indented by two spaces, and app_build is the first key in sorted order.
    EXPECT_TRUE(readable.contains(QStringLiteral("\n  \"app_build\": \"118\"")));
}

TEST(CrashImageCatalogTest, appImagesComeFromTheProgramsFolderAndSystemImagesFromLib)
{
    // The awkward paths: a system file named like the app stays out of the system images; a lib
    // folder inside a home is not /lib; a name with a space is dropped; and /opt/quorvel/binary
    // only shares its first letters with the program's folder /opt/quorvel/bin, so the folder must
    // be compared as a whole and not as a text prefix.
    const CrashImageCatalog catalog = CrashImageCatalog::make(
        QStringLiteral("/opt/quorvel/bin/Quorvel"),
        {QStringLiteral("/opt/quorvel/bin/libquorvel_plugin.so"), QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6"),
         QStringLiteral("/usr/lib/x86_64-linux-gnu/libQt6Core.so.6"), QStringLiteral("/usr/lib/x86_64-linux-gnu/Quorvel"),
         QStringLiteral("/home/ann/lib/libown.so"), QStringLiteral("/usr/lib/bad name.so"),
         QStringLiteral("/opt/quorvel/binary/libnot.so")});
    EXPECT_EQ(catalog.appImages, (QSet<QString>{QStringLiteral("Quorvel"), QStringLiteral("libquorvel_plugin.so")}));
    EXPECT_EQ(catalog.systemImages, (QSet<QString>{QStringLiteral("libc.so.6"), QStringLiteral("libQt6Core.so.6")}));

    // The running test: its own executable, and the C library among the system's.
    const CrashImageCatalog current = CrashImageCatalog::current(QStringLiteral("/proc/self/exe"));
    EXPECT_TRUE(current.systemImages.contains(QStringLiteral("libc.so.6")));
}

} // namespace
} // namespace quorvel
