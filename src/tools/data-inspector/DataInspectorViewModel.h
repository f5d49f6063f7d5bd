#pragma once

#include "platform/CaseValue.h"
#include "tools/data-inspector/ContainerFileResolver.h"
#include "tools/data-inspector/DataInspectorContent.h"
#include "tools/data-inspector/DataInspectorEditability.h"
#include "tools/data-inspector/DataInspectorError.h"
#include "tools/data-inspector/DataInspectorFormat.h"
#include "tools/data-inspector/SQLiteInspector.h"
#include "tools/data-inspector/StructuredValueOutline.h"
#include "values/StructuredValue.h"

#include "platform/PartialCopyJournal.h"

#include "simulator/SimulatorContainerService.h"
#include "simulator/SimulatorMutationGate.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUuid>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace quorvel {

// The cases of DataInspectorLoadState.
struct DataInspectorLoadStateCases {
    struct Loaded {
        DataInspectorFormat format = DataInspectorFormat::unknown;
        DataInspectorContent content;
        DataInspectorEditability editability;
        // The outline of the content's tree, worked out with it on the worker; null for a database.
        std::shared_ptr<const StructuredValueOutline> outline{};
        bool operator==(const Loaded&) const = default;
    };
    struct Failure {
        DataInspectorError error;
        bool operator==(const Failure&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Loading {
        bool operator==(const Loading&) const = default;
    };

    using Case = std::variant<Loaded, Failure, Idle, Loading>;
};

// The state of the inspector sheet.
class DataInspectorLoadState : public CaseValue<DataInspectorLoadStateCases> {
public:
    using CaseValue::CaseValue;
};

// The model behind the Data Inspector sheet for one file of one app's data container on one
// simulator. It holds the container from its first load and finds the file again in it before
// every operation (the simulator may have shut down, the app may have been reinstalled, the file
// may be gone, the container's path may lead elsewhere now), detects its format, loads it, decides
// whether it may be edited, saves an edited tree under the simulator's mutation gate and reads
// pages of database rows. The load started last is the only one whose outcome is shown. A
// database shows as soon as its schema is read; its tables' row counts, which read every page, come
// after, on a worker.
//
// Main thread only. Detection, parsing, writing and database reads run on worker threads
// (database reads under a time limit per statement, so a view that never ends cannot freeze the
// program). A model that goes away while an operation runs drops its outcome and stops the parse
// it waits for, and a save still gives the gate back.
class DataInspectorViewModel : public QObject {
    Q_OBJECT
public:
    using LoadState = DataInspectorLoadState;
    using Page = SQLiteInspector::Page;

    // What the presenter fixes at creation; the model never changes it.
    struct Options {
        QString simulatorUDID{};
        QString bundleIdentifier{};
        QString relativePath{}; // inside the data container, without a leading "/"
        QString fileName{}; // for display
        // Asked before every operation: whether the simulator is still booted, the app still
        // installed (see DataInspectorTargetChecks).
        std::function<bool()> isSimulatorBooted{};
        std::function<bool()> isAppInstalled{};
        // The data container the file was chosen in, when the caller has just looked it up.
        QString knownContainer{};
        // Finds the file inside the container.
        ContainerFileResolver resolveFile = resolveContainerFile;
        // Where a save notes the partial it writes beside the file; none keeps no note.
        std::optional<PartialCopyJournal> journal{};
        std::chrono::milliseconds statementTimeLimit = SQLiteInspector::defaultStatementTimeLimit;
    };

    // What a read of a detected format gives: the content, and the fingerprint of the bytes read
    // (none for a database).
    struct LoadedContent {
        DataInspectorContent content;
        std::optional<QByteArray> fingerprint;
        std::shared_ptr<const StructuredValueOutline> outline{};
    };
    // One read of a file: the format detected from its bytes, and the content of that format;
    // none for a database, which SQLiteInspector reads through a connection of its own.
    struct Reading {
        DataInspectorFormat format = DataInspectorFormat::unknown;
        std::optional<std::expected<LoadedContent, DataInspectorError>> content;
    };

    static constexpr const char* mutationOwnerTag = "DataInspector";
    static constexpr int pageSize = 200;

    DataInspectorViewModel(SimulatorContainerService containerService, SimulatorMutationGate& mutationGate,
                           Options options, QObject* parent = nullptr);
    ~DataInspectorViewModel() override;

    const QUuid& id() const { return m_id; }
    const QString& simulatorUDID() const { return m_options.simulatorUDID; }
    const QString& bundleIdentifier() const { return m_options.bundleIdentifier; }
    const QString& relativePath() const { return m_options.relativePath; }
    const QString& fileName() const { return m_options.fileName; }

    const LoadState& state() const { return m_state; }
    // From the moment a save takes the gate until it gives it back, its reload included.
    bool isSaving() const { return m_isSaving; }
    // SHA-256 of the file as last loaded; none for databases.
    const std::optional<QByteArray>& loadedFingerprint() const { return m_loadedFingerprint; }
    int loadToken() const { return m_loadToken; }

    // Loads the file into state(): loading, then loaded or failure, unless a later load started.
    // A database's row counts are absent when it is loaded, and filled in later (rowCountsChanged).
    QCoro::Task<void> load();
    // Writes the whole edited tree to the file in the format it was loaded from and reloads it.
    // Does nothing unless a writable file is loaded. Answers whether the file was written; a
    // failure shows in state().
    QCoro::Task<bool> save(StructuredValue root);
    // The same for a tree the caller keeps showing: it is read on the worker, never copied.
    QCoro::Task<bool> save(std::shared_ptr<const StructuredValue> root);
    // At most 200 rows of a table or view from `offset` on. Leaves state() alone.
    QCoro::Task<std::expected<Page, DataInspectorError>> loadRows(QString table, std::int64_t offset);

    // Finds the file again: the simulator booted, the app installed, its container looked up (the
    // one held, while the file is found in it), the path resolved inside it, and the item not a
    // symbolic link. A container whose path now leads to another folder is staleTarget.
    QCoro::Task<std::expected<InspectedFile, DataInspectorError>> resolveFileURL();
    // Reads the file once, detects its format from those bytes and builds the content of a
    // property list or a JSON document from them: unsupportedFormat for unknown (and for a file
    // that cannot be read), the loaders' failures unchanged. Blocking, for a worker thread; a stop
    // request ends the parse of a JSON document early, with a failure.
    static Reading readContent(const InspectedFile& file, std::stop_token stop = {});
    // Gives the simulator back, only when this tool holds it.
    void releaseGate();

signals:
    // On every assignment, also of an equal state.
    void stateChanged();
    void isSavingChanged();
    void loadedFingerprintChanged();
    void loadTokenChanged();
    // The loaded database's tables have their row counts now.
    void rowCountsChanged();

private:
    QCoro::Task<void> countRows(InspectedFile file, int token, std::stop_token stop);
    void setState(LoadState state);
    void setIsSaving(bool value);
    void setLoadedFingerprint(std::optional<QByteArray> value);

    const QUuid m_id;
    SimulatorContainerService m_containerService;
    SimulatorMutationGate& m_mutationGate;
    const Options m_options;

    LoadState m_state = LoadState::Idle{};
    bool m_isSaving = false;
    std::optional<QByteArray> m_loadedFingerprint;
    int m_loadToken = 0;
    // The data container, held from the first time the document reaches it until an app
    // reinstalled meanwhile gives it another; none until then.
    std::optional<ContainerRoot> m_container;
    // Stops a container lookup still running when the model goes away.
    std::stop_source m_stop;
    // Stops the reading of the latest load when a newer one starts or the model goes away.
    std::stop_source m_readStop;
};

} // namespace quorvel
