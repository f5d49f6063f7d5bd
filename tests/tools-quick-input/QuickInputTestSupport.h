#pragma once

#include "FakeRunClosure.h"
#include "RunEventsUntil.h"
#include "SelectionTestSupport.h"
#include "TestSupport.h"

#include "tools/quick-input/QuickInputViewModel.h"
#include "tools/quick-input/SimulatorPasteboardService.h"

#include "platform/MacPasteboardAccessing.h"
#include "platform/QuickInputSecretStoring.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QWaitCondition>
#include <QStringList>

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// Readable failure output.
inline void PrintTo(const QuickInputOutcome& outcome, std::ostream* out)
{
    *out << '"' << outcome.message().toStdString() << '"';
}
inline void PrintTo(const SimulatorPasteboardFailure& failure, std::ostream* out)
{
    *out << '"' << failure.message().toStdString() << '"';
}

} // namespace quorvel

namespace quorvel::test {

inline const QString phoneUDID = demo::phone;
inline const QString tabletUDID = demo::pad;
inline const QString offUDID = demo::shutDownPhone;

// simctl's pbcopy, pbpaste and pbsync over an in-memory clipboard per simulator. Every call is
// recorded with its standard input and environment; `answers` overrides a verb's answer once, in
// order; verbs in `deferred` wait for the test (completeNext).
class FakePasteboardSimctl {
public:
    struct Call {
        QString executable;
        QStringList arguments;
        std::optional<QByteArray> standardInput;
        QMap<QString, QString> environment;
        std::optional<double> timeout;
        QString verb() const { return arguments.value(1); }
    };

    std::vector<Call> calls;
    QHash<QString, QByteArray> clipboards; // by UDID
    // What pbsync host copies: the desktop clipboard's text at that moment; none makes it fail.
    std::function<std::optional<QString>()> hostClipboard = [] { return std::optional<QString>(); };
    QMap<QString, std::deque<ProcessRunner::Result>> answers;
    QSet<QString> deferred;
    std::vector<std::shared_ptr<PendingChild>> pending;

    FakePasteboardSimctl() = default;
    FakePasteboardSimctl(const FakePasteboardSimctl&) = delete;
    FakePasteboardSimctl& operator=(const FakePasteboardSimctl&) = delete;

    SimctlRunner closure()
    {
        return [this](ProcessRequest request, std::stop_token stop) {
            calls.push_back({request.executable, request.arguments, request.standardInput,
                             request.environmentOverrides, request.timeout});
            return respond(this, std::move(request.arguments), std::move(request.standardInput), std::move(stop));
        };
    }

    QStringList verbs() const
    {
        QStringList list;
        for (const Call& call : calls)
            list << call.verb();
        return list;
    }
    int count(const QString& verb) const { return int(verbs().count(verb)); }

    bool completeNext(std::optional<ProcessRunner::Result> result = std::nullopt)
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if ((*it)->isCompleted())
                continue;
            const std::shared_ptr<PendingChild> child = *it;
            pending.erase(it);
            child->complete(result ? *result : answer(child->arguments, m_pendingInput[child.get()]));
            return true;
        }
        return false;
    }

    ProcessRunner::Result answer(const QStringList& arguments, const std::optional<QByteArray>& input)
    {
        const QString verb = arguments.value(1);
        if (verb == QLatin1String("pbcopy")) {
            clipboards[arguments.value(2)] = input.value_or(QByteArray());
            return exitWith(0);
        }
        if (verb == QLatin1String("pbpaste"))
            return exitWith(0, clipboards.value(arguments.value(2)));
        if (verb == QLatin1String("pbsync")) {
            const std::optional<QString> host = hostClipboard();
            if (!host)
                return exitWith(1, {}, "The host pasteboard holds no text.\n");
            clipboards[arguments.value(3)] = host->toUtf8();
            return exitWith(0);
        }
        return exitWith(64, {}, "unknown verb\n");
    }

private:
    static QCoro::Task<ProcessRunner::Result> respond(FakePasteboardSimctl* self, QStringList arguments,
                                                      std::optional<QByteArray> input, std::stop_token stop)
    {
        const QString verb = arguments.value(1);
        if (auto it = self->answers.find(verb); it != self->answers.end() && !it->empty()) {
            ProcessRunner::Result result = it->front();
            it->pop_front();
            co_return result;
        }
        if (!self->deferred.contains(verb))
            co_return self->answer(arguments, input);
        auto child = std::make_shared<PendingChild>(arguments);
        self->pending.push_back(child);
        self->m_pendingInput[child.get()] = input;
        std::stop_callback onStop(stop, [child] {
            child->complete(std::unexpected(ProcessRunnerError(ProcessRunnerError::Cancelled{})));
        });
        co_return co_await *child;
    }

    QHash<PendingChild*, std::optional<QByteArray>> m_pendingInput;
};

// The pauses of the service: recorded, never waited for. A stop request (or `failAt`) makes one
// fail as a cancellation.
struct FakeClock {
    std::vector<double> pauses;
    std::optional<std::size_t> failAt; // the index of the pause that fails

    SimulatorPasteboardService::SleepClosure closure()
    {
        return [this](double seconds, std::stop_token stop) -> QCoro::Task<std::expected<void, TaskCancellation>> {
            pauses.push_back(seconds);
            if (stop.stop_requested() || (failAt && *failAt == pauses.size() - 1))
                co_return std::unexpected(TaskCancellation{});
            co_return std::expected<void, TaskCancellation>{};
        };
    }
};

// The secret store in memory, safe to call from the worker threads the model uses. `refuse`
// makes calls of an operation fail with a status; `hold` makes them wait until released.
class FakeSecretStore final : public QuickInputSecretStoring {
public:
    std::expected<void, QuickInputSecretError> save(const QString& secret, const QString& account) const override
    {
        waitIfHeld(QStringLiteral("save"));
        QMutexLocker lock(&m_mutex);
        m_log << QStringLiteral("save ") + account;
        if (auto refusal = takeRefusal(QStringLiteral("save")))
            return std::unexpected(*refusal);
        m_items.insert(account, secret);
        return {};
    }
    std::expected<QString, QuickInputSecretError> secret(const QString& account) const override
    {
        waitIfHeld(QStringLiteral("read"));
        QMutexLocker lock(&m_mutex);
        m_log << QStringLiteral("read ") + account;
        if (auto refusal = takeRefusal(QStringLiteral("read")))
            return std::unexpected(*refusal);
        const auto found = m_items.constFind(account);
        if (found == m_items.constEnd())
            return std::unexpected(QuickInputSecretError(QuickInputSecretError::NotFound{}));
        return *found;
    }
    std::expected<void, QuickInputSecretError> deleteSecret(const QString& account) const override
    {
        QMutexLocker lock(&m_mutex);
        m_log << QStringLiteral("delete ") + account;
        if (auto refusal = takeRefusal(QStringLiteral("delete")))
            return std::unexpected(*refusal);
        m_items.remove(account);
        return {};
    }

    void put(const QString& account, const QString& secret)
    {
        QMutexLocker lock(&m_mutex);
        m_items.insert(account, secret);
    }
    QHash<QString, QString> items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }
    QStringList log() const
    {
        QMutexLocker lock(&m_mutex);
        return m_log;
    }
    // The next `count` calls of "save", "read" or "delete" fail with `status`; with `after`, that
    // many calls succeed first.
    void refuse(const QString& operation, std::int32_t status, int count = 1, int after = 0)
    {
        QMutexLocker lock(&m_mutex);
        m_refusals[operation] = {status, count, after};
    }
    // The next call of the operation fails with `error` (a locked keyring, none running).
    void refuseWith(const QString& operation, const QuickInputSecretError& error)
    {
        QMutexLocker lock(&m_mutex);
        m_refusals[operation] = {0, 1, 0, error};
    }
    // Calls of "save" or "read" wait from now until releaseAll.
    void hold(const QString& operation)
    {
        QMutexLocker lock(&m_mutex);
        m_held.insert(operation);
    }
    void releaseAll()
    {
        QMutexLocker lock(&m_mutex);
        m_held.clear();
        m_released.wakeAll();
    }
    // Calls waiting to be released.
    int waiting() const
    {
        QMutexLocker lock(&m_mutex);
        return m_waiting;
    }

private:
    struct Refusal {
        std::int32_t status = 0;
        int count = 0;
        int after = 0;
        std::optional<QuickInputSecretError> error = std::nullopt;
    };

    std::optional<QuickInputSecretError> takeRefusal(const QString& operation) const
    {
        auto it = m_refusals.find(operation);
        if (it == m_refusals.end() || it->count == 0)
            return std::nullopt;
        if (it->after > 0) {
            --it->after;
            return std::nullopt;
        }
        --it->count;
        return it->error.value_or(QuickInputSecretError(QuickInputSecretError::Keychain{it->status}));
    }

    void waitIfHeld(const QString& operation) const
    {
        QMutexLocker lock(&m_mutex);
        if (!m_held.contains(operation))
            return;
        ++m_waiting;
        while (m_held.contains(operation))
            m_released.wait(&m_mutex);
        --m_waiting;
    }

    mutable QMutex m_mutex;
    QSet<QString> m_held;
    mutable int m_waiting = 0;
    mutable QWaitCondition m_released;
    mutable QHash<QString, QString> m_items;
    mutable QStringList m_log;
    mutable QHash<QString, Refusal> m_refusals;
};

// The desktop clipboard in memory; it refuses every text while `refuses` is set.
class FakeMacPasteboard final : public MacPasteboardAccessing {
public:
    std::optional<QString> text;
    bool refuses = false;
    bool lastWriteWasSecret = false;
    int writes = 0;
    // Runs after each write, as the user would copy something in between.
    std::function<void()> afterWrite;

    bool writeString(const QString& value) override { return put(value, false); }
    bool writeSecretString(const QString& value) override { return put(value, true); }
    std::optional<QString> readString() const override { return text; }
    void clear() override { text.reset(); }

private:
    bool put(const QString& value, bool secret)
    {
        ++writes;
        lastWriteWasSecret = secret;
        text.reset();
        if (refuses)
            return false;
        text = value;
        if (afterWrite)
            afterWrite();
        return true;
    }
};

// The model over the real shared selection (a booted phone and tablet, a simulator that is shut
// down), the scripted clipboard commands, a fake clock, the secret store in memory and a defaults
// file of its own.
struct QuickInputFixture : SelectionFixture {
    FakePasteboardSimctl simctl;
    FakeClock clock;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<FakeMacPasteboard> mac = std::make_shared<FakeMacPasteboard>();
    std::unique_ptr<QuickInputViewModel> model;

    QuickInputFixture()
    {
        simulator.devices = {{phoneUDID, QStringLiteral("iPhone 15 Pro")},
                             {tabletUDID, QStringLiteral("iPad Air")},
                             {offUDID, QStringLiteral("iPhone SE"), QStringLiteral("Shutdown")}};
        simctl.hostClipboard = [this] { return mac->text; };
    }

    void didBuildSelection() override
    {
        model = std::make_unique<QuickInputViewModel>(*selection, QuickInputStore(defaults.get()), secrets,
                                                      SimulatorPasteboardService(simctl.closure(), clock.closure()),
                                                      mac);
        model->restoreStoredProfiles();
    }
    void willQuit() override { model.reset(); }

    // Launches, reads the devices and selects a simulator.
    void start(const std::optional<QString>& udid = phoneUDID)
    {
        launch();
        refreshDevices();
        if (udid)
            selection->selectSimulator(*udid);
        processEvents();
    }

    // A profile with the given fields, stored as the user would have saved it, then selected.
    QuickInputProfile addProfile(const QString& name, QList<QuickInputField> fields)
    {
        QuickInputProfile profile{QUuid::createUuid(), name, std::move(fields)};
        QList<QuickInputProfile> profiles = model->profiles();
        profiles << profile;
        model->setProfiles(profiles);
        model->selectProfile(profile.id);
        return profile;
    }

    QuickInputOutcome copy(const QuickInputField& field) { return await(model->copy(field)); }
    QuickInputOutcome clear() { return await(model->clearSimulatorClipboard()); }
};

inline QuickInputField plainField(QuickInputFieldKind kind, const QString& label, std::optional<QString> value)
{
    return QuickInputField({.id = QUuid::createUuid(), .kind = kind, .label = label, .plainValue = std::move(value)});
}

inline QuickInputField secretField(const QString& label, std::optional<QString> account)
{
    return QuickInputField({.id = QUuid::createUuid(),
                            .kind = QuickInputFieldKind::password,
                            .label = label,
                            .isSecret = true,
                            .secretAccount = std::move(account)});
}

inline QuickInputField sessionField(QuickInputFieldKind kind, const QString& label)
{
    return QuickInputField({.id = QUuid::createUuid(), .kind = kind, .label = label, .savesValue = false});
}

} // namespace quorvel::test
