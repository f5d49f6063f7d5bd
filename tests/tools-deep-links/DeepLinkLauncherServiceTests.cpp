// Validation of typed URLs, the redaction of query values, and `simctl openurl` read into the
// tool's failures.
#include "DeepLinkTestSupport.h"

#include "tools/deep-links/DeepLinkLauncherService.h"
#include "tools/deep-links/URIReference.h"

#include "simulator/Simctl.h"

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

using E = DeepLinkError;

// MARK: validate

struct ValidateCase {
    // Written as a phrase for the reader. GoogleTest allows only letters, digits and underscores
    // in the names of parameterized tests, so the phrase passes through caseName when the suite is
    // instantiated.
    const char* name;
    // The text as typed, before any trimming.
    QString text;
    // The kind's scheme ("http", "https" or the custom scheme as typed), or the error.
    std::variant<std::pair<QString, DeepLinkKind>, DeepLinkError> expected;
};

// GoogleTest finds this overload by argument type and uses it to print the parameter. Without it
// the struct would be shown as raw bytes.
void PrintTo(const ValidateCase& row, std::ostream* out)
{
    *out << row.name;
}

// Gives the success rows a value of the exact pair type, so the variant takes its first
// alternative. `urlString` is the text expected after trimming, with its capitals and escapes
// unchanged.
std::pair<QString, DeepLinkKind> valid(QString urlString, DeepLinkKind kind)
{
    return {std::move(urlString), std::move(kind)};
}

class Validate : public ::testing::TestWithParam<ValidateCase> { };

// The alternative held by `expected` selects the half of the body that runs: an error must match
// exactly, while a success must match in both its text and its kind.
TEST_P(Validate, TrimsThenChecksWhiteSpaceSyntaxAndScheme)
{
    const ValidateCase& row = GetParam();
    const auto result = DeepLinkLauncherService::validate(row.text);
    if (const auto* error = std::get_if<DeepLinkError>(&row.expected)) {
        // The streamed text is evaluated only when the assertion fails, which here means that a
        // value exists, so the dereference is valid. The assertion on the success path reads
        // error() under the same rule.
        ASSERT_FALSE(result.has_value()) << result->urlString.toStdString();
        EXPECT_EQ(result.error(), *error) << result.error().message().toStdString();
        return;
    }
    const auto& [urlString, kind] = std::get<std::pair<QString, DeepLinkKind>>(row.expected);
    ASSERT_TRUE(result.has_value()) << result.error().message().toStdString();
    EXPECT_EQ(result->urlString, urlString);
    EXPECT_EQ(result->kind, kind);
}

// Trimming comes first, so text of white space alone is empty, not malformed. "//host/path" and
// "score/123" are well formed and lack only a scheme. "1app:thing" is malformed instead: a scheme
// can't start with a digit, and without a scheme the first segment can't hold a colon. A percent
// sign needs two hexadecimal digits, so "%zz" and "%2" fail while "%2F" is kept undecoded. "HTTPS"
// is recognised in any case, yet the text stays as typed.
INSTANTIATE_TEST_SUITE_P(
    DeepLinks, Validate,
    ::testing::Values(
        // The trim set: the separators, tab to carriage return and U+0085, on both ends.
        ValidateCase{"spaces and a newline around", "  myapp://item/42\n",
                     valid("myapp://item/42", DeepLinkKind::Custom{"myapp"})},
        ValidateCase{"every kind of white space around",
                     QString::fromUtf16(u"\t\u000B\f\r\u0085\u00A0\u2028\u2029\u3000myapp://x\u2003\u200A"),
                     valid("myapp://x", DeepLinkKind::Custom{"myapp"})},
        ValidateCase{"custom scheme keeps its capitals", "MyApp://Path/To?Q=1",
                     valid("MyApp://Path/To?Q=1", DeepLinkKind::Custom{"MyApp"})},
        ValidateCase{"https in capitals", "HTTPS://Example.com/A",
                     valid("HTTPS://Example.com/A", DeepLinkKind::Https{})},
        ValidateCase{"http in mixed case", "hTtP://example.com", valid("hTtP://example.com", DeepLinkKind::Http{})},
        ValidateCase{"scheme with plus dot and dash", "my+app.v-2:thing",
                     valid("my+app.v-2:thing", DeepLinkKind::Custom{"my+app.v-2"})},
        ValidateCase{"no authority", "mailto:someone@example.com",
                     valid("mailto:someone@example.com", DeepLinkKind::Custom{"mailto"})},
        ValidateCase{"percent encoding kept", "myapp://x/a%2Fb",
                     valid("myapp://x/a%2Fb", DeepLinkKind::Custom{"myapp"})},
        ValidateCase{"user info and port", "myapp://user:pw@host:8080/p",
                     valid("myapp://user:pw@host:8080/p", DeepLinkKind::Custom{"myapp"})},
        ValidateCase{"IPv6 literal", "http://[fe80::1:2]:8080/x",
                     valid("http://[fe80::1:2]:8080/x", DeepLinkKind::Http{})},
        ValidateCase{"IPv6 ending in IPv4", "http://[::ffff:192.0.2.1]/",
                     valid("http://[::ffff:192.0.2.1]/", DeepLinkKind::Http{})},
        ValidateCase{"future IP literal", "myapp://[v1.fe:x]/",
                     valid("myapp://[v1.fe:x]/", DeepLinkKind::Custom{"myapp"})},
        ValidateCase{"query and fragment with slashes and question marks", "myapp://x?a=/b?c#d/e?f",
                     valid("myapp://x?a=/b?c#d/e?f", DeepLinkKind::Custom{"myapp"})},
        ValidateCase{"empty", "", E::EmptyURL{}}, ValidateCase{"spaces only", "   ", E::EmptyURL{}},
        ValidateCase{"line separators only", QString::fromUtf16(u"\u2028\u0085\t\n"), E::EmptyURL{}},
        ValidateCase{"a space inside", "myapp://a b", E::MalformedURL{}},
        ValidateCase{"a tab inside", "myapp://a\tb", E::MalformedURL{}},
        ValidateCase{"a no-break space inside", QString::fromUtf16(u"myapp://a\u00A0b"), E::MalformedURL{}},
        ValidateCase{"a bare path", "score/123", E::MissingScheme{}},
        ValidateCase{"a network path", "//host/path", E::MissingScheme{}},
        ValidateCase{"a query alone", "?id=1", E::MissingScheme{}},
        ValidateCase{"a colon in the first segment without a scheme", "1app:thing", E::MalformedURL{}},
        ValidateCase{"an empty scheme", "://host", E::MalformedURL{}},
        ValidateCase{"a lone percent", "myapp://x/%zz", E::MalformedURL{}},
        ValidateCase{"a percent at the end", "myapp://x/%2", E::MalformedURL{}},
        ValidateCase{"a caret", "myapp://x/^", E::MalformedURL{}},
        ValidateCase{"angle brackets", "myapp://x/<y>", E::MalformedURL{}},
        ValidateCase{"braces", "myapp://x/{y}", E::MalformedURL{}},
        ValidateCase{"a letter outside ASCII", QString::fromUtf16(u"myapp://caf\u00E9"), E::MalformedURL{}},
        ValidateCase{"a port that is not digits", "http://host:80a/", E::MalformedURL{}},
        ValidateCase{"two gaps in an IPv6 literal", "http://[1::2::3]/", E::MalformedURL{}},
        ValidateCase{"an unclosed IP literal", "http://[::1/", E::MalformedURL{}},
        ValidateCase{"two at signs", "myapp://a@b@c/", E::MalformedURL{}},
        ValidateCase{"two fragments", "myapp://x#a#b", E::MalformedURL{}}),
    [](const ::testing::TestParamInfo<ValidateCase>& info) { return caseName(info.param.name); });

// The parser only splits. It changes no case and decodes nothing, so "%20" and "User@Host:8080"
// come back unchanged. The delimiters are dropped, except that the path keeps its leading slash.
TEST(URIReference, SplitsTheComponentsAsWritten)
{
    const auto parts = URIReference::parse("MyApp://User@Host:8080/a/b%20c?x=1&y#frag");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "MyApp");
    EXPECT_EQ(parts->authority, "User@Host:8080");
    EXPECT_EQ(parts->path, "/a/b%20c");
    EXPECT_EQ(parts->query, "x=1&y");
    EXPECT_EQ(parts->fragment, "frag");

    // The slash comes before the colon, so "a" is a path segment and no scheme is found. The bare
    // question mark gives a query that is present but empty, while the fragment, with no "#" in
    // the text, is absent.
    const auto relative = URIReference::parse("a/b:c?");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->scheme, std::nullopt);
    EXPECT_EQ(relative->path, "a/b:c") << "a colon after the first segment is no scheme";
    EXPECT_EQ(relative->query, "");
    EXPECT_EQ(relative->fragment, std::nullopt);
}

// MARK: redaction

struct RedactionCase {
    const char* name;
    // Need not be a valid link: the redaction works on plain text, and several rows have no scheme
    // at all.
    QString url;
    QString redacted;
};

void PrintTo(const RedactionCase& row, std::ostream* out)
{
    *out << row.name;
}

class Redaction : public ::testing::TestWithParam<RedactionCase> { };

// The comparison is on the full string, so a row also shows that everything outside the query
// values is left alone.
TEST_P(Redaction, RemovesEveryQueryValue)
{
    EXPECT_EQ(DeepLinkLauncherService::redactQueryValues(GetParam().url), GetParam().redacted);
}

// The query runs from the first question mark to the next "#" and is split at "&". Each piece is
// cut after its first equals sign: "q=x=y" becomes "q=", "r==" becomes "r=" and "=1" becomes "=".
// Pieces without an equals sign, such as "debug" or an empty one, stay whole. The search doesn't
// look for a fragment first, so in "a#f?x=1" the value behind the "#" is removed too.
INSTANTIATE_TEST_SUITE_P(
    DeepLinks, Redaction,
    ::testing::Values(RedactionCase{"no question mark", "myapp://item/42#top", "myapp://item/42#top"},
                      RedactionCase{"a trailing question mark", "myapp://item?", "myapp://item?"},
                      RedactionCase{"values, a flag and a fragment", "myapp://item?id=42&ref=home&debug#top",
                                    "myapp://item?id=&ref=&debug#top"},
                      RedactionCase{"empty pieces kept", "a?&&x=1&", "a?&&x=&"},
                      RedactionCase{"equals signs inside values", "a?q=x=y&r==&=1", "a?q=&r=&="},
                      RedactionCase{"the fragment untouched", "a?x=1#frag?y=2&z", "a?x=#frag?y=2&z"},
                      RedactionCase{"a second question mark belongs to the query", "a?x=1?y=2", "a?x="},
                      RedactionCase{"the first question mark counts even in a fragment", "a#f?x=1", "a#f?x="}),
    [](const ::testing::TestParamInfo<RedactionCase>& info) { return caseName(info.param.name); });

// MARK: open

const QString queryURL = QStringLiteral("myapp://item?id=42&token=secret#top");

// Pairs what the scripted runner returns, either an exit or a failure of the runner itself, with
// the error the service must make of it.
struct OpenCase {
    const char* name;
    // Either a finished process with its status and output, or an error saying that the command
    // didn't run to its end.
    ProcessRunner::Result answer;
    std::optional<DeepLinkError> expected; // none: success
};

void PrintTo(const OpenCase& row, std::ostream* out)
{
    *out << row.name;
}

class Open : public ::testing::TestWithParam<OpenCase> { };

// Runs the same link through the service for each scripted answer, so only the answer can change
// the outcome. The request is checked before the result, and therefore for failing rows too.
TEST_P(Open, ReadsTheExitIntoTheToolsFailures)
{
    ScriptedRun run;
    run.next = GetParam().answer;
    const DeepLinkLauncherService service(run.closure());
    // open() takes a validated link, so the URL goes through the real validation first instead of
    // being assembled by hand.
    const auto link = DeepLinkLauncherService::validate(queryURL);
    ASSERT_TRUE(link);
    // The last argument is the caller's statement that the simulator is booted. The service
    // doesn't look it up, which is why exactly one command is recorded.
    const auto result = await(service.open(*link, "UDID-1", true));

    ASSERT_EQ(run.calls.size(), 1u);
    EXPECT_EQ(run.calls[0].executable, simctlExecutable());
    // simctl receives the URL with its query values intact; redaction applies to the failure text
    // and never to the command.
    EXPECT_EQ(run.calls[0].arguments, (QStringList{"simctl", "openurl", "UDID-1", queryURL}));
    if (!GetParam().expected) {
        ASSERT_TRUE(result) << result.error().message().toStdString();
        // The result is built from the request. The success row prints to both output streams, and
        // none of that shows up here.
        EXPECT_EQ(*result, (DeepLinkLaunchResult{queryURL, "UDID-1"}));
        return;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), *GetParam().expected) << result.error().reason().value_or("").toStdString();
}

// Status 115 alone means that no app handles the URL, whatever standard error says. Status 148
// gets no case of its own here, unlike in the scheme service. Standard error that is blank or not
// UTF-8 gives way to the status number. A usable diagnostic is trimmed, and both copies of the URL
// in it lose their values: "id=42&token=secret" becomes "id=&token=". Signal 9 is worded
// differently from status 9, though the number is the same.
INSTANTIATE_TEST_SUITE_P(
    DeepLinks, Open,
    ::testing::Values(
        OpenCase{"success", exitWith(0, "ignored", "ignored too"), std::nullopt},
        OpenCase{"no handler whatever standard error says", exitWith(115, {}, "anything"), E::NoHandler{}},
        OpenCase{"no handler without a diagnostic", exitWith(115), E::NoHandler{}},
        OpenCase{"only white space on standard error", exitWith(1, {}, "\n   \n"),
                 E::SimctlFailed{"simctl exited with status 1."}},
        OpenCase{"an invalid simulator without a diagnostic", exitWith(148),
                 E::SimctlFailed{"simctl exited with status 148."}},
        OpenCase{"standard error that is not UTF-8", exitWith(3, {}, "\xff\xfe"),
                 E::SimctlFailed{"simctl exited with status 3."}},
        OpenCase{
            "the diagnostic repeats the URL without its query values",
            exitWith(1, {}, "\n The request to open \"" + queryURL.toUtf8() + "\" failed; " + queryURL.toUtf8() + "\n"),
            E::SimctlFailed{"The request to open \"myapp://item?id=&token=#top\" failed; myapp://item?id=&token=#top"}},
        OpenCase{"a signal is no exit status", exitWith(9, {}, "", true),
                 E::SimctlFailed{"simctl terminated by signal 9."}},
        OpenCase{"the runner cannot start the tool",
                 std::unexpected(ProcessRunnerError(ProcessRunnerError::ExecutableNotFound{"/usr/bin/xcrun"})),
                 E::SimctlFailed{"Executable not found at /usr/bin/xcrun."}},
        OpenCase{"a hung tool timed out", std::unexpected(ProcessRunnerError(ProcessRunnerError::TimedOut{120})),
                 E::SimctlFailed{"The command timed out after 120 s."}},
        OpenCase{"cancelled", std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})),
                 E::SimctlFailed{"The command was cancelled."}}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return caseName(info.param.name); });

TEST(OpenRefusal, ASimulatorTheCallerFoundNotBootedRunsNothing)
{
    ScriptedRun run;
    const DeepLinkLauncherService service(run.closure());
    // With false as the last argument the service refuses before it runs anything. The empty call
    // list below proves that, since the error alone could also come from a command that failed.
    const auto result = await(service.open(*DeepLinkLauncherService::validate("myapp://x"), "UDID-1", false));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), E::SimulatorNotBooted{});
    EXPECT_TRUE(run.calls.empty());
}

// Each kind of error has one fixed message, so the variable diagnostic of a simctl failure has to
// travel separately as its reason.
TEST(DeepLinkErrorTest, EachCaseHasItsMessageAndOnlySimctlFailuresCarryAReason)
{
    const std::vector<std::pair<DeepLinkError, QString>> rows{
        {E::SimctlFailed{"diagnostic"}, "Couldn't send the URL to the simulator."},
        {E::EmptyURL{}, "Enter a URL first."},
        {E::MissingScheme{}, "The URL needs a scheme, like myapp:// or https://."},
        {E::MalformedURL{}, "That doesn't look like a valid URL."},
        {E::NoSimulatorSelected{}, "Select a simulator first."},
        {E::SimulatorNotBooted{}, "The selected simulator is no longer booted."},
        {E::OpenAlreadyInProgress{}, "A deep link is already opening."},
        {E::NoHandler{}, "No app on the simulator is registered to handle this URL."},
        {E::PersistenceFailed{}, "Couldn't save your recents or favorites."},
        {E::ClipboardFailed{}, "Couldn't copy the URL to the clipboard."},
    };
    for (const auto& [error, message] : rows) {
        EXPECT_EQ(error.message(), message);
        // Compares two booleans, so it fails both when a simctl failure has no reason and when
        // another case has one.
        EXPECT_EQ(error.reason().has_value(), error.is<E::SimctlFailed>());
    }
    // The reason counts in equality. Without that, the comparisons of SimctlFailed in the table
    // above would pass with the wrong text.
    EXPECT_NE(DeepLinkError(E::SimctlFailed{"a"}), DeepLinkError(E::SimctlFailed{"b"}));
}

} // namespace
