#pragma once

#include "RunEventsUntil.h"

#include "SandboxTestSupport.h"
#include "SelectionTestSupport.h"

#include "tools/sandbox/SandboxBrowserViewModel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace quorvel::test {

// The browser model over the shared selection of a scripted simulator: A and B booted, A chosen
// with its app X, whose container (Documents, Library/Preferences, tmp) exists on disk.
struct BrowserFixture : SelectionFixture {
    std::unique_ptr<SandboxBrowserViewModel> model;

    void didBuildSelection() override
    {
        model = std::make_unique<SandboxBrowserViewModel>(*selection, SimulatorContainerService(simulator.closure()),
                                                          SandboxFileSystemService{});
    }
    void willQuit() override { model.reset(); }
    ~BrowserFixture() override
    {
        // Reads, imports and exports still on a worker thread resume before the model goes; a
        // page over it has gone already, as when the window closes in the middle of a load.
        EXPECT_TRUE(finishBackgroundWork());
        model.reset();
    }

    BrowserFixture()
    {
        boot(QStringLiteral("A"));
        boot(QStringLiteral("B"));
        simulator.appsByUDID = {{QStringLiteral("A"), {QStringLiteral("X"), QStringLiteral("W")}},
                                {QStringLiteral("B"), {QStringLiteral("Y")}}};
        launch();
        refreshDevices();
        choose(QStringLiteral("A"), QStringLiteral("X"));
        makeContainer(QStringLiteral("A"), QStringLiteral("X"));
    }

    void choose(const QString& udid, const std::optional<QString>& bundle)
    {
        selection->selectSimulator(udid);
        WAIT_UNTIL(appDiscovery->loadedForUDID() == udid);
        selection->selectApp(bundle);
    }

    QString container(const QString& udid = QStringLiteral("A"), const QString& bundle = QStringLiteral("X")) const
    {
        return simulator.containerRoot + "/" + udid + "/" + bundle;
    }
    QString at(const QString& relativePath) const { return container() + "/" + relativePath; }

    void makeContainer(const QString& udid, const QString& bundle)
    {
        for (const char* folder : {"Documents", "Library/Preferences", "tmp"})
            makeFolder(container(udid, bundle) + "/" + folder);
    }

    // The listing as one line: its state, and the names of what it lists.
    QString listing() const
    {
        const SandboxLoadState& state = model->currentListing();
        if (state.is<SandboxLoadState::Idle>())
            return QStringLiteral("idle");
        if (state.is<SandboxLoadState::Loading>())
            return QStringLiteral("loading");
        if (state.is<SandboxLoadState::Empty>())
            return QStringLiteral("empty");
        if (const auto* failure = state.as<SandboxLoadState::Failure>())
            return "failure: " + describe(failure->error);
        return "loaded: " + names(state.as<SandboxLoadState::Loaded>()->items).join(", ");
    }

    QString selected() const { return model->selectedItem() ? model->selectedItem()->relativePath : "-"; }
    QString operationError() const
    {
        return model->operationError() ? describe(*model->operationError()) : QStringLiteral("-");
    }

    void openSession() { await(model->openSession()); }
    // Opens the session and enters the folders of a path, one level after another.
    void enter(const QStringList& levels)
    {
        for (const QString& level : levels) {
            const auto* loaded = model->currentListing().as<SandboxLoadState::Loaded>();
            ASSERT_TRUE(loaded) << listing().toStdString();
            const auto found = std::find_if(loaded->items.begin(), loaded->items.end(),
                                            [&](const SandboxItem& item) { return item.name == level; });
            ASSERT_NE(found, loaded->items.end()) << level.toStdString();
            model->openFolder(*found);
            settle();
        }
    }
    // Lets started loads finish: a load shows Loading from the call that starts it until its answer
    // is back from the worker thread.
    void settle()
    {
        ASSERT_TRUE(eventually([&] { return !model->currentListing().is<SandboxLoadState::Loading>(); },
                               "the listing to load"));
        processEvents();
    }
    std::optional<SandboxItem> listed(const QString& name) const
    {
        if (const auto* loaded = model->currentListing().as<SandboxLoadState::Loaded>())
            for (const SandboxItem& item : loaded->items)
                if (item.name == name)
                    return item;
        return std::nullopt;
    }
};

} // namespace quorvel::test
