#include "tools/data-inspector/DataInspectorViewModel.h"

#include "tools/data-inspector/DataInspectorLog.h"
#include "tools/data-inspector/StructuredFile.h"

#include "platform/BackgroundWork.h"
#include "platform/Observed.h"
#include "simulator/SandboxFileSystemService.h"
#include "simulator/SimctlClient.h"

#include <QPointer>

#include <malloc.h>

namespace quorvel {

DataInspectorViewModel::DataInspectorViewModel(SimulatorContainerService containerService,
                                               SimulatorMutationGate& mutationGate, Options options, QObject* parent)
    : QObject(parent), m_id(QUuid::createUuid()), m_containerService(std::move(containerService)),
      m_mutationGate(mutationGate), m_options(std::move(options))
{ }

DataInspectorViewModel::~DataInspectorViewModel()
{
    m_stop.request_stop();
    m_readStop.request_stop();
    // The document's tree goes with the model, freed on a worker and handed back.
    BackgroundWork::letGo(std::exchange(m_state, LoadState::Idle{}), /*handBack=*/true);
    BackgroundWork::releaseFreedMemory();
}

void DataInspectorViewModel::setState(LoadState state)
{
    LoadState old = std::exchange(m_state, std::move(state));
    emit stateChanged();
    // Once nothing shows it any more: a big document's tree takes the main thread a while to free.
    if (old.is<LoadState::Loaded>())
        BackgroundWork::letGo(std::move(old));
}

void DataInspectorViewModel::setIsSaving(bool value)
{
    setObserved(this, m_isSaving, value, &DataInspectorViewModel::isSavingChanged);
}

void DataInspectorViewModel::setLoadedFingerprint(std::optional<QByteArray> value)
{
    setObserved(this, m_loadedFingerprint, std::move(value), &DataInspectorViewModel::loadedFingerprintChanged);
}

// MARK: finding the file

QCoro::Task<std::expected<InspectedFile, DataInspectorError>> DataInspectorViewModel::resolveFileURL()
{
    if (!m_options.isSimulatorBooted || !m_options.isSimulatorBooted())
        co_return std::unexpected(DataInspectorError::SimulatorNotBooted{});
    if (!m_options.isAppInstalled || !m_options.isAppInstalled())
        co_return std::unexpected(DataInspectorError::AppNotInstalled{m_options.bundleIdentifier});

    // Past the lookup only these copies are used: the model may be gone by then.
    const QString bundleIdentifier = m_options.bundleIdentifier;
    const QString relativePath = m_options.relativePath;
    const ContainerFileResolver resolve = m_options.resolveFile;
    const QPointer<DataInspectorViewModel> self(this);
    const auto found =
        [&](std::expected<InspectedFile, DataInspectorError> file) -> std::expected<InspectedFile, DataInspectorError> {
        // Wherever it points, even inside the container.
        if (file && file->isSymbolicLink())
            return std::unexpected(DataInspectorError::ExternalSymlinkBlocked{});
        return file;
    };

    // The container is opened when the document first reaches it and held from then on; the one
    // the browser listed the file in is reached without asking the simulator.
    if (!m_container && !m_options.knownContainer.isEmpty())
        if (auto known = ContainerRoot::open(m_options.knownContainer))
            m_container = std::move(*known);
    // The container held is used again while the file is found in it: a child per page of a
    // database cost more than the page. Otherwise the simulator is asked once more, so an app
    // reinstalled meanwhile is followed.
    if (m_container)
        if (auto file = resolve(*m_container, relativePath); file)
            co_return found(std::move(file));
    const std::optional<ContainerRoot> held = m_container;
    auto lookingUp = m_containerService.simctl.run(
        SimctlClient::containerArguments(m_options.simulatorUDID, bundleIdentifier, /*dataContainer=*/true),
        m_stop.get_token());
    const ProcessRunner::Result lookup = co_await lookingUp;

    const std::optional<QString> container =
        lookup && lookup->succeeded() ? SimulatorContainerService::containerURL(lookup->stdoutData) : std::nullopt;
    if (!container)
        co_return std::unexpected(DataInspectorError::ContainerUnavailable{bundleIdentifier});
    // At the path of the one held: still that folder, or a container that moved, which is refused
    // rather than followed (a folder above it swapped for a link leads anywhere).
    if (held && held->path() == *container)
        co_return found(resolve(*held, relativePath));
    // Another path: the app was installed again, and its new container is this document's now.
    auto opened = SandboxFileSystemService::openContainer(*container, relativePath);
    if (!opened)
        co_return std::unexpected(inspectorError(opened.error()));
    if (self)
        m_container = *opened;
    co_return found(resolve(*opened, relativePath));
}

// MARK: loading

DataInspectorViewModel::Reading DataInspectorViewModel::readContent(const InspectedFile& file, std::stop_token stop)
{
    // A database is known by its header alone: reading all of it only to hand it to SQLite cost
    // its whole size in memory at the first open.
    if (const auto head = file.readHead(sqliteHeaderSize, maximumInspectedFileSize); head && hasSQLiteHeader(*head))
        return {.format = DataInspectorFormat::sqlite, .content = std::nullopt};
    auto bytes = file.read(maximumInspectedFileSize);
    if (!bytes)
        return {.format = DataInspectorFormat::unknown,
                .content = std::unexpected(bytes.error() == EFBIG ? DataInspectorError(DataInspectorError::FileTooLarge{})
                                                                  : DataInspectorError::UnsupportedFormat{})};
    DataInspectorDetection detected = detectDataInspectorContent(*bytes);
    Reading reading{.format = detected.format, .content = std::unexpected(DataInspectorError::UnsupportedFormat{})};
    switch (detected.format) {
    case DataInspectorFormat::plistXML:
    case DataInspectorFormat::plistBinary: {
        // The detection's parse is the load's: the same bytes, read once.
        QByteArray fingerprint = StructuredFile::fingerprint(*bytes);
        *bytes = QByteArray();
        StructuredValue tree = StructuredValue::fromPropertyList(*detected.propertyList);
        detected.propertyList.reset();
        reading.content = LoadedContent{
            .content = DataInspectorContent::Plist{.value = std::move(tree),
                                                   .isXML = detected.format == DataInspectorFormat::plistXML},
            .fingerprint = std::move(fingerprint)};
        break;
    }
    case DataInspectorFormat::json: {
        auto loaded = StructuredFile::readJSON(std::move(*bytes), std::move(stop));
        if (!loaded)
            reading.content = std::unexpected(loaded.error());
        else
            reading.content = LoadedContent{.content = DataInspectorContent::JSON{.value = std::move(loaded->value)},
                                            .fingerprint = std::move(loaded->fingerprint)};
        break;
    }
    case DataInspectorFormat::sqlite:
        reading.content = std::nullopt;
        break;
    case DataInspectorFormat::unknown:
        break;
    }
    // Rows for the tree, worked out here rather than when it shows.
    if (reading.content && *reading.content)
        if (const StructuredValue* tree = (*reading.content)->content.tree())
            (*reading.content)->outline = StructuredValueOutline::of(*tree);
    // The bytes and the parsers' own trees are gone; their pages go back to the system rather than
    // stay with the program, which a big document would otherwise leave several times its size
    // bigger for good.
    malloc_trim(0);
    return reading;
}

QCoro::Task<void> DataInspectorViewModel::load()
{
    const int token = m_loadToken + 1;
    setObserved(this, m_loadToken, token, &DataInspectorViewModel::loadTokenChanged);
    setState(LoadState::Loading{});
    // Only the newest load's outcome is shown, so an older one's parse need not go on.
    m_readStop.request_stop();
    m_readStop = std::stop_source();
    const std::stop_token stop = m_readStop.get_token();

    const QPointer<DataInspectorViewModel> self(this);
    auto resolving = resolveFileURL();
    auto file = co_await resolving;
    if (!self)
        co_return;
    if (!file) {
        if (m_loadToken == token)
            setState(LoadState::Failure{file.error()});
        co_return;
    }

    // Detection and parsing grow with the file, so they stay off the main thread; what they give
    // is only shown, so quitting does not wait for them.
    auto reading = runDiscardableInBackground<Reading>([file = *file, stop] { return readContent(file, stop); });
    Reading read = co_await reading;
    // Only the load started last shows its outcome.
    if (!self || m_loadToken != token)
        co_return;
    if (!read.content) {
        // A database, read by a connection of its own that cleans up after itself: quitting waits
        // for it, and it stops when quitting begins. Only its schema: its rows are counted once it
        // shows.
        const std::chrono::milliseconds limit = m_options.statementTimeLimit;
        auto inspecting = runInBackground<std::expected<SQLiteInspector::Database, DataInspectorError>>(
            [file = *file, limit] { return SQLiteInspector::inspect(file, limit, SQLiteInspector::Counting::deferred); });
        auto database = co_await inspecting;
        if (!self || m_loadToken != token)
            co_return;
        if (database)
            read.content = LoadedContent{.content = DataInspectorContent::SQLite{.database = std::move(*database)},
                                         .fingerprint = std::nullopt};
        else
            read.content = std::unexpected(database.error());
    }
    if (!*read.content) {
        qCDebug(dataInspectorLog) << "Loading" << m_options.relativePath
                                  << "failed:" << read.content->error().message();
        setLoadedFingerprint(std::nullopt);
        setState(LoadState::Failure{read.content->error()});
        co_return;
    }
    LoadedContent& loaded = **read.content;
    const auto* database = loaded.content.as<DataInspectorContent::SQLite>();
    const bool isDatabase = database != nullptr;
    DataInspectorEditability editability = DataInspectorEditability::forFile(
        read.format, m_options.relativePath,
        database ? std::optional<SQLiteInspector::Database>(database->database) : std::nullopt);
    setLoadedFingerprint(std::move(loaded.fingerprint));
    setState(LoadState::Loaded{.format = read.format,
                               .content = std::move(loaded.content),
                               .editability = std::move(editability),
                               .outline = std::move(loaded.outline)});
    // Not waited for: the load is over once the database shows.
    if (isDatabase) {
        [[maybe_unused]] auto counting = countRows(std::move(*file), token, stop);
    }
}

QCoro::Task<void> DataInspectorViewModel::countRows(InspectedFile file, int token, std::stop_token stop)
{
    const auto* loaded = m_state.as<LoadState::Loaded>();
    const auto* database = loaded ? loaded->content.as<DataInspectorContent::SQLite>() : nullptr;
    if (!database)
        co_return;
    // Every page of every table is read: on a worker, after the schema and the first page show.
    // A newer load, or the model's end, stops it.
    const std::chrono::milliseconds limit = m_options.statementTimeLimit;
    auto counting = runInBackground<QList<SQLiteInspector::TableInfo>>(
        [file = std::move(file), tables = database->database.tables, limit, stop]() mutable {
            if (!SQLiteInspector::countRows(file, tables, limit, stop))
                for (SQLiteInspector::TableInfo& table : tables)
                    table.rowCount = 0;
            return tables;
        });
    const QPointer<DataInspectorViewModel> self(this);
    QList<SQLiteInspector::TableInfo> counted = co_await counting;
    if (!self || m_loadToken != token || stop.stop_requested())
        co_return;
    auto* shown = std::get_if<LoadState::Loaded>(&m_state.value);
    auto* sqlite = shown ? std::get_if<DataInspectorContent::SQLite>(&shown->content.value) : nullptr;
    if (!sqlite)
        co_return;
    for (SQLiteInspector::TableInfo& table : sqlite->database.tables)
        for (const SQLiteInspector::TableInfo& known : counted)
            if (known.name == table.name)
                table.rowCount = known.rowCount;
    emit rowCountsChanged();
}

// MARK: saving

QCoro::Task<bool> DataInspectorViewModel::save(StructuredValue root)
{
    return save(std::make_shared<const StructuredValue>(std::move(root)));
}

QCoro::Task<bool> DataInspectorViewModel::save(std::shared_ptr<const StructuredValue> root)
{
    const LoadState::Loaded* loaded = m_state.as<LoadState::Loaded>();
    if (!loaded || !loaded->editability.isWritable || !m_loadedFingerprint)
        co_return false;
    const DataInspectorFormat format = loaded->format;
    const QByteArray fingerprint = *m_loadedFingerprint;

    // Never waited for: whoever holds the simulator, this tool included, refuses the save.
    if (m_mutationGate.isHeld(m_options.simulatorUDID)) {
        setState(LoadState::Failure{DataInspectorError::MutationInProgress{}});
        co_return false;
    }
    m_mutationGate.acquire(m_options.simulatorUDID, QString::fromLatin1(mutationOwnerTag));
    setIsSaving(true);

    // The gate outlives the model; these let a save whose model went away still give it back.
    SimulatorMutationGate* gate = &m_mutationGate;
    const QString udid = m_options.simulatorUDID;
    const auto giveBack = [gate, udid] {
        gate->release(udid, QString::fromLatin1(mutationOwnerTag));
    };
    const QPointer<DataInspectorViewModel> self(this);

    auto resolving = resolveFileURL();
    auto file = co_await resolving;
    if (!self) {
        giveBack();
        co_return false;
    }

    bool saved = false;
    const bool isPropertyList = format == DataInspectorFormat::plistXML || format == DataInspectorFormat::plistBinary;
    if (!file) {
        setState(LoadState::Failure{file.error()});
    } else if (isPropertyList || format == DataInspectorFormat::json) {
        // Writing, syncing and parsing the written file again grow with the document: off the main
        // thread, like loading.
        const bool isXML = format == DataInspectorFormat::plistXML;
        auto writing = runInBackground<std::expected<void, DataInspectorError>>(
            [file = std::move(*file), fingerprint, isPropertyList, isXML, root = std::move(root),
             journal = m_options.journal]() mutable {
                const PartialCopyJournal* noted = journal ? &*journal : nullptr;
                auto written = isPropertyList
                    ? StructuredFile::savePropertyList(file, fingerprint, isXML, *root, noted)
                    : StructuredFile::saveJSON(file, fingerprint, *root, noted);
                // A tree handed over whole goes here rather than on the main thread.
                root.reset();
                return written;
            });
        const auto written = co_await writing;
        if (!self) {
            giveBack();
            co_return written.has_value();
        }
        if (!written) {
            qCInfo(dataInspectorLog) << "Saving" << m_options.relativePath << "failed:" << written.error().message();
            setState(LoadState::Failure{written.error()});
        } else {
            saved = true;
            auto reloading = load();
            co_await reloading;
            if (!self) {
                giveBack();
                co_return true;
            }
        }
    }
    setIsSaving(false);
    releaseGate();
    co_return saved;
}

void DataInspectorViewModel::releaseGate()
{
    m_mutationGate.release(m_options.simulatorUDID, QString::fromLatin1(mutationOwnerTag));
}

// MARK: pages

QCoro::Task<std::expected<DataInspectorViewModel::Page, DataInspectorError>>
DataInspectorViewModel::loadRows(QString table, std::int64_t offset)
{
    const std::chrono::milliseconds limit = m_options.statementTimeLimit;
    auto resolving = resolveFileURL();
    auto file = co_await resolving;
    if (!file)
        co_return std::unexpected(file.error());
    auto reading = runInBackground<std::expected<Page, DataInspectorError>>(
        [file = std::move(*file), table = std::move(table), offset, limit] {
            return SQLiteInspector::rows(file, table, offset, pageSize, limit);
        });
    co_return co_await reading;
}

} // namespace quorvel

#include "moc_DataInspectorViewModel.cpp"
