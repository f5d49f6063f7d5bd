#include "StandinFixture.h"

#include "OldStylePlistReader.h"
#include "RunEventsUntil.h"
#include "StandinSupport.h"

#include <QDeadlineTimer>
#include <QFile>

namespace quorvel::test {

namespace {

QString xcrunPath()
{
#ifdef QUORVEL_STANDIN_XCRUN
    return QStringLiteral(QUORVEL_STANDIN_XCRUN);
#else
    // The empty path is what SetUp takes as the sign to skip.
    return {};
#endif
}

} // namespace

// After a signal the exit code holds the signal's number, so a run ended by SIGTERM begins with
// "exit 15 (signal)".
std::string describe(const StandinRun& run)
{
    return "exit " + std::to_string(run.exitCode) + (run.crashed ? " (signal)" : "") + "\nstdout: "
           + run.out.toStdString() + "\nstderr: " + run.err.toStdString();
}

void StandinFixture::SetUp()
{
    if (xcrunPath().isEmpty())
        GTEST_SKIP() << "the stand-in is not built";
}

QProcessEnvironment StandinFixture::environment(const Environment& extra) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries does not disturb the loop. Stripping
    // the prefix keeps a fault or home set in the developer's shell away from the child.
    for (const QString& key : environment.keys()) {
        if (key.startsWith(QLatin1String("SIMCTL_STANDIN_")))
            environment.remove(key);
    }
    environment.insert(QStringLiteral("SIMCTL_STANDIN_HOME"), home());
    // Inserted last, so a test can replace even the state folder set above.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

std::unique_ptr<QProcess> StandinFixture::start(const QStringList& arguments, const Environment& extra) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment(extra));
    process->start(xcrunPath(), QStringList {QStringLiteral("simctl")} + arguments);
    // The result is not looked at here: a child that could not start shows up as finished being
    // false in finish.
    process->waitForStarted(hangDeadlineMs());
    return process;
}

StandinRun StandinFixture::finish(QProcess& process)
{
    StandinRun result;
    // When the deadline passes, the child is still running and the fields below hold only what is
    // known so far. The QProcess destructor then kills it.
    result.finished = process.waitForFinished(hangDeadlineMs());
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

StandinRun StandinFixture::run(const QStringList& arguments, const Environment& extra) const
{
    auto process = start(arguments, extra);
    return finish(*process);
}

StandinRun StandinFixture::runWithInput(const QStringList& arguments, const QByteArray& input,
                                        const Environment& extra) const
{
    auto process = start(arguments, extra);
    process->write(input);
    // Gives the child its end of input once the bytes are written; one that reads to the end would
    // otherwise wait until the deadline.
    process->closeWriteChannel();
    return finish(*process);
}

bool StandinFixture::waitForStandardError(QProcess& process, QByteArray& seen, const QByteArray& text, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds < 0 ? hangDeadlineMs() : milliseconds);
    // waitForReadyRead wakes only for the current read channel, which is standard output by
    // default.
    process.setReadChannel(QProcess::StandardError);
    while (!seen.contains(text)) {
        if (deadline.hasExpired() || process.state() != QProcess::Running) {
            // Text may have arrived just before the end, so one last read decides. Because seen
            // keeps growing, a text split over two reads, "rea" and "dy", is still found.
            seen += process.readAllStandardError();
            return seen.contains(text);
        }
        // Short waits let the deadline and the child's state be checked again even when nothing is
        // written.
        process.waitForReadyRead(50);
        seen += process.readAllStandardError();
    }
    return true;
}

StandinRun StandinFixture::runRaw(const QStringList& arguments, const Environment& extra) const
{
    QProcess process;
    process.setProcessEnvironment(environment(extra));
    process.start(xcrunPath(), arguments);
    process.waitForStarted(hangDeadlineMs());
    return finish(process);
}

bool StandinFixture::hasEnded(const QProcess& process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process.processId()));
    // The id is 0 once QProcess has noticed the end, and a missing stat file means the process is
    // gone.
    if (process.processId() <= 0 || !stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The command name may itself hold brackets, so the last one counts. In "42 (a) b) Z 1" the
    // state is two characters after it, and Z marks a zombie.
    const qsizetype paren = line.lastIndexOf(')');
    return paren < 0 || line.mid(paren + 2, 1) == "Z";
}

bool StandinFixture::blocksSignal(const QProcess& process, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (process.processId() <= 0 || !status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The mask is hexadecimal with signal n at bit n - 1: for SIGTERM, 4000 shifted right by
        // 14 gives 1. False is also the answer when the process cannot be read.
        if (line.startsWith("SigBlk:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

int StandinFixture::invocations(const QString& verb) const
{
    QFile log(home() + "/invocations.log");
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    int count = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        // Parsing without exceptions yields a discarded value for the empty piece after the last
        // newline, which is then skipped.
        const auto entry = nlohmann::json::parse(line.toStdString(), nullptr, false);
        if (!entry.is_discarded() && entry.value("argv", nlohmann::json::array()).size() > 1
            && entry["argv"][1] == verb.toStdString())
            ++count;
    }
    return count;
}

void StandinFixture::layOutDemo() const
{
    // A failure returns from this function only; the calling test goes on.
    ASSERT_TRUE(layOutStandinDemo(home()));
}

nlohmann::json StandinFixture::deviceList() const
{
    const StandinRun list = run({"list", "devices", "--json"});
    EXPECT_EQ(list.exitCode, 0) << describe(list);
    // A failed parse is recorded and the discarded value returned; listedDevice finds no "devices"
    // in it and answers nullopt.
    auto json = nlohmann::json::parse(list.out.toStdString(), nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << list.out.toStdString();
    return json;
}

std::optional<nlohmann::json> StandinFixture::listedDevice(const QString& udid) const
{
    const auto list = deviceList();
    if (!list.contains("devices"))
        return std::nullopt;
    for (const auto& [runtime, devices] : list["devices"].items()) {
        for (const auto& device : devices) {
            if (device.value("udid", "") == udid.toStdString()) {
                auto copy = device;
                // The runtime is the key of the group the device is listed under and not taken
                // from the device itself, so it is added to a copy.
                copy["runtime"] = runtime;
                return copy;
            }
        }
    }
    return std::nullopt;
}

nlohmann::ordered_json StandinFixture::listApps(const QString& udid) const
{
    const StandinRun listing = run({"listapps", udid});
    EXPECT_EQ(listing.exitCode, 0) << describe(listing);
    const auto parsed = readOldStylePlist(listing.out);
    EXPECT_TRUE(parsed.has_value()) << listing.out.toStdString();
    // After a recorded failure the caller gets an empty object, so its lookups find nothing
    // instead of reading an empty optional.
    return parsed.value_or(nlohmann::ordered_json::object());
}

QString StandinFixture::container(const QString& udid, const QString& bundleIdentifier, const QString& kind) const
{
    const StandinRun lookup = run({"get_app_container", udid, bundleIdentifier, kind});
    EXPECT_EQ(lookup.exitCode, 0) << describe(lookup);
    return QString::fromUtf8(lookup.out).trimmed();
}

QString StandinFixture::makeApp(const QString& folder, const QString& bundleIdentifier, const QString& name) const
{
    // The name serves as folder, bundle name and executable, so "Probe" gives Probe.app/Info.plist
    // and Probe.app/Probe. Name and identifier go into the XML as they are and must hold no markup
    // characters.
    const QString app = folder + "/" + name + ".app";
    writeFile(app + "/Info.plist",
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<plist version=\"1.0\"><dict>\n"
                             "<key>CFBundleIdentifier</key><string>%1</string>\n"
                             "<key>CFBundleName</key><string>%2</string>\n"
                             "<key>CFBundleExecutable</key><string>%2</string>\n"
                             "<key>CFBundleShortVersionString</key><string>1.0</string>\n"
                             "<key>CFBundleVersion</key><string>7</string>\n"
                             "</dict></plist>\n")
                  .arg(bundleIdentifier, name)
                  .toUtf8());
    writeFile(app + "/" + name, "#!/bin/sh\n");
    return app;
}

} // namespace quorvel::test
