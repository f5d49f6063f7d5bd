// Parsing one framed line into an entry: plain entries, dropped lines, every field's accepted and
// refused forms, and the log's timestamp layout.
#include "tools/console/SimulatorLogEntry.h"

#include "process/LineFramer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quorvel {
namespace {

using namespace std::chrono;

// Feeds framed log lines to SimulatorLogEntry::parse and compares every field of the result with a
// hand-written expectation. Most rows of the table build their input with event() and their
// expectation with eventWith(), which calls event() again, so the line and its expected raw text
// come from the same fields. Parsing then runs once per row: it settles first whether there should
// be an entry at all and only then looks at the fields. Separate tests below cover what a
// single-line table cannot: ids across two parses, a line that came through LineFramer, and the
// process name worked out from a path. The tests share constants only, so their order does not
// matter.
LogTimestamp utc(int year, unsigned month, unsigned day, int hour, int minute, int second, int micros)
{
    // sys_days gives midnight UTC of the date, and the time parts are added to it as durations.
    // Expected values are therefore written already shifted to UTC: 09:30:00.123456+0200 becomes
    // utc(2024, 6, 3, 7, 30, 0, 123456). The year type is fully qualified because the parameter of
    // the same name hides it.
    return LogTimestamp(sys_days(std::chrono::year(year) / month / day)) + hours(hour) + minutes(minute)
        + seconds(second) + microseconds(micros);
}

// What a parse should give; `entry` false: no entry at all.
struct Expected {
    // True by default, so that a row for a parsed line names only the fields it expects.
    bool entry = true;
    // Fields from here on that a row leaves out stay empty and are still compared, so a value that
    // turns up unexpectedly fails the row.
    QString message{};
    QString raw{};
    std::optional<SimulatorLogLevel> level{};
    std::optional<LogTimestamp> timestamp{};
    std::optional<std::int32_t> processID{};
    std::optional<QString> processImagePath{};
    // Listed apart from the path because the entry offers it through a method, not as a stored
    // field; a row with a usable path has to state both.
    std::optional<QString> processName{};
    std::optional<QString> subsystem{};
    std::optional<QString> category{};
};

struct ParseCase {
    const char* name;
    std::string line;
    Expected expected;
};

// The other fields keep their defaults and are never compared, because the test returns once it
// has seen that there is no entry.
Expected dropped()
{
    return {.entry = false};
}

// For a line that is not a JSON object, message and raw are the same text, so callers pass it
// already trimmed: "  kernel: hello world \r" is expected as "kernel: hello world".
Expected plain(const QString& text)
{
    return {.message = text, .raw = text};
}

// An event whose only other field is the one under test.
std::string event(const std::string& fields)
{
    // The fields go in verbatim, so the caller writes valid JSON with its own quotes and commas.
    // The leading comma is added only when there are fields: event("") gives
    // {"eventMessage":"hello"}, and a processID of 4242 gives
    // {"eventMessage":"hello","processID":4242}.
    return "{\"eventMessage\":\"hello\"" + (fields.empty() ? "" : "," + fields) + "}";
}

// Completes an expectation that names only the field under test. Message and raw are overwritten
// whatever the row put there, and the fields must be the same text as was given to event(), or the
// raw comparison fails.
Expected eventWith(const std::string& fields, Expected expected)
{
    expected.message = QStringLiteral("hello");
    expected.raw = QString::fromStdString(event(fields));
    return expected;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Failures then show the row's name instead of a dump of the object.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class Parsing : public ::testing::TestWithParam<ParseCase> { };

TEST_P(Parsing, givesTheExpectedEntry)
{
    const auto entry = SimulatorLogEntry::parse(GetParam().line);
    const Expected& expected = GetParam().expected;
    // This must stop the test on a mismatch: past it, an empty entry is known to be an expected
    // one, and the dereferences further down are known to be valid.
    ASSERT_EQ(entry.has_value(), expected.entry);
    if (!entry)
        return;
    // The id differs from one parse to the next, so no row can state it; being set is all that is
    // checked here.
    EXPECT_FALSE(entry->id.isNull());
    EXPECT_EQ(entry->message, expected.message);
    EXPECT_EQ(entry->raw, expected.raw);
    EXPECT_EQ(entry->level, expected.level);
    EXPECT_EQ(entry->timestamp, expected.timestamp);
    EXPECT_EQ(entry->processID, expected.processID);
    EXPECT_EQ(entry->processImagePath, expected.processImagePath);
    EXPECT_EQ(entry->processName(), expected.processName);
    EXPECT_EQ(entry->subsystem, expected.subsystem);
    EXPECT_EQ(entry->category, expected.category);
}

// The raw string pieces join into one line without line breaks. Besides the fields an entry has,
// it carries keys that entries do not expose, among them a null, numbers and a nested object, and
// these must not disturb the parse.
const std::string standinLine =
    R"({"traceID":1234567,"eventMessage":"Sync failed","eventType":"logEvent","source":null,"formatString":"%{public}s",)"
    R"("activityIdentifier":0,"subsystem":"com.example.notes","category":"sync","threadID":424242,)"
    R"("senderImageUUID":"A1B2","backtrace":{"frames":[{"imageOffset":4096,"imageUUID":"A1B2"}]},"bootUUID":"",)"
    R"("processImagePath":"/data/Containers/Bundle/Application/U/Notes.app/Notes","senderImagePath":"/x",)"
    R"("timestamp":"2024-06-03 09:30:00.123456+0200","machTimestamp":99,"messageType":"Error",)"
    R"("processImageUUID":"A1B2","processID":4242,"senderProgramCounter":4096,"parentActivityIdentifier":0,)"
    R"("timezoneName":""})";

// A field with an unacceptable value goes missing without costing the entry; only an eventMessage
// that is absent, empty or no string drops an object. Cases with arithmetic: 23:59:59.999999-0800
// on 31 December is eight hours later in UTC, so 07:59:59.999999 on 1 January 2025; processID
// 4294967297 is 2^32 + 1, whose low 32 bits are 1; 12.9 is cut to 12, not rounded to 13. The
// closing lambda turns row names into test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    SimulatorLogEntry, Parsing,
    ::testing::Values(
        // Lines that carry no event, and lines that are no JSON object.
        ParseCase{"emptyLine", "", dropped()},
        ParseCase{"whitespaceOnly", " \t\r\n ", dropped()},
        ParseCase{"unicodeSpacesOnly", "\xC2\xA0\xE2\x80\xA8\xE3\x80\x80", dropped()},
        ParseCase{"notJSON", "  kernel: hello world \r", plain("kernel: hello world")},
        ParseCase{"unicodeSpacesTrimmed", "\xE3\x80\x80text\xC2\x85", plain("text")},
        ParseCase{"jsonArray", "[\"a JSON array\", 1]", plain("[\"a JSON array\", 1]")},
        ParseCase{"bareNumber", "42", plain("42")},
        ParseCase{"bareString", "\"text\"", plain("\"text\"")},
        ParseCase{"cutObject", "{\"eventMessage\": \"cut", plain("{\"eventMessage\": \"cut")},
        ParseCase{"objectWithTrailingText", "{\"eventMessage\":\"a\"} tail", plain("{\"eventMessage\":\"a\"} tail")},
        ParseCase{"repairedLineIsStillRead", "caf\xEF\xBF\xBD", plain(QStringLiteral("caf\uFFFD"))},
        // "eventMessage".
        ParseCase{"noEventMessage", "{\"messageType\":\"Error\"}", dropped()},
        ParseCase{"emptyEventMessage", "{\"eventMessage\":\"\"}", dropped()},
        ParseCase{"numberEventMessage", "{\"eventMessage\":12}", dropped()},
        ParseCase{"nullEventMessage", "{\"eventMessage\":null}", dropped()},
        ParseCase{"eventMessageOnlyNested", "{\"backtrace\":{\"eventMessage\":\"x\"}}", dropped()},
        ParseCase{"eventMessageKeptUntrimmed", "{\"eventMessage\":\"  spaced\\n\"}",
                  {.message = "  spaced\n", .raw = "{\"eventMessage\":\"  spaced\\n\"}"}},
        ParseCase{"lastOfRepeatedKeysWins", "{\"eventMessage\":\"a\",\"eventMessage\":\"b\"}",
                  {.message = "b", .raw = "{\"eventMessage\":\"a\",\"eventMessage\":\"b\"}"}},
        ParseCase{"escapesDecoded", "{\"eventMessage\":\"caf\\u00e9 \\\"q\\\"\"}",
                  {.message = QStringLiteral("caf\u00e9 \"q\""), .raw = "{\"eventMessage\":\"caf\\u00e9 \\\"q\\\"\"}"}},
        ParseCase{"carriageReturnLeftByTheFramer", event("") + "\r", eventWith("", {})},
        // "messageType".
        ParseCase{"debug", event("\"messageType\":\"Debug\""),
                  eventWith("\"messageType\":\"Debug\"", {.level = SimulatorLogLevel::debug})},
        ParseCase{"info", event("\"messageType\":\"Info\""),
                  eventWith("\"messageType\":\"Info\"", {.level = SimulatorLogLevel::info})},
        ParseCase{"defaultIsNotice", event("\"messageType\":\"Default\""),
                  eventWith("\"messageType\":\"Default\"", {.level = SimulatorLogLevel::notice})},
        ParseCase{"error", event("\"messageType\":\"Error\""),
                  eventWith("\"messageType\":\"Error\"", {.level = SimulatorLogLevel::error})},
        ParseCase{"fault", event("\"messageType\":\"Fault\""),
                  eventWith("\"messageType\":\"Fault\"", {.level = SimulatorLogLevel::fault})},
        ParseCase{"lowerCaseTypeHasNoLevel", event("\"messageType\":\"default\""),
                  eventWith("\"messageType\":\"default\"", {})},
        ParseCase{"otherWordHasNoLevel", event("\"messageType\":\"Notice\""),
                  eventWith("\"messageType\":\"Notice\"", {})},
        ParseCase{"numberTypeHasNoLevel", event("\"messageType\":3"), eventWith("\"messageType\":3", {})},
        ParseCase{"noTypeHasNoLevel", event(""), eventWith("", {})},
        // "timestamp".
        ParseCase{"timestampWithPositiveOffset", event("\"timestamp\":\"2024-06-03 09:30:00.123456+0200\""),
                  eventWith("\"timestamp\":\"2024-06-03 09:30:00.123456+0200\"",
                            {.timestamp = utc(2024, 6, 3, 7, 30, 0, 123456)})},
        ParseCase{"timestampWithNegativeOffset", event("\"timestamp\":\"2024-12-31 23:59:59.999999-0800\""),
                  eventWith("\"timestamp\":\"2024-12-31 23:59:59.999999-0800\"",
                            {.timestamp = utc(2025, 1, 1, 7, 59, 59, 999999)})},
        ParseCase{"timestampWithHalfHourOffset", event("\"timestamp\":\"2024-06-03 09:30:00.000001+0530\""),
                  eventWith("\"timestamp\":\"2024-06-03 09:30:00.000001+0530\"",
                            {.timestamp = utc(2024, 6, 3, 4, 0, 0, 1)})},
        ParseCase{"isoTimestampIsAbsent", event("\"timestamp\":\"2024-06-03T09:30:00Z\""),
                  eventWith("\"timestamp\":\"2024-06-03T09:30:00Z\"", {})},
        ParseCase{"millisecondTimestampIsAbsent", event("\"timestamp\":\"2024-06-03 09:30:00.123+0200\""),
                  eventWith("\"timestamp\":\"2024-06-03 09:30:00.123+0200\"", {})},
        ParseCase{"timestampWithoutOffsetIsAbsent", event("\"timestamp\":\"2024-06-03 09:30:00.123456\""),
                  eventWith("\"timestamp\":\"2024-06-03 09:30:00.123456\"", {})},
        ParseCase{"impossibleDateIsAbsent", event("\"timestamp\":\"2023-02-29 09:30:00.123456+0000\""),
                  eventWith("\"timestamp\":\"2023-02-29 09:30:00.123456+0000\"", {})},
        ParseCase{"leapDay", event("\"timestamp\":\"2024-02-29 00:00:00.000000+0000\""),
                  eventWith("\"timestamp\":\"2024-02-29 00:00:00.000000+0000\"",
                            {.timestamp = utc(2024, 2, 29, 0, 0, 0, 0)})},
        ParseCase{"hour24IsAbsent", event("\"timestamp\":\"2024-06-03 24:00:00.000000+0000\""),
                  eventWith("\"timestamp\":\"2024-06-03 24:00:00.000000+0000\"", {})},
        ParseCase{"numericTimestampIsAbsent", event("\"timestamp\":1717400000"),
                  eventWith("\"timestamp\":1717400000", {})},
        // "processID".
        ParseCase{"processIDNumber", event("\"processID\":4242"),
                  eventWith("\"processID\":4242", {.processID = 4242})},
        ParseCase{"processIDStringIsAbsent", event("\"processID\":\"4242\""), eventWith("\"processID\":\"4242\"", {})},
        ParseCase{"processIDFractionDropped", event("\"processID\":12.9"),
                  eventWith("\"processID\":12.9", {.processID = 12})},
        ParseCase{"processIDNegative", event("\"processID\":-3"), eventWith("\"processID\":-3", {.processID = -3})},
        ParseCase{"processIDLowThirtyTwoBits", event("\"processID\":4294967297"),
                  eventWith("\"processID\":4294967297", {.processID = 1})},
        ParseCase{"processIDBooleanIsAbsent", event("\"processID\":true"), eventWith("\"processID\":true", {})},
        // Paths, subsystem and category.
        ParseCase{"emptyPathIsAbsent", event("\"processImagePath\":\"\""), eventWith("\"processImagePath\":\"\"", {})},
        ParseCase{"pathGivesProcessName", event("\"processImagePath\":\"/usr/libexec/foo\""),
                  eventWith("\"processImagePath\":\"/usr/libexec/foo\"",
                            {.processImagePath = "/usr/libexec/foo", .processName = "foo"})},
        ParseCase{"pathNumberIsAbsent", event("\"processImagePath\":7"), eventWith("\"processImagePath\":7", {})},
        ParseCase{"emptySubsystemAndCategoryAreAbsent", event("\"subsystem\":\"\",\"category\":\"\""),
                  eventWith("\"subsystem\":\"\",\"category\":\"\"", {})},
        ParseCase{"nestedSubsystemIsAbsent", event("\"subsystem\":{\"name\":\"x\"},\"category\":[\"y\"]"),
                  eventWith("\"subsystem\":{\"name\":\"x\"},\"category\":[\"y\"]", {})},
        ParseCase{"standinShapedLine", standinLine,
                  {.message = "Sync failed",
                   .raw = QString::fromStdString(standinLine),
                   .level = SimulatorLogLevel::error,
                   .timestamp = utc(2024, 6, 3, 7, 30, 0, 123456),
                   .processID = 4242,
                   .processImagePath = "/data/Containers/Bundle/Application/U/Notes.app/Notes",
                   .processName = "Notes",
                   .subsystem = "com.example.notes",
                   .category = "sync"}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(SimulatorLogEntryTest, identicalLinesMakeDistinctEntries)
{
    const auto first = SimulatorLogEntry::parse(event(""));
    const auto second = SimulatorLogEntry::parse(event(""));
    ASSERT_TRUE(first && second);
    // Equal input must not give equal ids, or two identical messages in a log could not be told
    // apart.
    EXPECT_NE(first->id, second->id);
    // This is also why the table test compares field by field: a hand-built entry would not equal
    // a parsed one.
    EXPECT_NE(*first, *second); // entries are equal only when their ids are
    EXPECT_EQ(first->id.version(), QUuid::Random);
}

TEST(SimulatorLogEntryTest, aFramedLineWithBadBytesIsStillParsed)
{
    LineFramer framer;
    // 0xFF never occurs in valid UTF-8. The space after it matters to the compiler too: a hex
    // escape takes every hex digit that follows, so a "b" right behind it would be read as part of
    // the escape.
    const auto lines = framer.append("{\"eventMessage\":\"bad \xFF byte\",\"messageType\":\"Info\"}\r\n");
    // Has to stop the test on failure, since front() on an empty result is undefined.
    ASSERT_EQ(lines.size(), 1u);
    const auto entry = SimulatorLogEntry::parse(lines.front());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->message, QStringLiteral("bad \uFFFD byte"));
    EXPECT_EQ(entry->level, SimulatorLogLevel::info);
    // The input ended in CR LF; whichever of framer and parser takes the CR away, it must not
    // reach the raw text.
    EXPECT_FALSE(entry->raw.endsWith(u'\r'));
}

TEST(SimulatorLogEntryTest, processNameIsTheLastPathComponent)
{
    // An unset path and a set but empty one are separate rows, and neither gives a name. A
    // trailing slash is skipped, so "/Apps/Notes.app/" gives "Notes.app", while "/" alone has
    // nothing before the slash and stays "/".
    const struct {
        std::optional<QString> path;
        std::optional<QString> name;
    } cases[] = {{std::nullopt, std::nullopt},
                 {QString(), std::nullopt},
                 {"/usr/libexec/foo", "foo"},
                 {"Notes", "Notes"},
                 {"/Apps/Notes.app/", "Notes.app"},
                 {"/", "/"}};
    for (const auto& c : cases) {
        // Only the path is filled in, which shows that the name is worked out from it on demand
        // and needs no parsed line.
        SimulatorLogEntry entry;
        entry.processImagePath = c.path;
        EXPECT_EQ(entry.processName(), c.name) << c.path.value_or("(none)").toStdString();
    }
}

} // namespace
} // namespace quorvel
