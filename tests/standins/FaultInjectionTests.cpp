// The fault switches of the simulator stand-in.

#include "StandinFixture.h"

#include "RunEventsUntil.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace quorvel::test {
namespace {

using FaultInjection = StandinFixture;

TEST_F(FaultInjection, SwitchesActOnTheirVerbAndTheGlobalSwitchOnEveryVerb)
{
    // The text after the second colon is taken whole, further colons included: "exit:42:boom: the
    // tool broke" ends with 42 and prints "boom: the tool broke" and a line feed. Without a text
    // nothing is printed. A switch that cannot be read, or that does not fit the verb, ends with
    // 64 and is not ignored.
    const struct {
        Environment environment;
        QStringList arguments;
        int exitCode;
        bool crashed;
        QByteArray stderrText;
    } cases[] = {
        {{{"SIMCTL_STANDIN_FAULT_LIST", "exit:42:boom: the tool broke"}}, {"list", "devices", "--json"}, 42, false,
         "boom: the tool broke\n"},
        {{{"SIMCTL_STANDIN_FAULT_GET_APP_CONTAINER", "exit:1"}}, {"get_app_container", "booted", "x", "data"}, 1,
         false, ""},
        {{{"SIMCTL_STANDIN_FAULT_STANDIN_DEMO", "exit:148:not booted"}}, {"standin-demo"}, 148, false,
         "not booted\n"},
        {{{"SIMCTL_STANDIN_FAULT", "exit:5:everywhere"}}, {"help"}, 5, false, "everywhere\n"},
        // The verb's own switch wins over the global one.
        {{{"SIMCTL_STANDIN_FAULT", "exit:5"}, {"SIMCTL_STANDIN_FAULT_HELP", "exit:6"}}, {"help"}, 6, false, ""},
        {{{"SIMCTL_STANDIN_FAULT_LIST", "signal:9"}}, {"list", "devices", "--json"}, -1, true, ""},
        {{{"SIMCTL_STANDIN_FAULT_LIST", "signal:15"}}, {"list", "devices", "--json"}, -1, true, ""},
        {{{"SIMCTL_STANDIN_FAULT_LIST", "exit:nope"}}, {"list"}, 64, false, "Cannot read the fault switch"},
        {{{"SIMCTL_STANDIN_FAULT_LIST", "explode"}}, {"list"}, 64, false, "Cannot read the fault switch"},
        // Faults that one verb carries out are refused on the others.
        {{{"SIMCTL_STANDIN_FAULT_LIST", "altered"}}, {"list"}, 64, false, "The fault switch"},
        {{{"SIMCTL_STANDIN_FAULT", "no-file"}}, {"help"}, 64, false, "The fault switch"},
        {{{"SIMCTL_STANDIN_FAULT_IO_SCREENSHOT", "never-starts"}}, {"io", "booted", "screenshot", "x.png"}, 64, false,
         "The fault switch"},
        // io has a switch per operation.
        {{{"SIMCTL_STANDIN_FAULT_IO_RECORDVIDEO", "exit:7"}}, {"io", "booted", "recordVideo", "x.mov"}, 7, false, ""},
        {{{"SIMCTL_STANDIN_FAULT_IO_SCREENSHOT", "exit:7"}}, {"io", "booted", "recordVideo", "x.mov"}, 149, false,
         "No devices are booted."},
        // Switches of other verbs change nothing.
        {{{"SIMCTL_STANDIN_FAULT_LISTAPPS", "exit:9"}}, {"list", "devices", "--json"}, 0, false, ""},
    };
    for (const auto& c : cases) {
        // firstKey() needs at least one entry, so each row has to set a switch.
        SCOPED_TRACE(c.arguments.join(' ').toStdString() + " with " + c.environment.firstKey().toStdString());
        const StandinRun result = run(c.arguments, c.environment);
        ASSERT_TRUE(result.finished);
        EXPECT_EQ(result.crashed, c.crashed) << describe(result);
        // A run ended by a signal has no exit code worth comparing. The -1 in those rows still
        // differs from 0, so the check for empty output further down applies to them too.
        if (!c.crashed) {
            EXPECT_EQ(result.exitCode, c.exitCode) << describe(result);
        }
        // Only the beginning is compared, so an empty text here accepts whatever the run wrote.
        EXPECT_TRUE(result.err.startsWith(c.stderrText)) << describe(result);
        if (c.exitCode != 0) {
            EXPECT_TRUE(result.out.isEmpty()) << describe(result);
        }
    }
    // The demo never ran under its forced failure.
    EXPECT_FALSE(QFileInfo::exists(home() + "/devices/" + kPhone));
}

TEST_F(FaultInjection, GarbageIsUnreadableOutputWithSuccess)
{
    const StandinRun result = run({"list", "devices", "--json"}, {{"SIMCTL_STANDIN_FAULT_LIST", "garbage"}});
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_FALSE(result.out.isEmpty());
    // With exceptions turned off, the parser returns a discarded value for bad input instead of
    // throwing.
    EXPECT_TRUE(nlohmann::json::parse(result.out.toStdString(), nullptr, false).is_discarded());
    // The zero byte matters for readers that treat the output as a C string, as they would stop
    // there and see only part of it.
    EXPECT_TRUE(result.out.contains('\0'));
}

TEST_F(FaultInjection, StandardOutputIsPrintedAsItIsWithSuccess)
{
    // Blanks at either end, a missing or doubled line end, colons inside the text and an empty
    // text must all come through unaltered.
    for (const QString& text : {QStringLiteral(" Dark \n"), QStringLiteral("no line end"), QStringLiteral("a:b:c\n\n"),
                                QString()}) {
        SCOPED_TRACE(text.toStdString());
        // No device is booted here, and "booted" would normally be refused with 149. Exit code 0
        // shows that the switch answers before the device is looked up.
        const StandinRun result = run({"ui", "booted", "appearance"}, {{"SIMCTL_STANDIN_FAULT_UI", "stdout:" + text}});
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        EXPECT_EQ(result.out, text.toUtf8());
        EXPECT_TRUE(result.err.isEmpty());
    }
}

TEST_F(FaultInjection, DelayWaitsAndThenAnswersNormally)
{
    layOutDemo();
    QElapsedTimer timer;
    // Started after the demo is laid out, so that its runs do not count towards the measured time.
    timer.start();
    const StandinRun result =
        run({"launch", kPhone, "com.example.Notes"}, {{"SIMCTL_STANDIN_FAULT_LAUNCH", "delay:0.4"}});
    // Only a lower bound is checked: 0.4 seconds are 400 ms, and starting the process adds an
    // amount that varies by machine.
    EXPECT_GE(timer.elapsed(), 400); // the delay's own length
    EXPECT_EQ(result.exitCode, 0) << describe(result);
    EXPECT_TRUE(result.out.startsWith("com.example.Notes: "));
}

TEST_F(FaultInjection, HangRunsUntilKilledAndHoldsNoLock)
{
    // start() returns while the process is still running, unlike run(), so the test can go on
    // beside it.
    auto hung = start({"install", "booted", "/nowhere.app"}, {{"SIMCTL_STANDIN_FAULT_INSTALL", "hang"}});
    // It has come to its fault once it has logged itself.
    ASSERT_TRUE(quorvel::test::eventually([&] { return invocations("install") == 1; }, "the hung run's log line"));

    // Other invocations, changes included, go on meanwhile; a whole run later it still hangs.
    const StandinRun demo = run({"standin-demo"});
    EXPECT_EQ(demo.exitCode, 0) << describe(demo);
    EXPECT_FALSE(hasEnded(*hung));

    hung->kill();
    const StandinRun result = finish(*hung);
    EXPECT_TRUE(result.finished);
    // Being killed counts as a crash, as with the signal switches above.
    EXPECT_TRUE(result.crashed);
}

TEST_F(FaultInjection, FaultedInvocationsAreLoggedToo)
{
    run({"list", "devices", "--json"}, {{"SIMCTL_STANDIN_FAULT_LIST", "exit:3"}});
    const QByteArray log = readFile(home() + "/invocations.log");
    // The log holds one JSON object per line, and this test makes a single run, so the first line
    // is that run's.
    const auto line = nlohmann::json::parse(log.split('\n').first().toStdString());
    EXPECT_EQ(line["argv"], nlohmann::json({"simctl", "list", "devices", "--json"}));
}

} // namespace
} // namespace quorvel::test
