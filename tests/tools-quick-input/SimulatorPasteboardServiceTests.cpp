// The simulator clipboard service over scripted simctl children and a fake clock: its command
// lines, the failure messages, the check after a write and the read-back loop.

#include "QuickInputTestSupport.h"

#include "simulator/Simctl.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using test::await;
using test::exitWith;
using test::FakeClock;
using test::FakePasteboardSimctl;
using test::phoneUDID;
using Error = SimulatorPasteboardError;
using Failure = SimulatorPasteboardFailure;

// Runs the pasteboard service against scripted simctl replies and a clock that records pauses, so
// that no real child or half-second wait is needed; the last test alone runs the live sleep. A
// shared fixture holds the fake simctl, the fake clock and a service built from both. A test
// queues replies under a verb such as pbpaste, awaits one operation, then compares the fingerprint
// or failure with what was expected and looks at the recorded calls. Replies must be queued before
// the operation that uses them, and the call record has to be cleared between cases, because it
// grows for the whole test.
const ProcessRunnerError timedOut = ProcessRunnerError(ProcessRunnerError::TimedOut{15});

class PasteboardServiceTest : public testing::Test {
protected:
    // The two fakes are declared before the service because members are constructed in this order
    // and the service's initialiser calls closure() on both; declared after it, they would be used
    // before they exist.
    FakePasteboardSimctl simctl;
    FakeClock clock;
    SimulatorPasteboardService service{simctl.closure(), clock.closure()};

    void answerPaste(std::initializer_list<ProcessRunner::Result> results)
    {
        for (const ProcessRunner::Result& result : results)
            simctl.answers[QStringLiteral("pbpaste")].push_back(result);
    }
};

TEST_F(PasteboardServiceTest, FingerprintsAreTheDigestOfTheExactBytes)
{
    // With no text the digest is SHA-256 over zero bytes, so an empty clipboard has a fingerprint
    // of its own and can be compared like any other text.
    EXPECT_EQ(PasteboardFingerprint::of(QString()).digest.toHex(),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // This is the well-known SHA-256 test value for the three bytes 61 62 63. Hashing QString's
    // UTF-16 storage, or adding a line end first, would give a different digest.
    EXPECT_EQ(PasteboardFingerprint::of(QStringLiteral("abc")).digest.toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // One trailing line end has to change the fingerprint: it is how the check after a write
    // notices that something was added to the text.
    EXPECT_NE(PasteboardFingerprint::of(QStringLiteral("abc")), PasteboardFingerprint::of(QStringLiteral("abc\n")));
    // Both texts show an e with an acute accent, but the first is the UTF-8 bytes C3 A9 and the
    // second 65 CC 81, so a clipboard that recomposes characters counts as changed.
    EXPECT_NE(PasteboardFingerprint::of(QStringLiteral("\u00E9")), PasteboardFingerprint::of(QStringLiteral("e\u0301")))
        << "no normalisation";
}

TEST_F(PasteboardServiceTest, WriteCopiesWithLangThenReadsOnceWithNothingAdded)
{
    // The text is five characters but seven bytes in UTF-8, since ü and ß take two each, so a
    // wrong encoding on the way in or out would show up in the fingerprint or in the bytes given
    // to pbcopy.
    const auto written = await(service.write(QStringLiteral("Grüße"), phoneUDID));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, PasteboardFingerprint::of(QStringLiteral("Grüße")));
    ASSERT_EQ(simctl.calls.size(), 2u);
    const auto& copy = simctl.calls[0];
    EXPECT_EQ(copy.executable, simctlExecutable());
    EXPECT_EQ(copy.arguments, QStringList({"simctl", "pbcopy", phoneUDID}));
    EXPECT_EQ(copy.standardInput, QStringLiteral("Grüße").toUtf8());
    // LANG is set for pbcopy alone; the pbpaste call below must have no environment entries of its
    // own.
    EXPECT_EQ(copy.environment, (QMap<QString, QString>{{"LANG", "en_US.UTF-8"}}));
    const auto& paste = simctl.calls[1];
    EXPECT_EQ(paste.arguments, QStringList({"simctl", "pbpaste", phoneUDID}));
    // An absent input and an empty one are different cases: nullopt stands for the null device,
    // while an empty byte array is a pipe that ends at once.
    EXPECT_EQ(paste.standardInput, std::nullopt) << "the null device";
    EXPECT_TRUE(paste.environment.isEmpty());
    EXPECT_TRUE(clock.pauses.empty()) << "the check reads at once";
    for (const auto& call : simctl.calls)
        EXPECT_EQ(call.timeout, SimulatorPasteboardService::runTimeout) << "each child's own time-out";
}

TEST_F(PasteboardServiceTest, TheEmptyTextGoesThroughAnEmptyPipe)
{
    // A null QString must still reach pbcopy as a present but empty input. If it became nullopt,
    // the child would get the null device instead of the zero-length pipe that the service
    // promises.
    const auto written = await(service.write(QString(), phoneUDID));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, PasteboardFingerprint::of(QString()));
    ASSERT_TRUE(simctl.calls[0].standardInput.has_value());
    EXPECT_TRUE(simctl.calls[0].standardInput->isEmpty());

    ASSERT_TRUE(await(service.writeBytes(QByteArray(), phoneUDID)));
    // The last recorded call still has an input, so it is the pbcopy itself: writeBytes makes no
    // read afterwards, since a pbpaste would carry nullopt here.
    ASSERT_TRUE(simctl.calls.back().standardInput.has_value()) << "a clear's zero bytes are a pipe too";
}

TEST_F(PasteboardServiceTest, SyncFromHostPullsThenReadsBack)
{
    // This is what the fake's pbsync puts on the simulator. It stays set for the second half of
    // the test, where the expected text is changed instead.
    simctl.hostClipboard = [] { return std::optional<QString>(QStringLiteral("from the desktop")); };
    const auto synced = await(service.syncFromHost(QStringLiteral("from the desktop"), phoneUDID));
    ASSERT_TRUE(synced);
    EXPECT_EQ(*synced, PasteboardFingerprint::of(QStringLiteral("from the desktop")));
    ASSERT_EQ(simctl.calls.size(), 2u);
    EXPECT_EQ(simctl.calls[0].arguments, QStringList({"simctl", "pbsync", "host", phoneUDID}));
    EXPECT_EQ(simctl.calls[0].standardInput, std::nullopt);
    EXPECT_TRUE(simctl.calls[0].environment.isEmpty());
    EXPECT_EQ(simctl.verbs(), QStringList({"pbsync", "pbpaste"}));
    EXPECT_EQ(simctl.calls[0].timeout, SimulatorPasteboardService::runTimeout);

    // The desktop held something else by then: four reads, then writeNotAccepted.
    simctl.calls.clear();
    // The simulator again receives "from the desktop" while "meant" is expected, so each read
    // succeeds and mismatches, and the loop uses up its four attempts.
    const auto other = await(service.syncFromHost(QStringLiteral("meant"), phoneUDID));
    EXPECT_EQ(other, std::unexpected(Failure(Error::WriteNotAccepted{})));
    EXPECT_EQ(simctl.verbs(), QStringList({"pbsync", "pbpaste", "pbpaste", "pbpaste", "pbpaste"}));

    // When pbsync itself fails, its stderr line becomes the message, without the line end. The
    // failure is CommandFailed and not VerificationFailed, because the reading back had not begun.
    simctl.answers[QStringLiteral("pbsync")].push_back(exitWith(1, {}, "Unable to read the host pasteboard.\n"));
    EXPECT_EQ(await(service.syncFromHost(QStringLiteral("x"), phoneUDID)),
              std::unexpected(Failure(Error::CommandFailed{"Unable to read the host pasteboard."})));
    // A runner error from the main command is handed on as it is. Only one met while reading back
    // is turned into a VerificationFailed text, as the rows of the later tests show.
    simctl.answers[QStringLiteral("pbsync")].push_back(std::unexpected(timedOut));
    EXPECT_EQ(await(service.syncFromHost(QStringLiteral("x"), phoneUDID)), std::unexpected(Failure(timedOut)));
}

TEST_F(PasteboardServiceTest, OnlyAUUIDIsATargetAndNothingStartsForAnythingElse)
{
    const PasteboardFingerprint any = PasteboardFingerprint::of(QString());
    // In order: a word simctl itself would accept, nothing at all, the 32 digits without hyphens,
    // the braced form, a leading space, and a last digit that is not hexadecimal. QUuid can parse
    // a braced text, so a successful parse alone is not a strict enough test.
    for (const QString& udid : {QStringLiteral("booted"), QString(), QStringLiteral("D3A0C1E515F04C2B9E610000000000A1"),
                                QStringLiteral("{D3A0C1E5-15F0-4C2B-9E61-0000000000A1}"),
                                QStringLiteral(" D3A0C1E5-15F0-4C2B-9E61-0000000000A1"),
                                QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000AG")}) {
        SCOPED_TRACE(udid.toStdString());
        const Failure invalid(Error::InvalidTarget{});
        EXPECT_EQ(await(service.write(QStringLiteral("x"), udid)).error(), invalid);
        EXPECT_EQ(await(service.writeBytes(QByteArray(), udid)).error(), invalid);
        EXPECT_EQ(await(service.read(udid)).error(), invalid);
        EXPECT_EQ(await(service.readBack(udid, any, Error::ClearNotAccepted{})).error(), invalid);
        EXPECT_EQ(await(service.syncFromHost(QStringLiteral("x"), udid)).error(), invalid);
        // The record is not cleared between the rows, so this holds for all five operations and
        // all rows so far: the target is checked before a child is started.
        EXPECT_TRUE(simctl.calls.empty());
        EXPECT_EQ(invalid.message(), QStringLiteral("No Simulator was given."));
    }
    // Lower-case digits are a valid spelling of the same form, so the check must not insist on
    // capitals.
    EXPECT_TRUE(await(service.read(QStringLiteral("d3a0c1e5-15f0-4c2b-9e61-0000000000a1"))));
}

TEST_F(PasteboardServiceTest, AFailedChildIsItsFirstStderrLine)
{
    struct Row {
        const char* name;
        int status;
        QByteArray standardError;
        QString message;
    };
    // The message is the first line that is not empty, trimmed; if trimming leaves nothing, the
    // status is reported instead. For "   \nText\n" the first line holds three blanks, so the
    // result is status 4 and "Text" is not looked at. Line breaks here include CR and U+2028, and
    // the trimming covers U+00A0 and U+3000.
    const std::vector<Row> rows{
        {"no stderr", 2, {}, QStringLiteral("simctl exited with status 2.")},
        {"only line ends", 3, "\n\r\n", QStringLiteral("simctl exited with status 3.")},
        {"first line after empty ones", 1, "\n\n \t Invalid device: X \t\nsecond\n", QStringLiteral("Invalid device: X")},
        {"a first line of blanks", 4, "   \nText\n", QStringLiteral("simctl exited with status 4.")},
        {"other line breaks", 1, "one\u2028two\rthree", QStringLiteral("one")},
        {"no-break spaces trimmed", 1, "\u00A0 busy \u3000\n", QStringLiteral("busy")},
        {"invalid UTF-8 replaced", 1, "bad \xff byte\n", QStringLiteral("bad \uFFFD byte")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProcessRunner::Output output = exitWith(row.status, {}, row.standardError);
        EXPECT_EQ(SimulatorPasteboardService::commandFailure(output), Error(Error::CommandFailed{row.message}));
    }
    // Only the status counts, not how the child ended.
    EXPECT_EQ(SimulatorPasteboardService::commandFailure(exitWith(9, {}, {}, true)),
              Error(Error::CommandFailed{QStringLiteral("simctl exited with status 9.")}));
}

TEST_F(PasteboardServiceTest, WriteFailures)
{
    // An absent copy or paste means that nothing is queued for that verb and the fake answers by
    // itself, as a working pasteboard would.
    struct Row {
        const char* name;
        std::optional<ProcessRunner::Result> copy;
        std::optional<ProcessRunner::Result> paste;
        Failure expected;
    };
    const QString text = QStringLiteral("value");
    // Failures are divided by step. Before the text is copied they keep their own form, as
    // CommandFailed or the runner's error; once pbcopy has worked, a pbpaste that fails, times out
    // or is cancelled becomes VerificationFailed with its text, and a readable but different
    // clipboard becomes WriteNotAccepted.
    const std::vector<Row> rows{
        {"pbcopy fails", exitWith(1, {}, "Invalid device: D3A0\n"), std::nullopt,
         Failure(Error::CommandFailed{"Invalid device: D3A0"})},
        {"pbcopy times out", std::unexpected(timedOut), std::nullopt, Failure(timedOut)},
        {"a line end added", std::nullopt, exitWith(0, "value\n"), Failure(Error::WriteNotAccepted{})},
        {"pbpaste fails", std::nullopt, exitWith(5, {}, "No pasteboard\n"),
         Failure(Error::VerificationFailed{"No pasteboard"})},
        {"pbpaste times out", std::nullopt, std::unexpected(timedOut),
         Failure(Error::VerificationFailed{"The command timed out after 15 s."})},
        {"pbpaste cancelled", std::nullopt, std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})),
         Failure(Error::VerificationFailed{"The command was cancelled."})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        simctl.calls.clear();
        if (row.copy)
            simctl.answers[QStringLiteral("pbcopy")].push_back(*row.copy);
        if (row.paste)
            simctl.answers[QStringLiteral("pbpaste")].push_back(*row.paste);
        const auto written = await(service.write(text, phoneUDID));
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), row.expected) << written.error().message().toStdString();
        // The rows with a scripted paste are the ones whose pbcopy succeeds, so a failed copy must
        // lead to no read, and a failed check is not repeated as it is in readBack.
        EXPECT_EQ(simctl.count("pbpaste"), row.paste ? 1 : 0) << "one read, no retries";
    }
}

TEST_F(PasteboardServiceTest, TheReadBackLoop)
{
    const QString text = QStringLiteral("value");
    const PasteboardFingerprint expected = PasteboardFingerprint::of(text);
    const ProcessRunner::Result match = exitWith(0, text.toUtf8());
    const ProcessRunner::Result other = exitWith(0, "other");
    const auto failing = [](const char* line) { return ProcessRunner::Result(exitWith(1, {}, line)); };
    struct Row {
        const char* name;
        std::vector<ProcessRunner::Result> reads;
        std::optional<Failure> expected; // none: success
        int readsMade;
    };
    // Up to four reads are made and the last one decides the outcome. With other, other, other,
    // failing("last") the result is VerificationFailed "last", whereas three failures and then a
    // mismatch give the caller's own error, here ClearNotAccepted. A runner error ends the loop
    // early: other, then a time-out, makes two reads.
    const std::vector<Row> rows{
        {"a match at once", {match}, std::nullopt, 1},
        {"two failures, then a match", {failing("a\n"), failing("b\n"), match}, std::nullopt, 3},
        {"four mismatches", {other, other, other, other}, Failure(Error::ClearNotAccepted{}), 4},
        {"four failures: the fourth's message", {failing("1"), failing("2"), failing("3"), failing("4")},
         Failure(Error::VerificationFailed{"4"}), 4},
        {"three failures, then a mismatch", {failing("1"), failing("2"), failing("3"), other},
         Failure(Error::ClearNotAccepted{}), 4},
        {"a mismatch, then a failure", {other, other, other, failing("last")}, Failure(Error::VerificationFailed{"last"}),
         4},
        {"a runner error ends it at once", {other, std::unexpected(timedOut)},
         Failure(Error::VerificationFailed{"The command timed out after 15 s."}), 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        simctl.calls.clear();
        clock.pauses.clear();
        // The queue is replaced, not appended to, so a row that stopped early cannot leave replies
        // for the next one.
        simctl.answers[QStringLiteral("pbpaste")] = std::deque(row.reads.begin(), row.reads.end());
        const auto checked = await(service.readBack(phoneUDID, expected, Error::ClearNotAccepted{}));
        if (row.expected)
            EXPECT_EQ(checked, std::unexpected(*row.expected));
        else
            EXPECT_TRUE(checked);
        EXPECT_EQ(simctl.count("pbpaste"), row.readsMade);
        // The loop pauses between reads, not before the first or after the last: four reads make
        // three pauses of 0.5, and an immediate match makes none.
        EXPECT_EQ(clock.pauses, std::vector<double>(std::size_t(row.readsMade - 1), 0.5));
    }
}

TEST_F(PasteboardServiceTest, ACancelledReadBackEndsWithTheCancellation)
{
    const PasteboardFingerprint expected = PasteboardFingerprint::of(QStringLiteral("value"));
    simctl.clipboards[phoneUDID] = "other";

    // The second pause is cut short: no third read.
    clock.failAt = 1;
    // Read, full pause, read, interrupted pause: the result is the cancellation, not
    // WriteNotAccepted, although both reads had mismatched.
    EXPECT_EQ(await(service.readBack(phoneUDID, expected, Error::WriteNotAccepted{})),
              std::unexpected(Failure(TaskCancellation{})));
    EXPECT_EQ(simctl.count("pbpaste"), 2);

    // Asked to stop before it began: no read at all.
    simctl.calls.clear();
    // A new clock drops failAt, so the cancellation below can come only from the stop token.
    clock = FakeClock{};
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(await(service.readBack(phoneUDID, expected, Error::WriteNotAccepted{}, stop.get_token())),
              std::unexpected(Failure(TaskCancellation{})));
    EXPECT_TRUE(simctl.calls.empty());
}

TEST_F(PasteboardServiceTest, ReadReturnsTheFingerprintOfEverythingPrinted)
{
    // The line end printed by pbpaste is part of the clipboard and must be hashed with the rest;
    // trimming it would make two different clipboards look the same.
    simctl.clipboards[phoneUDID] = "line\n";
    EXPECT_EQ(await(service.read(phoneUDID)), PasteboardFingerprint::of(QStringLiteral("line\n")));
    // A direct read keeps the runner's error, while the same time-out inside readBack is reported
    // as VerificationFailed.
    simctl.answers[QStringLiteral("pbpaste")].push_back(std::unexpected(timedOut));
    EXPECT_EQ(await(service.read(phoneUDID)), std::unexpected(Failure(timedOut))) << "unchanged from a direct read";
}

TEST_F(PasteboardServiceTest, TheLiveSleepPausesAndEndsEarlyOnAStop)
{
    const auto sleep = SimulatorPasteboardService::liveSleep();
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(await(sleep(0.05, {})));
    // The limit is a little under the 50 ms asked for, because a Qt timer may fire slightly early.
    EXPECT_GE(elapsed.elapsed(), 45);

    std::stop_source stop;
    // The stop comes from the event loop while the 30 s sleep is being awaited. The 5 s limit
    // leaves room for a slow machine and still proves that the sleep did not run to its end.
    QTimer::singleShot(20, [&] { stop.request_stop(); });
    elapsed.restart();
    EXPECT_EQ(await(sleep(30.0, stop.get_token())), std::unexpected(TaskCancellation{}));
    EXPECT_LT(elapsed.elapsed(), 5000);
}

} // namespace
} // namespace quorvel
