// What the program itself has loaded once launched and at rest: the libraries that only one tool's
// rarer work needs are not among them.
#include "platform/UserDefaults.h"
#include "process/ProcessRunner.h"
#include "telemetry/AnalyticsSettingsStore.h"
#include "telemetry/CrashReportSettingsStore.h"

#include "ChildProcess.h"
#include "SelectionTestSupport.h"
#include "TestSupport.h"
#include "XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#ifdef QUORVEL_EXECUTABLE

namespace quorvel {
namespace {

using namespace test;

// The files mapped into the process, by name.
QStringList mappedLibraries(pid_t pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0)
            names.append(QFileInfo(QString::fromLocal8Bit(line.mid(path))).fileName());
    }
    names.removeDuplicates();
    return names;
}

TEST(LaunchFootprint, AtRestNoMoviePdfOrSecretsLibraryIsLoaded)
{
    TempDir home;
    {
        // Both questions answered: no window opens.
        UserDefaults defaults(home.filePath("config/Quorvel/Quorvel.plist"));
        defaults.setBoolean(AnalyticsSettingsStore::enabledKey, false);
        defaults.setBoolean(CrashReportSettingsStore::enabledKey, false);
    }
    ASSERT_TRUE(QDir().mkpath(home.filePath("run")));
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedVariable standin("SIMCTL_STANDIN_HOME", QFile::encodeName(home.filePath("standin")));
    const auto demo = await(ProcessRunner::run(QUORVEL_STANDIN_XCRUN, {"simctl", "standin-demo"}));
    ASSERT_TRUE(demo && demo->succeeded());

    const QMap<QByteArray, QByteArray> environment{
        {"HOME", QFile::encodeName(home.path())},
        {"XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config"))},
        {"XDG_DATA_HOME", QFile::encodeName(home.filePath("data"))},
        {"XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache"))},
        {"XDG_RUNTIME_DIR", QFile::encodeName(home.filePath("run"))},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN},
        {"SIMCTL_STANDIN_HOME", QFile::encodeName(home.filePath("standin"))},
    };
    auto quorvel = ChildProcess::start({QUORVEL_EXECUTABLE}, environment);
    ASSERT_TRUE(quorvel) << "the program did not start";
    ASSERT_TRUE(spinUntil(
        [&] { return QFileInfo(home.filePath("data/Quorvel/CrashReports/session.json")).isFile(); }, 10000))
        << "the launch never finished";
    QThread::msleep(1000); // the launch's own background work answers

    const QStringList loaded = mappedLibraries(quorvel->pid());
    ASSERT_TRUE(loaded.contains(QStringLiteral("libquorvel_tools_capture.so"))) << loaded.join(u' ').toStdString();
    for (const QString& library : loaded) {
        for (const char* unwanted :
             {"libavformat.so", "libavcodec.so", "libavutil.so", "libQt6Multimedia.so", "libQt6Pdf.so",
              "libQt6PdfWidgets.so", "libquorvel_tools_capture_player.so", "libquorvel_ui_kit_pdf.so",
              "libsecret-1.so"})
            EXPECT_FALSE(library.startsWith(QLatin1String(unwanted))) << library.toStdString();
    }
    EXPECT_TRUE(quorvel->isRunning());
}

} // namespace
} // namespace quorvel

#endif
