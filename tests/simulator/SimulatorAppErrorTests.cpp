/*
 * Pins down the text a user reads for each listed simulator error, what makes two such errors
 * equal, and how simctl's raw standard error is cut down to a short diagnostic. Messages and
 * diagnostics are compared as whole strings, so changing a word or a full stop fails a row. The
 * cleaning cases matter to the messages too, since text like "no diagnostic" ends up as an error's
 * payload.
 */
#include "simulator/SimulatorAppError.h"

#include <gtest/gtest.h>

using namespace quorvel;
using E = SimulatorAppError;

// Payloads go into the sentence unchanged. The exit number is signed, so SimctlFailed{-2, "why"}
// reads "exit -2".
TEST(SimulatorAppError, MessagesAreExact)
{
    const struct {
        SimulatorAppError error;
        const char* message;
    } cases[] = {
        {E::AppNotInstalled{"com.x"}, "com.x is not installed on this simulator."},
        {E::LaunchFailed{"com.x"}, "Couldn't launch com.x. It may not be installed or may not be launchable."},
        {E::NothingToTerminate{"com.x"}, "com.x isn't running."},
        {E::TerminateFailed{"com.x", "why"}, "Couldn't terminate com.x: why"},
        {E::InstallFailed{"why"}, "Install failed: why"},
        {E::UninstallNotAllowed{"com.x"}, "com.x is a system app and can't be uninstalled."},
        {E::UninstallNotConfirmed{"com.x"}, "The simulator did not remove com.x."},
        {E::UninstallFailed{"com.x", "why"}, "Couldn't uninstall com.x: why"},
        {E::ContainerUnavailable{"com.x"}, "com.x has no such container on this simulator."},
        {E::MalformedAppList{"why"}, "Couldn't read the app list: why"},
        {E::SimctlFailed{149, "no diagnostic"}, "simctl failed (exit 149): no diagnostic"},
        {E::SimctlFailed{-2, "why"}, "simctl failed (exit -2): why"},
        {E::CouldNotRun{"why"}, "Couldn't run simctl: why"},
        {E::NoSimulatorSelected{}, "Choose a booted simulator."},
        {E::SimulatorNotBooted{}, "The selected simulator is not booted."},
        {E::InvalidBundleIdentifier{}, "That bundle identifier isn't valid."},
        {E::InstallSourceInvalid{}, "Choose a built .app bundle (a folder ending in .app)."},
        {E::InstallNotAnAppBundle{}, "That folder isn't an app bundle: it has no readable Info.plist."},
        {E::StaleTarget{}, "The selected simulator changed. Try again."},
        {E::Cancelled{}, "Cancelled."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.message(), QString::fromUtf8(c.message));
}

// Two errors are equal when they hold the same case and every payload field matches.
TEST(SimulatorAppError, EqualityComparesCaseAndPayload)
{
    EXPECT_EQ(E(E::Cancelled{}), E(E::Cancelled{}));
    EXPECT_NE(E(E::TerminateFailed{"a", "x"}), E(E::TerminateFailed{"a", "y"}));
    // The payloads are the same here, so only the case can tell the two apart.
    EXPECT_NE(E(E::TerminateFailed{"a", "x"}), E(E::UninstallFailed{"a", "x"}));
    EXPECT_NE(E(E::SimctlFailed{1, "x"}), E(E::SimctlFailed{2, "x"}));
    EXPECT_EQ(E(E::AppNotInstalled{"a"}), E(E::AppNotInstalled{"a"}));
}

// Blank lines are dropped, wrapper lines give way to the real message, and at most two lines are
// joined by a space. With nothing but wrapper lines, those are kept rather than losing everything.
// A path of several parts hides the rest of its line too, while "/tmp" and "and/or" stay.
TEST(CleanedDiagnostic, KeepsHeadlinesAndHidesPaths)
{
    const QString long300(300, QLatin1Char('x'));
    // Some literals are split after a hex escape because a following letter such as b or a would
    // be read as another hex digit.
    const struct {
        QByteArray standardError;
        QString expected;
    } cases[] = {
        {"", "no diagnostic"},
        {"\n\r\n\n", "no diagnostic"},
        {"  detail one\n\tdetail two\n  detail three\n", "  detail one \tdetail two"},
        {"Failed to open /Users/dev/Library/Developer/file.txt because reasons", "Failed to open <path>"},
        {"Copy and/or move failed", "Copy and/or move failed"},
        {"Missing /tmp", "Missing /tmp"},
        {"Path ~/.config/x/y is bad", "Path ~<path>"},
        {"one\ntwo\nthree\n", "one two"},
        {long300.toUtf8(), long300.left(200)},
        {"An error was encountered processing the command (domain=com.apple.CoreSimulator.SimError, code=405):\n"
         "Unable to lookup in current state: Shutdown\n"
         "Underlying error (domain=com.apple.CoreSimulator.SimError, code=405):\n"
         "\tFailed to find /Users/dev/x/y\n",
         "Unable to lookup in current state: Shutdown"},
        {"An error was encountered processing the command\nUnderlying error (domain=x)\n",
         "An error was encountered processing the command Underlying error (domain=x)"},
        {"first\r\nsecond\x0Bthird", "first second"},
        {"a\xE2\x80\xA8"
         "b",
         "a b"},
        {"   \nreal line\n", "real line"},
        {"\xFF"
         "bad bytes",
         QString::fromUtf8("\xEF\xBF\xBD"
                           "bad bytes")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanedDiagnostic(c.standardError), c.expected) << c.standardError.constData();

    // 200 user-perceived characters: a base letter with its combining accent counts once.
    const QString accented = QString::fromUtf8("e\xCC\x81").repeated(250);
    // Each pair is two UTF-16 units, so the 250 pairs make 500 units, and the 200 characters kept
    // are the first 400 units.
    EXPECT_EQ(cleanedDiagnostic(accented.toUtf8()), accented.left(400));
}
