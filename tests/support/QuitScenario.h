#pragma once

#include "CopyScenario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace quorvel::test {

// Quitting, measured in a second copy of the test program: the copy runs one scenario, registered
// only when the variable is set, that starts some work, says so on its standard output when it
// begins to quit, and ends the way the program does.
inline constexpr char quitScenarioVariable[] = "QUORVEL_QUIT_SCENARIO";
inline constexpr char quittingLine[] = "quitting now";

inline bool isQuitScenarioCopy()
{
    return qEnvironmentVariableIsSet(quitScenarioVariable);
}

// Registers a quit scenario, for the copy only.
template <typename Scenario>
bool registerQuitScenario(const char* suite, const char* name,
                          std::source_location where = std::source_location::current())
{
    return registerCopyScenario<Scenario>(quitScenarioVariable, suite, name, where);
}

// In the copy: the moment the test measures from.
inline void announceQuitting()
{
    std::printf("%s\n", quittingLine);
    std::fflush(stdout);
}

// Runs the scenarios that `filter` names in a copy of this program; the milliseconds from their
// announcement to the copy's end, or nothing when the copy never announced or did not end within
// `limit` milliseconds. `succeeded` tells whether the copy ended with status 0.
inline std::optional<qint64> millisecondsFromQuitToEnd(const QString& filter, int limit, bool* succeeded = nullptr)
{
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(quitScenarioVariable), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::SeparateChannels);
    copy.setReadChannel(QProcess::StandardOutput);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!copy.waitForStarted())
        return std::nullopt;
    QElapsedTimer total;
    total.start();
    QByteArray output;
    std::optional<QElapsedTimer> sinceQuit;
    while (!sinceQuit && copy.state() != QProcess::NotRunning && total.elapsed() < limit) {
        copy.waitForReadyRead(50);
        output += copy.readAllStandardOutput();
        if (output.contains(quittingLine)) {
            sinceQuit.emplace();
            sinceQuit->start();
        }
    }
    const bool ended = copy.waitForFinished(limit);
    const qint64 elapsed = sinceQuit ? sinceQuit->elapsed() : 0;
    output += copy.readAllStandardOutput();
    const QByteArray errors = copy.readAllStandardError();
    if (!ended) {
        copy.kill();
        copy.waitForFinished();
    }
    if (succeeded)
        *succeeded = ended && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
    if (!sinceQuit || !ended) {
        ADD_FAILURE() << "the copy " << (sinceQuit ? "did not end" : "never began to quit") << "; its output:\n"
                      << output.toStdString() << errors.toStdString();
        return std::nullopt;
    }
    return elapsed;
}

} // namespace quorvel::test
