// Privacy changes through the simulator stand-in, run as a real child process.
#include "PushPrivacyTestSupport.h"

#include "simulator/SimulatorPrivacyService.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test {
namespace {

using S = SimulatorPrivacyServiceType;
using A = SimulatorPrivacyAction;
using E = SimulatorPrivacyError;

// The grants the stand-in keeps for the phone: app -> service -> "granted" | "revoked".
nlohmann::json grants(const StandinDemo& demo)
{
    QFile file(demo.servicesFile(StandinDemo::phone, "privacy.json"));
    // A missing file reads as an empty object, which lets the tests below state "nothing was
    // changed" as a comparison with {}.
    if (!file.open(QIODevice::ReadOnly))
        return nlohmann::json::object();
    return nlohmann::json::parse(file.readAll().toStdString());
}

TEST(PrivacyStandinTest, grantRevokeResetAndResetAllChangeTheDevicesState)
{
    StandinDemo demo;
    SimulatorPrivacyService service(makeSimctlRunner());
    // Waits for each change before returning, so the state file can be read straight after a call.
    const auto perform = [&](A action, S type, const QString& app = notesApp) {
        return await(service.perform(action, type, app, StandinDemo::phone));
    };
    ASSERT_TRUE(perform(A::grant, S::photos));
    ASSERT_TRUE(perform(A::revoke, S::locationAlways));
    ASSERT_TRUE(perform(A::grant, S::contactsLimited));
    ASSERT_TRUE(perform(A::grant, S::microphone, shopApp));
    EXPECT_EQ(grants(demo), nlohmann::json::parse(R"({
        "com.example.Notes": {"photos": "granted", "location-always": "revoked", "contacts-limited": "granted"},
        "com.example.Shop": {"microphone": "granted"}})"));

    // Reset removes the entry, whereas revoke keeps it with the value "revoked". Only photos goes
    // here; the other two services stay.
    ASSERT_TRUE(perform(A::reset, S::photos));
    EXPECT_EQ(grants(demo)["com.example.Notes"],
              nlohmann::json::parse(R"({"location-always": "revoked", "contacts-limited": "granted"})"));
    // The app's own key disappears along with its services; an empty object left under it would
    // fail the comparison.
    ASSERT_TRUE(perform(A::reset, S::all));
    EXPECT_EQ(grants(demo), nlohmann::json::parse(R"({"com.example.Shop": {"microphone": "granted"}})"))
        << "only the one app";
}

TEST(PrivacyStandinTest, failuresComeBackInTheUsersWords)
{
    StandinDemo demo;
    SimulatorPrivacyService service(makeSimctlRunner());
    EXPECT_EQ(await(service.perform(A::grant, S::photos, QStringLiteral("com.example.Gone"), StandinDemo::phone)),
              std::unexpected(E(E::AppNotInstalled{"com.example.Gone"})));
    EXPECT_EQ(await(service.perform(A::grant, S::photos, notesApp, StandinDemo::shutDownPhone)),
              std::unexpected(E(E::SimulatorNotBooted{})));
    {
        // The fault gives exit status 70 and a diagnostic, and both must arrive in ProcessFailure.
        // The enclosing braces end the variable's life before the next case.
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_PRIVACY", "exit:70:Service is unavailable.");
        EXPECT_EQ(await(service.perform(A::grant, S::siri, notesApp, StandinDemo::phone)),
                  std::unexpected(E(E::ProcessFailure{70, "Service is unavailable."})));
    }
    {
        // The first test changes this same app successfully, so the error here comes from
        // appinfo's exit status 3 alone.
        ScopedVariable fault("SIMCTL_STANDIN_FAULT_APPINFO", "exit:3");
        EXPECT_EQ(await(service.perform(A::grant, S::siri, notesApp, StandinDemo::phone)),
                  std::unexpected(E(E::AppNotInstalled{notesApp})));
    }
    // None of the four failed attempts may leave a grant behind.
    EXPECT_EQ(grants(demo), nlohmann::json::object());
}

TEST(PrivacyStandinTest, aCancelledChangeLeavesNoChildRunning)
{
    StandinDemo demo;
    // Keeps the privacy child alive until it is stopped, so the cancellation below meets a running
    // process.
    ScopedVariable fault("SIMCTL_STANDIN_FAULT_PRIVACY", "hang");
    SimulatorPrivacyService service(makeSimctlRunner());
    std::stop_source stop;
    auto performing = service.perform(A::grant, S::photos, notesApp, StandinDemo::phone, stop.get_token());

    // The stand-in logs each invocation, with its pid, before a fault acts.
    qint64 pid = 0;
    // Rereads the whole log on each round until a privacy line gives a pid. The appinfo call is
    // logged too and has to be passed over.
    ASSERT_TRUE(runEventsUntil([&] {
        QFile log(demo.dir.filePath("standin/invocations.log"));
        if (!log.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            const auto json = nlohmann::json::parse(line.toStdString());
            if (json["argv"].size() > 1 && json["argv"][1] == "privacy")
                pid = json["pid"].get<qint64>();
        }
        return pid != 0;
    }));
    // Signal 0 delivers nothing and only asks whether the process exists. Without this check, a
    // child that had ended early would make the test pass for the wrong reason.
    ASSERT_EQ(::kill(pid_t(pid), 0), 0) << "the child hangs";
    stop.request_stop();
    EXPECT_EQ(await(std::move(performing)), std::unexpected(E(E::OperationCancelled{})));
    // A child that has ended but was not waited for still counts as existing, so a failing kill
    // shows that it was also reaped.
    EXPECT_EQ(::kill(pid_t(pid), 0), -1);
    EXPECT_EQ(errno, ESRCH) << "ended and reaped";
    EXPECT_EQ(grants(demo), nlohmann::json::object());
}

} // namespace
} // namespace quorvel::test

#endif
