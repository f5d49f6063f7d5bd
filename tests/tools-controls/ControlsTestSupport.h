#pragma once

#include "SelectionTestSupport.h"

#include "tools/controls/SimulatorControlsViewModel.h"

#include <memory>

namespace quorvel::test {

inline const QString phone = demo::phone;
inline const QString tablet = demo::pad;

// The Controls model over the shared selection and a scripted simctl. `ui` and `status_bar`
// answer an empty success unless a test queues answers or defers them.
struct ControlsFixture : SelectionFixture {
    std::unique_ptr<SimulatorControlsViewModel> model;

    void didBuildSelection() override
    {
        model = std::make_unique<SimulatorControlsViewModel>(*selection, SimulatorControlsService(simulator.closure()),
                                                             SimulatorControlsPersistence{.defaults = defaults.get()});
    }
    void willQuit() override { model.reset(); }

    // Launches with these devices listed and the device list loaded.
    void start(QList<FakeSimulator::Device> devices)
    {
        simulator.devices = std::move(devices);
        launch();
        refreshDevices();
        simulator.calls.clear();
    }
    void startWithPhoneAndTablet()
    {
        start({{phone, QStringLiteral("iPhone 15 Pro")}, {tablet, QStringLiteral("iPad Air")}});
    }

    void answer(const QString& verb, ProcessRunner::Result result) { simulator.answers[verb].push_back(result); }
    void answerUi(const QByteArray& standardOutput) { answer(QStringLiteral("ui"), exitWith(0, standardOutput)); }

    // The controls' commands, each as its verb and its arguments after the UDID.
    QStringList actions() const
    {
        QStringList list;
        for (const auto& call : simulator.calls)
            if (call.arguments.value(1) == QLatin1String("ui")
                || call.arguments.value(1) == QLatin1String("status_bar"))
                list << call.arguments.value(1) + " " + call.arguments.mid(3).join(' ');
        return list;
    }
};

} // namespace quorvel::test
