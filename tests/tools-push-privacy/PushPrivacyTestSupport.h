#pragma once

#include "SelectionTestSupport.h"
#include "StandinSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

namespace quorvel::test {

// Points the private temporary root at a folder of the test's own (TMPDIR is read on every use).
struct PrivateTemporaryRoot {
    TempDir folder;
    ScopedVariable tmpdir{"TMPDIR", QFile::encodeName(folder.path())};

    QString root() const { return folder.filePath(QStringLiteral("quorvel-%1").arg(::getuid())); }
    // What is left below the root whose name begins with "Quorvel-Push-".
    QStringList pushFolders() const
    {
        return QDir(root()).entryList({QStringLiteral("Quorvel-Push-*")},
                                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

} // namespace quorvel::test

#include "tools/push-privacy/PushSenderViewModel.h"

#include <memory>

namespace quorvel::test {

inline const QString phoneUDID = QStringLiteral("11111111-2222-3333-4444-00000000000A");
inline const QString tabletUDID = QStringLiteral("11111111-2222-3333-4444-00000000000B");
inline const QString notesApp = QStringLiteral("com.example.Notes");
inline const QString shopApp = QStringLiteral("com.example.Shop");

// Two booted devices, each with Notes and Shop installed; nothing chosen until the test does.
struct TwoDeviceFixture : SelectionFixture {
    TwoDeviceFixture()
    {
        boot(phoneUDID, QStringLiteral("iPhone 15"));
        boot(tabletUDID, QStringLiteral("iPad Air"));
        simulator.appsByUDID = {{phoneUDID, {notesApp, shopApp}}, {tabletUDID, {notesApp, shopApp}}};
    }

    // Chooses the simulator, waits for its app list, then chooses the app.
    void choose(const QString& udid, const std::optional<QString>& app)
    {
        selection->selectSimulator(udid);
        WAIT_UNTIL(appDiscovery->loadedForUDID() == udid);
        selection->selectApp(app);
    }
};

// The Push model over the shared selection, with a private temporary root of its own.
struct PushModelFixture : TwoDeviceFixture {
    PrivateTemporaryRoot temporary;
    std::unique_ptr<PushSenderViewModel> model;

    void didBuildSelection() override
    {
        model = std::make_unique<PushSenderViewModel>(*selection, PushSenderService(simulator.closure()),
                                                      PushHistoryStore(*defaults));
    }
    void willQuit() override { model.reset(); }
    ~PushModelFixture() override { model.reset(); }

    // Launched, devices listed, the phone and Notes chosen.
    void launchWithTarget()
    {
        launch();
        refreshDevices();
        choose(phoneUDID, notesApp);
    }

    QString describeState() const
    {
        const PushSendState& state = model->state();
        if (state.is<PushSendState::Idle>())
            return QStringLiteral("idle");
        if (state.isSending())
            return QStringLiteral("sending");
        if (const auto* success = state.as<PushSendState::Success>())
            return QStringLiteral("sent to %1 on %2").arg(success->bundleIdentifier, success->simulatorName);
        return QStringLiteral("failed: ") + state.as<PushSendState::Failure>()->error.message();
    }
};

} // namespace quorvel::test

#include <nlohmann/json.hpp>

namespace quorvel::test {

#ifdef QUORVEL_STANDIN_XCRUN
// The simulator stand-in's demo set in a state folder of the test's own; Quorvel's simctl is the
// stand-in while this lives.
struct StandinDemo {
    static inline const QString phone = demo::phone;
    static inline const QString tablet = demo::pad;
    static inline const QString shutDownPhone = demo::shutDownPhone;

    TempDir dir;
    StandinHome standin{dir.filePath(QStringLiteral("standin"))};

    StandinDemo() { standin.layOutDemo(); }

    QString servicesFile(const QString& udid, const QString& name) const
    {
        return dir.filePath(QStringLiteral("standin/devices/%1/services/%2").arg(udid, name));
    }
};
#endif

} // namespace quorvel::test

#include "tools/push-privacy/PrivacyPermissionsViewModel.h"

namespace quorvel::test {

// The privacy model over the shared selection and the scripted simctl.
struct PrivacyModelFixture : TwoDeviceFixture {
    std::unique_ptr<PrivacyPermissionsViewModel> model;

    void didBuildSelection() override
    {
        model = std::make_unique<PrivacyPermissionsViewModel>(*selection, SimulatorPrivacyService(simulator.closure()));
    }
    void willQuit() override { model.reset(); }
    ~PrivacyModelFixture() override { model.reset(); }

    // Launched, devices listed, the phone and Notes chosen.
    void launchWithTarget()
    {
        launch();
        refreshDevices();
        choose(phoneUDID, notesApp);
    }

    PrivacyTarget target(const QString& udid = phoneUDID, const QString& app = notesApp) const
    {
        return PrivacyTarget{udid, udid == phoneUDID ? QStringLiteral("iPhone 15") : QStringLiteral("iPad Air"), app,
                             app};
    }

    // "success: …", "info: …", "failure: …" or "none".
    QString visibleOutcome() const
    {
        const std::optional<PrivacyOutcome> outcome = model->visibleOutcome();
        if (!outcome)
            return QStringLiteral("none");
        if (const auto* success = outcome->as<PrivacyOutcome::Success>())
            return QStringLiteral("success: ") + success->text;
        if (const auto* info = outcome->as<PrivacyOutcome::Info>())
            return QStringLiteral("info: ") + info->text;
        return QStringLiteral("failure: ") + outcome->as<PrivacyOutcome::Failure>()->error.message();
    }
};

} // namespace quorvel::test
