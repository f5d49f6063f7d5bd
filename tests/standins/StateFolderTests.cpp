// The state folder of the simulator stand-in: the invocation log, the default place and
// concurrent invocations.

#include "StandinFixture.h"
#include "StandinSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace quorvel::test {
namespace {

using StateFolder = StandinFixture;

// The three commands run one after another, so the log must hold one line for each of them in the
// order they were started.
TEST_F(StateFolder, EveryInvocationIsOneJsonLineWithTimePidAndArguments)
{
    // The quotes and the tab of the last argument are the hard case: unescaped, either would make
    // its line invalid JSON.
    const QList<QStringList> invocations {
        {"list", "devices", "--json"},
        {"listapps", "booted"},
        {"openurl", "booted", "weird \"quoted\"\targ"},
    };
    for (const QStringList& arguments : invocations)
        run(arguments);

    // The trim takes off the last line's newline, which would otherwise give split an empty fourth
    // part.
    const QList<QByteArray> lines = readFile(home() + "/invocations.log").trimmed().split('\n');
    // An assertion, since the loop below uses the line's index to reach into the invocations.
    ASSERT_EQ(lines.size(), invocations.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // With exceptions turned off, text that is no JSON comes back as a discarded value, which
        // the next line can report together with the text.
        const auto line = nlohmann::json::parse(lines[i].toStdString(), nullptr, false);
        ASSERT_FALSE(line.is_discarded()) << lines[i].toStdString();
        EXPECT_TRUE(line["time"].is_string());
        EXPECT_GT(line["pid"].get<qint64>(), 0);
        // The braces make an array, not a string: for the second invocation the loop builds
        // ["simctl", "listapps", "booted"].
        nlohmann::json expected = {"simctl"};
        for (const QString& argument : invocations[i])
            expected.push_back(argument.toStdString());
        EXPECT_EQ(line["argv"], expected);
    }
}

TEST_F(StateFolder, WithoutTheVariableTheStateLivesUnderTheHomeFolder)
{
    // The pretended home lies inside the test's own state folder, so the user's real one stays
    // untouched.
    const QString fakeHome = home() + "/user";
    QDir().mkpath(fakeHome);
    QProcess process;
    QProcessEnvironment env = environment();
    // The variable has to be absent from the process's environment, as it names the state folder
    // that the other tests use.
    env.remove("SIMCTL_STANDIN_HOME");
    env.insert("HOME", fakeHome);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUORVEL_STANDIN_XCRUN), {"simctl", "create", "Phone", "iPhone 15"});
    const StandinRun result = finish(process);
    // The path below is built from the printed identifier, so a failed create must stop the test
    // here.
    ASSERT_EQ(result.exitCode, 0) << describe(result);
    const QString udid = QString::fromUtf8(result.out).trimmed();
    EXPECT_TRUE(QFileInfo::exists(fakeHome + "/.local/share/simctl-standin/devices/" + udid + "/device.json"));
}

// Starts 32 processes, four in each of eight rounds, before waiting for the first, so that
// installs, creations, launches and listings overlap on one state folder.
TEST_F(StateFolder, ConcurrentChangesAreNeitherLostNorTorn)
{
    layOutDemo();
    constexpr int kApps = 8;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < kApps; ++i) {
        // Each round has a source folder and an identifier of its own, src0 with com.example.Load0
        // and so on, so that a lost install can be told by its number.
        const QString app = makeApp(home() + "/src" + QString::number(i), QStringLiteral("com.example.Load%1").arg(i));
        processes.push_back(start({"install", kPhone, app}));
        processes.push_back(start({"create", QStringLiteral("Load %1").arg(i), "iPhone 15"}));
        processes.push_back(start({"launch", kPhone, "com.example.Notes"}));
        processes.push_back(start({"list", "devices", "--json"}));
    }
    // A set, so that equal outputs fall together: eight launches that print the same leave one
    // entry.
    QSet<QByteArray> launchOutputs;
    for (auto& process : processes) {
        const StandinRun result = finish(*process);
        // The subcommand is at index 1, behind the argument that comes before those given to
        // start.
        if (process->arguments().value(1) == "launch")
            launchOutputs.insert(result.out);
        EXPECT_EQ(result.exitCode, 0) << describe(result);
        if (process->arguments().value(1) == "list") {
            // A listing that read a half-written file would show here as broken JSON or, above, as
            // a failed exit.
            EXPECT_FALSE(nlohmann::json::parse(result.out.toStdString(), nullptr, false).is_discarded());
        }
    }

    const auto apps = listApps(kPhone);
    for (int i = 0; i < kApps; ++i)
        EXPECT_TRUE(apps.contains(QStringLiteral("com.example.Load%1").arg(i).toStdString())) << i;
    std::size_t devices = 0;
    // Kept in a variable because items() only refers to the JSON it is called on, which has to
    // outlive the loop.
    const auto listed = deviceList();
    for (const auto& [runtime, list] : listed["devices"].items())
        devices += list.size();
    // The demo set's three devices and the eight created here make 11; fewer means that one
    // creation overwrote another.
    EXPECT_EQ(devices, 3u + kApps);
    // Every launch saw the app that the first one started.
    EXPECT_EQ(launchOutputs.size(), 1);
    EXPECT_TRUE(launchOutputs.contains(run({"launch", kPhone, "com.example.Notes"}).out));
    // No temporary files are left in the device folder.
    EXPECT_EQ(QDir(home() + "/devices/" + kPhone).entryList(QDir::Files | QDir::Hidden),
              QStringList({"apps.json", "device.json", "running.json"}));
}

// The tests copy the demo set that the stand-in laid out once: the copy must be the stand-in's own
// state in its new folder, answering and holding what a demo set laid out there would, but for the
// containers' random names and the times of the devices' boots.
TEST_F(StateFolder, ACopiedDemoSetIsOneLaidOutInItsFolder)
{
    layOutDemo();
    TempDir fresh;
    const Environment there {{"SIMCTL_STANDIN_HOME", fresh.path()}};
    // The second demo set is laid out directly in the fresh folder, to be compared with the one
    // under home().
    ASSERT_EQ(run({"standin-demo"}, there).exitCode, 0);

    const QRegularExpression uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    const QRegularExpression time(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z"));
    // Makes texts from the two folders comparable: the folder's own path, random identifiers and
    // times become fixed marks, so that a container's path reads <state>/.../<uuid>/... in both.
    const auto normalised = [&](const QByteArray& bytes, const QString& folder) {
        QByteArray text = bytes;
        text.replace(QFile::encodeName(folder), "<state>");
        return QString::fromUtf8(text).replace(uuid, QStringLiteral("<uuid>")).replace(time, QStringLiteral("<time>"));
    };
    const QList<QStringList> questions {
        {"list", "devices", "--json"},
        {"listapps", kPhone},
        {"listapps", kPad},
        {"listapps", kSE},
        {"get_app_container", kPhone, "com.example.Notes", "data"},
        {"get_app_container", kPad, "com.example.Shop", "app"},
        {"get_app_container", kPhone, "com.example.Notes", "group.com.example.notes"},
        {"spawn", kPhone, "defaults", "-container", "com.example.Notes", "export", "com.example.Notes", "-"},
    };
    for (const QStringList& question : questions) {
        SCOPED_TRACE(question.join(' ').toStdString());
        const StandinRun copied = run(question);
        const StandinRun laidOut = run(question, there);
        // Exit codes are compared with each other and not with 0: what matters is that both
        // folders answer alike.
        EXPECT_EQ(copied.exitCode, laidOut.exitCode);
        EXPECT_EQ(normalised(copied.out, home()), normalised(laidOut.out, fresh.path()));
    }

    // Every file and folder, its permissions and its bytes; the invocation logs differ by their
    // times and processes and by what was asked above.
    const auto tree = [&](const QString& folder) {
        // One entry for each item: its path below the folder, its permissions in hexadecimal and,
        // for a file, a hash of its normalised bytes. A file of the user's own with mode 0644 has
        // 6644 in the middle.
        QStringList entries;
        QDirIterator items(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (items.hasNext()) {
            const QFileInfo item = items.nextFileInfo();
            QString entry = item.filePath().mid(folder.size()).replace(uuid, QStringLiteral("<uuid>"))
                          + u' ' + QString::number(int(item.permissions()), 16);
            // The log is still listed with its path and permissions; only its hash is left out.
            if (item.isFile() && item.fileName() != QLatin1String("invocations.log"))
                entry += u' ' + QString::fromLatin1(QCryptographicHash::hash(normalised(readFile(item.filePath()), folder).toUtf8(),
                                                                             QCryptographicHash::Sha1).toHex());
            entries << entry;
        }
        // The set differences below need sorted input, and the iterator promises no order.
        std::ranges::sort(entries);
        return entries;
    };
    const QStringList copiedTree = tree(home());
    const QStringList laidOutTree = tree(fresh.path());
    QStringList onlyCopied;
    QStringList onlyLaidOut;
    // Shows just the entries that differ, not two whole trees. Repeated entries count: if a path
    // with <uuid> occurs three times on one side and twice on the other, one is left over.
    std::ranges::set_difference(copiedTree, laidOutTree, std::back_inserter(onlyCopied));
    std::ranges::set_difference(laidOutTree, copiedTree, std::back_inserter(onlyLaidOut));
    EXPECT_EQ(onlyCopied, QStringList());
    EXPECT_EQ(onlyLaidOut, QStringList());
}

} // namespace
} // namespace quorvel::test
