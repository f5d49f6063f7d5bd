#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace quorvel::test {

struct StandinRun {
    bool finished = false;
    bool crashed = false; // ended by a signal
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

using Environment = QMap<QString, QString>;

// Runs the stand-in as a child process against a state folder of its own.
class StandinFixture : public ::testing::Test {
protected:
    static constexpr const char* kPhone = "D3A0C1E5-15F0-4C2B-9E61-0000000000A1"; // demo, booted
    static constexpr const char* kPad = "D3A0C1E5-15F0-4C2B-9E61-0000000000A2";   // demo, booted
    static constexpr const char* kSE = "D3A0C1E5-15F0-4C2B-9E61-0000000000A3";    // demo, shut down

    void SetUp() override;

    QString home() const { return m_home.path(); }
    QProcessEnvironment environment(const Environment& extra = {}) const;
    // "simctl" is put in front of the arguments.
    StandinRun run(const QStringList& arguments, const Environment& extra = {}) const;
    // As run, with these bytes on standard input.
    StandinRun runWithInput(const QStringList& arguments, const QByteArray& input, const Environment& extra = {}) const;
    StandinRun runRaw(const QStringList& arguments, const Environment& extra = {}) const;
    std::unique_ptr<QProcess> start(const QStringList& arguments, const Environment& extra = {}) const;
    static StandinRun finish(QProcess& process);
    // Adds what a running child writes to standard error to seen until seen holds text; false when
    // the time is up (the hang deadline unless given) or the child ended first.
    static bool waitForStandardError(QProcess& process, QByteArray& seen, const QByteArray& text,
                                     int milliseconds = -1);
    // Gone or a zombie, whatever QProcess has noticed yet.
    static bool hasEnded(const QProcess& process);
    // Whether the child's main thread holds the signal back (blocked, to wait for it itself).
    static bool blocksSignal(const QProcess& process, int signal);
    // How many times the stand-in was run with this subcommand, as its invocation log says.
    int invocations(const QString& verb) const;

    void layOutDemo() const;
    nlohmann::json deviceList() const;
    std::optional<nlohmann::json> listedDevice(const QString& udid) const;
    nlohmann::ordered_json listApps(const QString& udid) const;
    QString container(const QString& udid, const QString& bundleIdentifier, const QString& kind = "data") const;
    // Writes a minimal .app folder with an XML Info.plist.
    QString makeApp(const QString& folder, const QString& bundleIdentifier, const QString& name = "Probe") const;

private:
    TempDir m_home;
};

// Prints a run for failure messages.
std::string describe(const StandinRun& run);

} // namespace quorvel::test
