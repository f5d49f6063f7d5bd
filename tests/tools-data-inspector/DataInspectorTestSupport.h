#pragma once

#include "RunEventsUntil.h"

#include "SelectionTestSupport.h"
#include "TestSupport.h"

#include "tools/data-inspector/DataInspectorViewModel.h"
#include "tools/data-inspector/InspectedFile.h"
#include "tools/data-inspector/JSONText.h"
#include "values/StructuredValue.h"

#include <nlohmann/json.hpp>

#include "platform/BackgroundWork.h"
#include "simulator/SimulatorMutationGate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace quorvel {

// Readable failure output: a tree as its JSON text.
inline void PrintTo(const StructuredValue& value, std::ostream* out)
{
    *out << JSONText::write(value.jsonObject()).value_or("<no JSON form>").toStdString();
}

} // namespace quorvel

namespace quorvel::test {

// The item at a path, as the inspector takes it; fails the test when it can't be taken.
inline InspectedFile fileAt(const QString& path)
{
    auto file = InspectedFile::atPath(path);
    EXPECT_TRUE(file.has_value()) << path.toStdString();
    return std::move(file.value());
}

// A dictionary value from key and value pairs, in their order.
inline StructuredValue pairs(std::initializer_list<std::pair<const char*, StructuredValue>> entries)
{
    StructuredValue::Dictionary dictionary;
    for (const auto& [key, value] : entries)
        dictionary.push_back({QString::fromUtf8(key), value});
    return StructuredValue::dictionary(std::move(dictionary));
}

// Every array and dictionary of a tree by its place (pathText), with what holds its elements or
// pairs: equal for two trees that share it.
inline std::map<QString, const void*> containersByPlace(const StructuredValue& tree)
{
    std::map<QString, const void*> found;
    std::vector<std::pair<const StructuredValue*, StructuredValue::Path>> pending{{&tree, {}}};
    while (!pending.empty()) {
        auto [value, path] = std::move(pending.back());
        pending.pop_back();
        if (const StructuredValue::Array* elements = value->asArray()) {
            found[pathText(path)] = elements;
            for (std::size_t i = 0; i < elements->size(); ++i) {
                StructuredValue::Path child = path;
                child.push_back(StructuredValuePathComponent::index(std::int64_t(i)));
                pending.emplace_back(&(*elements)[i], std::move(child));
            }
        } else if (const StructuredValue::Dictionary* entries = value->asDictionary()) {
            found[pathText(path)] = entries;
            for (const StructuredValuePair& pair : *entries) {
                StructuredValue::Path child = path;
                child.push_back(StructuredValuePathComponent::key(pair.key));
                pending.emplace_back(&pair.value, std::move(child));
            }
        }
    }
    return found;
}

// Checks that `edited` holds the same containers as `original` in the same places, and shares all
// but the ones at `copied`.
inline void expectSharedBut(const StructuredValue& original, const StructuredValue& edited, const QStringList& copied)
{
    const std::map<QString, const void*> before = containersByPlace(original);
    const std::map<QString, const void*> after = containersByPlace(edited);
    ASSERT_EQ(before.size(), after.size());
    for (const auto& [place, held] : before) {
        ASSERT_TRUE(after.contains(place)) << place.toStdString();
        if (copied.contains(place))
            EXPECT_NE(after.at(place), held) << place.toStdString() << " is on the path: copied, not changed";
        else
            EXPECT_EQ(after.at(place), held) << place.toStdString() << " is off the path: shared";
    }
}

// A writable SQLite connection of the test's own.
class SQLiteWriter {
public:
    explicit SQLiteWriter(const QString& path)
    {
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
    }
    ~SQLiteWriter() { sqlite3_close(m_db); }
    SQLiteWriter(const SQLiteWriter&) = delete;
    SQLiteWriter& operator=(const SQLiteWriter&) = delete;

    void exec(const char* sql)
    {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
        sqlite3_free(error);
    }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

// finishBackgroundWork, also for the files read to be shown, on the pool that quitting leaves
// behind.
inline bool finishInspectorWork(int timeoutMs = hangDeadlineMs())
{
    QThreadPool& shown = BackgroundWork::discardablePool();
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (!shown.waitForDone(int(deadline.remainingTime())) || !finishBackgroundWork(int(deadline.remainingTime())))
            return false;
    } while (shown.activeThreadCount() > 0);
    return true;
}

// One app's data container on a scripted simulator, and the inspector models made for its files.
struct InspectorFixture {
    static inline const QString udid = demo::phone;
    static inline const QString bundleIdentifier = QStringLiteral("com.example.Notes");

    TempDir folder;
    FakeSimulator simulator;
    SimulatorMutationGate gate;
    bool booted = true;
    bool installed = true;

    InspectorFixture()
    {
        simulator.containerRoot = folder.filePath(QStringLiteral("containers"));
        for (const char* sub : {"Documents", "Library/Preferences", "tmp"})
            QDir().mkpath(container() + u'/' + QString::fromLatin1(sub));
    }

    // Reads still on a worker thread resume while the scripted simulator is there; the views and
    // models of the test have gone already, as when the sheet closes in the middle of a load.
    ~InspectorFixture() { EXPECT_TRUE(finishInspectorWork()); }

    // As when the app is installed again: its container moves, the old one goes.
    void moveContainer()
    {
        const QString before = container();
        simulator.containerRoot = folder.filePath(QStringLiteral("containers-%1").arg(++moves));
        QDir().mkpath(QFileInfo(container()).path());
        QDir().rename(before, container());
    }
    int moves = 0;

    QString container() const { return simulator.containerRoot + u'/' + udid + u'/' + bundleIdentifier; }
    QString pathOf(const QString& relativePath) const { return container() + u'/' + relativePath; }
    void write(const QString& relativePath, const QByteArray& bytes) const { writeFile(pathOf(relativePath), bytes); }

    std::unique_ptr<DataInspectorViewModel>
    make(const QString& relativePath, std::chrono::milliseconds statementTimeLimit = std::chrono::seconds(10),
         const QString& knownContainer = {})
    {
        return std::make_unique<DataInspectorViewModel>(
            SimulatorContainerService(simulator.closure()), gate,
            DataInspectorViewModel::Options{.simulatorUDID = udid,
                                            .bundleIdentifier = bundleIdentifier,
                                            .relativePath = relativePath,
                                            .fileName = QFileInfo(relativePath).fileName(),
                                            .isSimulatorBooted = [this] { return booted; },
                                            .isAppInstalled = [this] { return installed; },
                                            .knownContainer = knownContainer,
                                            .statementTimeLimit = statementTimeLimit});
    }
};

// The state as a short text: "idle", "loading", "failure: <message>", "loaded <format title>
// writable|read only".
inline QString describe(const DataInspectorLoadState& state)
{
    if (state.is<DataInspectorLoadState::Idle>())
        return QStringLiteral("idle");
    if (state.is<DataInspectorLoadState::Loading>())
        return QStringLiteral("loading");
    if (const auto* failure = state.as<DataInspectorLoadState::Failure>())
        return QStringLiteral("failure: ") + failure->error.message();
    const auto* loaded = state.as<DataInspectorLoadState::Loaded>();
    return QStringLiteral("loaded ") + dataInspectorFormatTitle(loaded->format)
        + (loaded->editability.isWritable ? QStringLiteral(" writable") : QStringLiteral(" read only"));
}

inline const StructuredValue* loadedTree(const DataInspectorViewModel& model)
{
    const auto* loaded = model.state().as<DataInspectorLoadState::Loaded>();
    return loaded ? loaded->content.tree() : nullptr;
}

} // namespace quorvel::test
