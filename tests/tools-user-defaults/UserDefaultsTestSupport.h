#pragma once

#include "SelectionTestSupport.h"

#include "tools/user-defaults/UserDefaultsViewModel.h"

#include "platform/MacPasteboardAccessing.h"
#include "platform/PropertyList.h"
#include "simulator/SimulatorMutationGate.h"

#include <QMap>

#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace quorvel {

// Readable failure output.
inline void PrintTo(const UserDefaultsError& error, std::ostream* out)
{
    *out << "error(" << error.message().toStdString() << ')';
}
inline void PrintTo(const UserDefaultsOutcome& outcome, std::ostream* out)
{
    *out << (outcome.is<UserDefaultsOutcome::Success>() ? "success(" : outcome.is<UserDefaultsOutcome::Info>() ? "info(" : "failure(")
         << outcome.message().toStdString() << ')';
}
inline void PrintTo(const UserDefaultsLoadState& state, std::ostream* out)
{
    if (const auto* failed = state.as<UserDefaultsLoadState::Failed>())
        *out << "failed(" << failed->error.message().toStdString() << ')';
    else
        *out << (state.is<UserDefaultsLoadState::Idle>() ? "idle" : state.is<UserDefaultsLoadState::Loading>() ? "loading" : "loaded");
}

} // namespace quorvel

namespace quorvel::test {

inline const QString phoneUDID = QStringLiteral("11111111-2222-3333-4444-00000000000A");
inline const QString tabletUDID = QStringLiteral("11111111-2222-3333-4444-00000000000B");
inline const QString notesApp = QStringLiteral("com.example.Notes");
inline const QString shopApp = QStringLiteral("com.example.Shop");

// Runs a change to its outcome on the test's event loop (QCoro::waitFor wants a result type with a
// default value, which an outcome has not).
inline UserDefaultsOutcome await(QCoro::Task<UserDefaultsOutcome>&& task)
{
    std::optional<UserDefaultsOutcome> outcome;
    auto keep = [](QCoro::Task<UserDefaultsOutcome> running, std::optional<UserDefaultsOutcome>& into) -> QCoro::Task<void> {
        into = co_await running;
    };
    QCoro::waitFor(keep(std::move(task), outcome));
    return *outcome;
}

// A scripted `simctl spawn <udid> defaults -container <bundle id> …`: keeps one domain per
// simulator and app in memory and answers export, delete and import the way `defaults` does.
// Operations in `deferred` wait for the test (and act when it completes them); `answers`
// overrides an operation's answer once; `afterImport` stands for an app that writes at once.
class FakeDefaults {
public:
    struct Call {
        QStringList arguments;
        std::optional<QByteArray> standardInput;
        std::optional<double> timeout;
        QString operation() const { return arguments.value(6); }
        QString udid() const { return arguments.value(2); }
        QString bundleIdentifier() const { return arguments.value(5); }
    };

    std::vector<Call> calls;
    std::map<std::pair<QString, QString>, PlistDictionary> domains; // (udid, bundle id) -> domain
    QSet<QString> deferred;
    QMap<QString, std::deque<ProcessRunner::Result>> answers;
    std::vector<std::pair<Call, std::shared_ptr<PendingChild>>> pending;
    std::function<void(PlistDictionary&)> afterImport;

    FakeDefaults() = default;
    FakeDefaults(const FakeDefaults&) = delete;
    FakeDefaults& operator=(const FakeDefaults&) = delete;

    SimctlRunner closure()
    {
        return [this](ProcessRequest request, std::stop_token) {
            return respond(this, std::move(request.arguments), std::move(request.standardInput), request.timeout);
        };
    }

    PlistDictionary& domain(const QString& udid = phoneUDID, const QString& app = notesApp)
    {
        return domains[{udid, app}];
    }

    int count(const QString& operation) const
    {
        int n = 0;
        for (const Call& call : calls)
            n += call.operation() == operation;
        return n;
    }
    QStringList operations() const
    {
        QStringList list;
        for (const Call& call : calls)
            list << call.operation();
        return list;
    }

    // Answers the oldest waiting call of an operation, acting on the domain now; false when none
    // waits.
    bool completeNext(const QString& operation, std::optional<ProcessRunner::Result> result = std::nullopt)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->first.operation() != operation)
                continue;
            auto [call, child] = *it;
            pending.erase(it);
            child->complete(result ? *result : act(call));
            return true;
        }
        return false;
    }

    // What `defaults` does with the call.
    ProcessRunner::Result act(const Call& call)
    {
        const QString operation = call.operation();
        const auto where = std::pair{call.udid(), call.bundleIdentifier()};
        const bool exists = domains.contains(where);
        if (operation == QLatin1String("export"))
            return exitWith(0, *writeXmlPropertyList(PlistValue(exists ? domains[where] : PlistDictionary())));
        if (operation == QLatin1String("delete")) {
            if (call.arguments.size() == 9) {
                const QString key = call.arguments.value(8);
                if (!exists || !domains[where].remove(key))
                    return exitWith(1, {}, ("Could not find key " + key + " in domain " + call.bundleIdentifier())
                                               .toUtf8());
                return exitWith(0);
            }
            if (!exists)
                return exitWith(1, {}, ("Domain (" + call.bundleIdentifier() + ") not found.\n").toUtf8());
            domains.erase(where);
            return exitWith(0);
        }
        if (operation == QLatin1String("import")) {
            const auto parsed = parsePropertyList(call.standardInput.value_or(QByteArray()));
            if (!parsed || !parsed->dictionary())
                return exitWith(1, {}, "Could not parse property list\n");
            domains[where] = *parsed->dictionary();
            if (afterImport)
                afterImport(domains[where]);
            return exitWith(0);
        }
        return exitWith(64, {}, "usage\n");
    }

private:
    static QCoro::Task<ProcessRunner::Result> respond(FakeDefaults* self, QStringList arguments,
                                                      std::optional<QByteArray> input, std::optional<double> timeout)
    {
        Call call{arguments, std::move(input), timeout};
        self->calls.push_back(call);
        if (auto it = self->answers.find(call.operation()); it != self->answers.end() && !it->empty()) {
            ProcessRunner::Result answer = it->front();
            it->pop_front();
            co_return answer;
        }
        if (!self->deferred.contains(call.operation()))
            co_return self->act(call);
        auto child = std::make_shared<PendingChild>(arguments);
        self->pending.emplace_back(call, child);
        co_return co_await *child;
    }
};

// A pasteboard in memory that can be told to refuse.
class FakePasteboard final : public MacPasteboardAccessing {
public:
    std::optional<QString> text;
    bool refuses = false;

    bool writeString(const QString& value) override
    {
        text = refuses ? std::nullopt : std::optional(value);
        return !refuses;
    }
    std::optional<QString> readString() const override { return text; }
    void clear() override { text.reset(); }
};

// Two booted devices, each with Notes and Shop installed; the editor's model over the shared
// selection, a scripted `defaults` and a gate and pasteboard of the test's own.
struct UserDefaultsModelFixture : SelectionFixture {
    FakeDefaults defaultsTool;
    SimulatorMutationGate gate;
    std::shared_ptr<FakePasteboard> pasteboard = std::make_shared<FakePasteboard>();
    std::unique_ptr<UserDefaultsViewModel> model;

    UserDefaultsModelFixture()
    {
        boot(phoneUDID, QStringLiteral("iPhone 15"));
        boot(tabletUDID, QStringLiteral("iPad Air"));
        simulator.appsByUDID = {{phoneUDID, {notesApp, shopApp}}, {tabletUDID, {notesApp, shopApp}}};
    }
    void didBuildSelection() override
    {
        model = std::make_unique<UserDefaultsViewModel>(*selection,
                                                        SimulatorUserDefaultsService(defaultsTool.closure()),
                                                        UserDefaultsFavoritesStore(*defaults), gate, pasteboard);
    }
    void willQuit() override { model.reset(); }
    ~UserDefaultsModelFixture() override { model.reset(); }

    // Chooses the simulator, waits for its app list, then chooses the app.
    void choose(const QString& udid, const std::optional<QString>& app)
    {
        selection->selectSimulator(udid);
        WAIT_UNTIL(appDiscovery->loadedForUDID() == udid);
        selection->selectApp(app);
    }
    // Launched, devices listed, the phone and Notes chosen, nothing loaded yet.
    void launchWithTarget(const QString& udid = phoneUDID, const QString& app = notesApp)
    {
        launch();
        refreshDevices();
        choose(udid, app);
    }
    // The same, with the preferences loaded.
    void launchLoaded(const QString& udid = phoneUDID, const QString& app = notesApp)
    {
        launchWithTarget(udid, app);
        await(model->load());
    }

    QStringList keys() const
    {
        QStringList list;
        for (const UserDefaultsEntry& entry : model->entries())
            list << entry.key;
        return list;
    }
    QStringList filteredKeys() const
    {
        QStringList list;
        for (const UserDefaultsEntry& entry : model->filteredEntries())
            list << entry.key;
        return list;
    }
    std::optional<UserDefaultsTarget> target(const QString& udid = phoneUDID, const QString& app = notesApp) const
    {
        return UserDefaultsTarget{udid, udid == phoneUDID ? QStringLiteral("iPhone 15") : QStringLiteral("iPad Air"),
                                  app, app};
    }
};

// A small domain of every editable kind, a container and data.
inline PlistDictionary sampleDomain()
{
    PlistDictionary domain;
    domain.insert(QStringLiteral("Name"), PlistValue(QStringLiteral("Alex")));
    domain.insert(QStringLiteral("Enabled"), PlistValue(true));
    domain.insert(QStringLiteral("Count"), PlistValue(3));
    domain.insert(QStringLiteral("Scale"), PlistValue(1.5));
    domain.insert(QStringLiteral("Token"), PlistValue(QByteArray("\x01\x02", 2)));
    PlistArray cities{PlistValue(QStringLiteral("Oslo")), PlistValue(QStringLiteral("Lisbon"))};
    domain.insert(QStringLiteral("Cities"), PlistValue(std::move(cities)));
    return domain;
}

} // namespace quorvel::test
