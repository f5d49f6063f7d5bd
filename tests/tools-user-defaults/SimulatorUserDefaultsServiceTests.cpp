// The preferences command service over a scripted `defaults`: its command lines, the checks that
// start no child, the classification of failures, the payload rules and the whole-domain write.
#include "UserDefaultsTestSupport.h"

#include "tools/user-defaults/SimulatorUserDefaultsService.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <limits>

namespace quorvel::test {
namespace {

using E = UserDefaultsError;
using Service = SimulatorUserDefaultsService;

// MARK: classification

struct ClassifierCase {
    // Becomes the suffix of the generated test's name, so it has to be unique in the table and
    // made of letters, digits and underscores.
    const char* name;
    int status;
    QByteArray standardError;
    UserDefaultsError expected;
    // When true, status is a signal number instead of an exit code. The default lets the rows for
    // ordinary exits leave it out.
    bool bySignal = false;
};

// Gives each row of the table a test of its own, so one wrong row fails by name and the others
// still run.
class ClassifierTest : public ::testing::TestWithParam<ClassifierCase> { };

TEST_P(ClassifierTest, theFirstMatchingRowDecides)
{
    // The bundle identifier handed over is notesApp for every row. That is why a row whose text
    // names container "x" still expects notesApp in the error: the identifier comes from the
    // caller and is not parsed out of the output.
    const ClassifierCase& c = GetParam();
    EXPECT_EQ(Service::classifyFailure(exitWith(c.status, {}, c.standardError, c.bySignal), notesApp), c.expected);
}

// Rows that carry two causes at once pin the order of the rules: missing container, then not
// booted (by text or by status 149), then missing key or domain, then unparsable input. For
// example, "Could not parse x; Could not find key y" is a missing key although the parse text
// stands first. What matches no rule falls back to the first line that is not blank, trimmed, and
// after that to a sentence built from the status. Moving a rule shows up here as a changed error.
INSTANTIATE_TEST_SUITE_P(
    Rows, ClassifierTest,
    ::testing::Values(
        ClassifierCase{"containerMissing", 1, "Could not find container with identifier com.example.Notes\n",
                       E::AppNotInstalled{notesApp}},
        // Row 1 beats every later one.
        ClassifierCase{"containerBeatsNotBooted", 149,
                       "device is not booted\nCould not find container with identifier x", E::AppNotInstalled{notesApp}},
        ClassifierCase{"deviceNotBooted", 1, "An error was encountered: device is not booted.", E::SimulatorNotBooted{}},
        ClassifierCase{"lookupShutdown", 149, "Unable to lookup in current state: Shutdown", E::SimulatorNotBooted{}},
        ClassifierCase{"status149Silent", 149, "", E::SimulatorNotBooted{}},
        ClassifierCase{"notBootedBeatsKey", 1, "device is not booted; Could not find key a", E::SimulatorNotBooted{}},
        ClassifierCase{"status149BeatsKey", 149, "Could not find key a in domain b", E::SimulatorNotBooted{}},
        ClassifierCase{"keyMissing", 1, "Could not find key Volume in domain com.example.Notes", E::KeyNotFound{}},
        ClassifierCase{"domainMissing", 1, "Domain (com.example.Notes) not found.\n", E::KeyNotFound{}},
        ClassifierCase{"parseFailed", 1, "Could not parse: <stdin>.  Try single-quoting it.", E::UnsupportedValue{}},
        ClassifierCase{"notADictionary", 1, "Input was not a dictionary", E::UnsupportedValue{}},
        ClassifierCase{"keyBeatsParse", 1, "Could not parse x; Could not find key y", E::KeyNotFound{}},
        // Texts are matched case-sensitively.
        ClassifierCase{"otherCase", 1, "NOT FOUND.", E::CommandFailed{"NOT FOUND."}},
        ClassifierCase{"firstLineTrimmed", 1, "\r\n \t Permission denied \t\nsecond line\n",
                       E::CommandFailed{"Permission denied"}},
        ClassifierCase{"unicodeLineBreak", 1, "first\u2028second", E::CommandFailed{"first"}},
        ClassifierCase{"silentFailure", 1, "", E::CommandFailed{"defaults exited with status 1."}},
        ClassifierCase{"blankFailure", 3, " \t\n\t ", E::CommandFailed{"defaults exited with status 3."}},
        // A signal number is not an exit status, 149 or otherwise.
        ClassifierCase{"signal", 9, "", E::CommandFailed{"defaults terminated by signal 9."}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// MARK: checks before the command

TEST(UserDefaultsServiceTest, aBadTargetOrEmptyKeyStartsNoChild)
{
    // The service runs its commands through the closure of this scripted tool, which records each
    // one in calls. An empty list at the end therefore proves that the checks came before any
    // launch.
    FakeDefaults tool;
    Service service(tool.closure());
    // Four ways to miss the UUID form: an alias, nothing at all, a last character that is not
    // hexadecimal, and a text with the right length of 36 and four hyphens, but in the wrong
    // places. The last one fails a check that merely counts characters and hyphens.
    for (const QString& udid : {QStringLiteral("booted"), QString(), phoneUDID.left(35) + u'g',
                                QStringLiteral("111111112222-3333-4444-00000000000A-")}) {
        EXPECT_EQ(await(service.exportEntries(udid, notesApp)).error().error(), E(E::InvalidTarget{}))
            << udid.toStdString();
    }
    // The identifier is a bare argument of `defaults`, where a leading hyphen can read as an
    // option. All four operations have to refuse it, so a new operation belongs in this loop as
    // well.
    for (const QString& bundle : {QString(), QStringLiteral("-com.example.Notes")}) {
        EXPECT_EQ(await(service.exportEntries(phoneUDID, bundle)).error().error(), E(E::InvalidTarget{}));
        EXPECT_EQ(await(service.deleteDomain(phoneUDID, bundle)).error().error(), E(E::InvalidTarget{}));
        EXPECT_EQ(await(service.deleteKey("k", phoneUDID, bundle)).error().error(), E(E::InvalidTarget{}));
        EXPECT_EQ(await(service.writeValue(StructuredValue::integer(1), "k", phoneUDID, bundle)).error().error(),
                  E(E::InvalidTarget{}));
    }
    // The key and the value are checked first.
    EXPECT_EQ(await(service.deleteKey("", "booted", notesApp)).error().error(), E(E::EmptyKey{}));
    // The call has two faults, an empty key and a target that is no UUID, and the error returned
    // tells which check ran first. With a valid target this line would say nothing about the
    // order.
    EXPECT_EQ(await(service.writeValue(StructuredValue::integer(1), "", "booted", notesApp)).error().error(),
              E(E::EmptyKey{}));
    // The same trick for the value: null is reported before the bad target is looked at.
    EXPECT_EQ(await(service.writeValue(StructuredValue::null(), "k", "booted", notesApp)).error().error(),
              E(E::UnsupportedValue{}));
    // Covers every call above, the refused keys and values included.
    EXPECT_TRUE(tool.calls.empty());
    // UUID text is accepted in either case, so a lower-case identifier must not be turned away as
    // an invalid target.
    EXPECT_TRUE(Service::isUUIDText(phoneUDID.toLower()));
}

TEST(UserDefaultsServiceTest, commandLinesNameTheContainerAndDomain)
{
    FakeDefaults tool;
    tool.domain() = sampleDomain();
    Service service(tool.closure());
    ASSERT_TRUE(await(service.exportEntries(phoneUDID, notesApp)));
    // A key may begin with a hyphen, unlike a bundle identifier. It goes to the command line as it
    // stands, and the answer is the ordinary one for a key the domain does not hold.
    ASSERT_TRUE(await(service.deleteKey("-Count", phoneUDID, notesApp)) == std::unexpected(E(E::KeyNotFound{})));
    // A write takes two children, an export and then an import, while a read or a delete takes
    // one. The five operations here therefore make six calls, and the import is call 3, counted
    // from zero.
    ASSERT_TRUE(await(service.writeValue(StructuredValue::integer(4), "Count", phoneUDID, notesApp)));
    ASSERT_TRUE(await(service.deleteKey("Count", phoneUDID, notesApp)));
    ASSERT_TRUE(await(service.deleteDomain(phoneUDID, notesApp)));

    // The app's identifier appears twice in a command line: here as the container and again after
    // the operation as the domain. Both are needed, and the simulator is named by its UDID.
    const QStringList prefix{"simctl", "spawn", phoneUDID, "defaults", "-container", notesApp};
    std::vector<QStringList> lines;
    for (const auto& call : tool.calls)
        lines.push_back(call.arguments);
    // The order matters as much as the words: the export at index 2 has to come before the import
    // at index 3, because the import sends back what the export returned with one key set.
    const std::vector<QStringList> expected{
        prefix + QStringList{"export", notesApp, "-"}, prefix + QStringList{"delete", notesApp, "-Count"},
        prefix + QStringList{"export", notesApp, "-"}, prefix + QStringList{"import", notesApp, "-"},
        prefix + QStringList{"delete", notesApp, "Count"}, prefix + QStringList{"delete", notesApp}};
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(tool.calls[0].standardInput) << "only import reads standard input";
    // Index 3 is the import, whose trailing "-" makes `defaults` read the property list from
    // standard input. The export's "-" stands for standard output, so that call is given no input.
    EXPECT_TRUE(tool.calls[3].standardInput);
    EXPECT_FALSE(tool.calls[4].standardInput);
    for (const auto& call : tool.calls)
        EXPECT_EQ(call.timeout, Service::runTimeout) << "the editor's own time-out, not the runner's";
}

// MARK: reading

TEST(UserDefaultsServiceTest, exportGivesTheEntriesSortedByKeyOrUnreadable)
{
    FakeDefaults tool;
    tool.domain() = sampleDomain();
    Service service(tool.closure());
    const auto entries = await(service.exportEntries(phoneUDID, notesApp));
    ASSERT_TRUE(entries);
    QStringList keys;
    for (const UserDefaultsEntry& entry : *entries)
        keys << entry.key;
    EXPECT_EQ(keys, QStringList({"Cities", "Count", "Enabled", "Name", "Scale", "Token"}));
    // Index 1 is Count and index 4 is Scale in the sorted list checked above. A key added to the
    // sample domain can shift both.
    EXPECT_EQ(entries->at(1).value, StructuredValue::integer(3));
    EXPECT_EQ(entries->at(4).value, StructuredValue::real(1.5)) << "a real stays a real";

    // Queues one answer for the next export and runs that export at once, so each check below sets
    // its own output and status. The scripted answer stands in for the sample domain, which stays
    // as it was.
    const auto exportAnswering = [&](QByteArray output, int status = 0) {
        tool.answers["export"].push_back(exitWith(status, std::move(output)));
        return await(service.exportEntries(phoneUDID, notesApp));
    };
    // An empty dictionary is a successful read with no entries. It has to stay distinct from empty
    // output, which is an error further down.
    EXPECT_EQ(exportAnswering(*writeXmlPropertyList(PlistValue(PlistDictionary()))),
              (Service::Result<std::vector<UserDefaultsEntry>>(std::vector<UserDefaultsEntry>{})));
    // This parses as a property list, but its root is an array. A domain is a dictionary, so a
    // valid document of another shape is still unreadable.
    EXPECT_EQ(exportAnswering(*writeXmlPropertyList(PlistValue(PlistArray{PlistValue(1)}))).error().error(),
              E(E::Unreadable{}));
    // Exit status 0 alone is no success: no output means that nothing was read, not that the
    // domain is empty. Treated as empty, it would let a later write drop the app's other keys.
    EXPECT_EQ(exportAnswering("").error().error(), E(E::Unreadable{}));
    EXPECT_EQ(exportAnswering("<plist><dict><key>a</key>").error().error(), E(E::Unreadable{}));
    // A binary export reads as well as XML.
    EXPECT_EQ(exportAnswering(*writeBinaryPropertyList(PlistValue(sampleDomain())))->size(), 6u);
    // The output is empty here too, yet the error is not Unreadable, so the exit status is judged
    // before the output is parsed.
    EXPECT_EQ(exportAnswering("", 149).error().error(), E(E::SimulatorNotBooted{}));
}

TEST(UserDefaultsServiceTest, aRunnerFailurePassesThroughAndReadsAsCommandFailed)
{
    FakeDefaults tool;
    Service service(tool.closure());
    const ProcessRunnerError cancelled(ProcessRunnerError::Cancelled{});
    // The scripted answer is an error of the runner itself, so there is neither an exit status nor
    // error text to classify.
    tool.answers["export"].push_back(std::unexpected(cancelled));
    const auto result = await(service.exportEntries(phoneUDID, notesApp));
    ASSERT_FALSE(result);
    // The service's error can be read in two ways. as() gives back the runner's own error, so a
    // caller can still tell a cancellation from a failure, and error() folds it into a
    // UserDefaultsError with the same message.
    ASSERT_NE(result.error().as<ProcessRunnerError>(), nullptr);
    EXPECT_EQ(*result.error().as<ProcessRunnerError>(), cancelled);
    EXPECT_EQ(result.error().error(), E(E::CommandFailed{cancelled.message()}));
}

// MARK: deleting

TEST(UserDefaultsServiceTest, deletingTheDomainAnswersWhetherThereWasOne)
{
    FakeDefaults tool;
    tool.domain() = sampleDomain();
    Service service(tool.closure());
    // The first delete removes the scripted domain, so the second is told that it is not found.
    // For a single key that answer is the error KeyNotFound, while for the whole domain it is the
    // successful result false.
    EXPECT_EQ(await(service.deleteDomain(phoneUDID, notesApp)), Service::Result<bool>(true));
    EXPECT_EQ(await(service.deleteDomain(phoneUDID, notesApp)), Service::Result<bool>(false))
        << "\"not found.\" means nothing to delete";
    // Just the not-found answer turns into false. A missing app or a simulator that is not booted
    // has to stay an error, or the caller would report an empty domain it never reached.
    tool.answers["delete"].push_back(exitWith(1, {}, "Could not find container with identifier x"));
    EXPECT_EQ(await(service.deleteDomain(phoneUDID, notesApp)).error().error(), E(E::AppNotInstalled{notesApp}));
    tool.answers["delete"].push_back(exitWith(149));
    EXPECT_EQ(await(service.deleteDomain(phoneUDID, notesApp)).error().error(), E(E::SimulatorNotBooted{}));
}

// MARK: writing

TEST(UserDefaultsServiceTest, aWriteImportsTheWholeExportedDomainWithTheKeySet)
{
    FakeDefaults tool;
    tool.domain() = sampleDomain();
    // The whole domain travels through export, merge and import, so a value the editor is not
    // changing must come back with its type intact. A date that returned as a string or a number
    // would fail the comparison below.
    tool.domain().insert("Synced", PlistValue(PlistDate{QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc())}));
    // Copied before the write, because the scripted import replaces the contents of tool.domain().
    const PlistDictionary before = tool.domain();
    Service service(tool.closure());

    const auto written = await(service.writeValue(StructuredValue::string("Sam"), "Name", phoneUDID, notesApp));
    ASSERT_TRUE(written);
    EXPECT_EQ(tool.operations(), QStringList({"export", "import"}));
    // Six sample keys and the added Synced make seven. Name was there already, so setting it does
    // not change the count.
    EXPECT_EQ(written->size(), 7u) << "the entries the export held";
    PlistDictionary expected = before;
    expected.insert("Name", PlistValue(QStringLiteral("Sam")));
    EXPECT_EQ(tool.domain(), expected) << "every other key survives, in its place";

    ASSERT_TRUE(await(service.writeValue(StructuredValue::boolean(false), "New", phoneUDID, notesApp)));
    // A key the domain did not hold goes to the end, while a replaced one keeps its position. The
    // comparison above relies on the second half of that rule.
    EXPECT_EQ(tool.domain().keys().last(), "New");
    EXPECT_EQ(*tool.domain().find("New"), PlistValue(false));
    EXPECT_EQ(*tool.domain().find("Count"), PlistValue(3)) << "an integer stays an integer";
}

TEST(UserDefaultsServiceTest, aFailedExportOrImportStopsTheWrite)
{
    FakeDefaults tool;
    tool.domain() = sampleDomain();
    Service service(tool.closure());
    tool.answers["export"].push_back(exitWith(1, {}, "Could not find container with identifier x"));
    EXPECT_EQ(await(service.writeValue(StructuredValue::integer(1), "Count", phoneUDID, notesApp)).error().error(),
              E(E::AppNotInstalled{notesApp}));
    // The export reports success, but its output cannot be parsed. The write has to stop here,
    // because an import built without the domain's other keys would lose them.
    tool.answers["export"].push_back(exitWith(0, "not a plist <"));
    EXPECT_EQ(await(service.writeValue(StructuredValue::integer(1), "Count", phoneUDID, notesApp)).error().error(),
              E(E::Unreadable{}));
    // Checked after both failed exports and before the import below is scripted, so neither
    // failure let an import start.
    EXPECT_EQ(tool.count("import"), 0);
    // The scripted answer takes the place of the fake's own import, so the domain is left
    // untouched and the comparison at the end holds.
    tool.answers["import"].push_back(exitWith(1, {}, "Could not parse: stdin"));
    EXPECT_EQ(await(service.writeValue(StructuredValue::integer(1), "Count", phoneUDID, notesApp)).error().error(),
              E(E::UnsupportedValue{}));
    EXPECT_EQ(tool.domain(), sampleDomain());
}

TEST(UserDefaultsServiceTest, onlyTheTopLevelDecidesWhetherAValueIsWritable)
{
    EXPECT_EQ(Service::validateWritable(StructuredValue::null()), std::unexpected(E(E::UnsupportedValue{})));
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(Service::validateWritable(StructuredValue::real(bad)),
                  std::unexpected(E(E::InvalidValue{"Enter a finite number."})));
    // Passing validateWritable is no promise that the value can be written. An array that holds a
    // null passes it and is refused when importPayload serializes it, so a caller has to handle
    // the error of both steps.
    const StructuredValue holdingNull = StructuredValue::array({StructuredValue::null()});
    EXPECT_TRUE(Service::validateWritable(holdingNull)) << "elements are not examined";
    EXPECT_EQ(Service::importPayload("k", holdingNull), std::unexpected(E(E::UnsupportedValue{})))
        << "but the serialization refuses them";
    // Empty, zero and false values are real values and must not be mistaken for the missing one,
    // null.
    for (const StructuredValue& fine : std::vector<StructuredValue>{StructuredValue::string(""), StructuredValue::integer(-1), StructuredValue::real(0.5),
          StructuredValue::boolean(false), StructuredValue::data({}), StructuredValue::array({}),
          StructuredValue::dictionary({}), StructuredValue::date(QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()))})
        EXPECT_TRUE(Service::importPayload("k", fine));
}

TEST(UserDefaultsServiceTest, thePayloadIsTheKeyAloneAndAtMost256KiB)
{
    const auto payload = Service::importPayload("Name", StructuredValue::string("Sam"));
    ASSERT_TRUE(payload);
    // The payload is parsed back instead of compared as text, so the check does not depend on
    // indentation or header details.
    const auto parsed = parsePropertyList(*payload);
    ASSERT_TRUE(parsed && parsed->dictionary());
    EXPECT_EQ(parsed->dictionary()->keys(), QStringList{"Name"});
    EXPECT_TRUE(payload->startsWith("<?xml"));

    // The payload grows by one byte per ASCII letter of the string.
    const qsizetype overhead = Service::importPayload("k", StructuredValue::string(""))->size();
    // overhead is the payload's size with an empty string, so this many letters bring it to
    // exactly the maximum, and one more passes it by a single byte. The sum holds as long as an
    // empty string is written with the same tags as a filled one.
    const QString fits(Service::maximumPayloadSize - overhead, u'a');
    EXPECT_EQ(Service::importPayload("k", StructuredValue::string(fits))->size(), Service::maximumPayloadSize);
    // The limit itself is allowed; the first refused size is one byte more.
    EXPECT_EQ(Service::importPayload("k", StructuredValue::string(fits + u'a')),
              std::unexpected(E(E::ValueTooLarge{})));

    // The limit is the value's own, not the domain's.
    FakeDefaults tool;
    // This string alone is as long as the limit, so the document imported below is larger than the
    // limit once its tags are added. The write still has to succeed, because just the new key and
    // its value are measured.
    tool.domain().insert("Big", PlistValue(QString(Service::maximumPayloadSize, u'b')));
    Service service(tool.closure());
    EXPECT_TRUE(await(service.writeValue(StructuredValue::string(fits), "k", phoneUDID, notesApp)));
    EXPECT_EQ(await(service.writeValue(StructuredValue::string(fits + u'a'), "k", phoneUDID, notesApp)).error().error(),
              E(E::ValueTooLarge{}));
    // The one import belongs to the value that fits. The value that is too large was refused
    // before it could reach the domain.
    EXPECT_EQ(tool.count("import"), 1);
}

} // namespace
} // namespace quorvel::test
