// The state folder of the simulator stand-in: the invocation log, the default place and
// concurrent invocations.

#include "StandinFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace quorvel::test {
namespace {

using StateFolder = StandinFixture;

TEST_F(StateFolder, EveryInvocationIsOneJsonLineWithTimePidAndArguments)
{
    const QList<QStringList> invocations {
        {"list", "devices", "--json"},
        {"listapps", "booted"},
        {"openurl", "booted", "weird \"quoted\"\targ"},
    };
    for (const QStringList& arguments : invocations)
        run(arguments);

    const QList<QByteArray> lines = readFile(home() + "/invocations.log").trimmed().split('\n');
    ASSERT_EQ(lines.size(), invocations.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto line = nlohmann::json::parse(lines[i].toStdString(), nullptr, false);
        ASSERT_FALSE(line.is_discarded()) << lines[i].toStdString();
        EXPECT_TRUE(line["time"].is_string());
        EXPECT_GT(line["pid"].get<qint64>(), 0);
        nlohmann::json expected = {"simctl"};
        for (const QString& argument : invocations[i])
            expected.push_back(argument.toStdString());
        EXPECT_EQ(line["argv"], expected);
    }
}

TEST_F(StateFolder, WithoutTheVariableTheStateLivesUnderTheHomeFolder)
{
    const QString fakeHome = home() + "/user";
    QDir().mkpath(fakeHome);
    QProcess process;
    QProcessEnvironment env = environment();
    env.remove("SIMCTL_STANDIN_HOME");
    env.insert("HOME", fakeHome);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUORVEL_STANDIN_XCRUN), {"simctl", "create", "Phone", "iPhone 15"});
    const StandinRun result = finish(process);
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    const QString udid = QString::fromUtf8(result.out).trimmed();
    EXPECT_TRUE(QFileInfo::exists(fakeHome + "/.local/share/simctl-standin/devices/" + udid + "/device.json"));
}

TEST_F(StateFolder, ConcurrentChangesAreNeitherLostNorTorn)
{
    layOutDemo();
    constexpr int kApps = 8;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < kApps; ++i) {
        const QString app = makeApp(home() + "/src" + QString::number(i), QStringLiteral("com.example.Load%1").arg(i));
        processes.push_back(start({"install", kPhone, app}));
        processes.push_back(start({"create", QStringLiteral("Load %1").arg(i), "iPhone 15"}));
        processes.push_back(start({"launch", kPhone, "com.example.Notes"}));
        processes.push_back(start({"list", "devices", "--json"}));
    }
    QSet<QByteArray> launchOutputs;
    for (auto& process : processes) {
        const StandinRun result = finish(*process);
        if (process->arguments().value(1) == "launch")
            launchOutputs.insert(result.out);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        if (process->arguments().value(1) == "list") {
            EXPECT_FALSE(nlohmann::json::parse(result.out.toStdString(), nullptr, false).is_discarded());
        }
    }

    const auto apps = listApps(kPhone);
    for (int i = 0; i < kApps; ++i)
        EXPECT_TRUE(apps.contains(QStringLiteral("com.example.Load%1").arg(i).toStdString())) << i;
    std::size_t devices = 0;
    const auto listed = deviceList();
    for (const auto& [runtime, list] : listed["devices"].items())
        devices += list.size();
    EXPECT_EQ(devices, 3u + kApps);
    // Every launch saw the app that the first one started.
    EXPECT_EQ(launchOutputs.size(), 1);
    EXPECT_TRUE(launchOutputs.contains(run({"launch", kPhone, "com.example.Notes"}).out));
    // No temporary files are left in the device folder.
    EXPECT_EQ(QDir(home() + "/devices/" + kPhone).entryList(QDir::Files | QDir::Hidden),
              QStringList({"apps.json", "device.json", "running.json"}));
}

} // namespace
} // namespace quorvel::test
