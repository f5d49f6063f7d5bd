/*
 * Takes log entries from the stream service, keeps the newest of them in two bounded lists, one
 * for the stream and one for the filter app's folder, and works out which of them to show. start()
 * checks the selection, empties both lists and starts the service; events come back through
 * handleStreamEvent() to appendBatch(), which cuts long texts, follows a changed app filter and
 * drops the oldest entries. visibleEntries() picks a list and applies the filters at each call,
 * and exportTo() writes its result. Each list has a byte counter that must change together with
 * it.
 */
#include "tools/console/ConsoleLogsViewModel.h"

#include "tools/console/ConsoleExportService.h"
#include "tools/console/ConsoleLog.h"

#include "platform/BackgroundWork.h"
#include "platform/Observed.h"
#include "process/LineFramer.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

namespace quorvel {

namespace {

// The text's first `limit` characters, never half a surrogate pair, and the framer's marker.
QString cutText(const QString& text, qsizetype limit)
{
    static const QString marker =
        QString::fromUtf8(LineFramer::truncationMarker.data(), qsizetype(LineFramer::truncationMarker.size()));
    // The text must be longer than the limit, which both callers check first. With a limit of
    // 16384, a high surrogate at index 16383 moves the end to 16383, so the pair goes as a whole.
    // The marker comes on top, so the result can be longer than the limit.
    qsizetype end = limit;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.first(end) + marker;
}

constexpr qsizetype keptTextLimit = ConsoleLogsViewModel::keptTextLimit;

// The entry as the lists keep it: its message and raw line cut to the kept text limit.
SimulatorLogEntry keptEntry(SimulatorLogEntry entry)
{
    // A line that is no JSON object is its own message: both share one text, and so do their cuts.
    const bool shared = entry.raw.constData() == entry.message.constData() && entry.raw.size() == entry.message.size();
    if (entry.message.size() > keptTextLimit)
        entry.message = cutText(entry.message, keptTextLimit);
    // Sharing was tested before the cut, because a cut message has a buffer of its own. Assigning
    // it here makes both share one buffer again, which keptBytes() then counts once.
    if (shared)
        entry.raw = entry.message;
    else if (entry.raw.size() > keptTextLimit)
        entry.raw = cutText(entry.raw, keptTextLimit);
    return entry;
}

} // namespace

qsizetype ConsoleLogsViewModel::keptBytes(const SimulatorLogEntry& entry)
{
    const auto size = [](const std::optional<QString>& text) {
        return text ? text->size() : 0;
    };
    qsizetype characters =
        entry.message.size() + size(entry.processImagePath) + size(entry.subsystem) + size(entry.category);
    // Sharing is told by the buffer's address, not by comparing texts. A 100-character line adds
    // 200 bytes when raw and message share it, and 400 when each has its own copy.
    if (entry.raw.constData() != entry.message.constData())
        characters += entry.raw.size();
    return qsizetype(sizeof(SimulatorLogEntry)) + characters * qsizetype(sizeof(QChar));
}

namespace {

qsizetype keptBytesOf(const QList<SimulatorLogEntry>& entries)
{
    qsizetype bytes = 0;
    for (const SimulatorLogEntry& entry : entries)
        bytes += ConsoleLogsViewModel::keptBytes(entry);
    return bytes;
}

// Appends, then drops the oldest beyond the entry limit or the byte budget in one step.
void appendKeepingNewest(QList<SimulatorLogEntry>& list, qsizetype& bytes, const QList<SimulatorLogEntry>& added)
{
    // The counter must match the list on entry, since dropped entries are subtracted from it
    // rather than the rest being counted anew. The added entries count before anything is dropped.
    bytes += keptBytesOf(added);
    const qsizetype total = list.size() + added.size();
    // Indexes the held and the added entries as one sequence, so that a drop can run past the held
    // ones into a very large batch.
    const auto at = [&](qsizetype i) -> const SimulatorLogEntry& {
        return i < list.size() ? list.at(i) : added.at(i - list.size());
    };
    qsizetype drop = 0;
    const auto over = [&] {
        return total - drop > ConsoleLogsViewModel::entryLimit || bytes > ConsoleLogsViewModel::byteBudget;
    };
    // With 3990 entries held and 30 added, the total is 4020 and the first 20 go, or more if the
    // bytes are still over the budget. The bound on drop ends the loop when even the last entry
    // alone exceeds the budget; the list is then empty and the counter 0.
    for (; drop < total && over(); ++drop)
        bytes -= ConsoleLogsViewModel::keptBytes(at(drop));
    if (drop == 0) {
        list.append(added);
        return;
    }
    // A new list rather than a removal at the front: the list is shared with the panel, and a
    // shared list that drops at its front and grows at its end keeps the dropped room on every
    // copy, so that a long stream would grow it without end.
    QList<SimulatorLogEntry> newest;
    newest.reserve(total - drop);
    for (qsizetype i = drop; i < total; ++i)
        newest.append(at(i));
    list = std::move(newest);
}

} // namespace

ConsoleLogsViewModel::ConsoleLogsViewModel(SharedTargetSelection& selection, SimulatorAppDiscoveryService& appDiscovery,
                                           SimulatorLogStreamService& streamService, QObject* parent)
    : QObject(parent), m_selection(selection), m_appDiscovery(appDiscovery), m_streamService(streamService)
{
    // The service may hold the handler for longer than this model lives; the guarded pointer turns
    // late events into nothing.
    const QPointer<ConsoleLogsViewModel> self(this);
    m_streamService.setOnEvent([self](const SimulatorLogStreamService::Event& event) {
        if (self)
            self->handleStreamEvent(event);
    });
    // Huge texts are cut as soon as they are parsed: 0.2 s of a flood of huge lines would
    // otherwise wait in the hand-over at full size.
    m_streamService.setTrimEntry([](SimulatorLogEntry& entry) { entry = keptEntry(std::move(entry)); });
}

ConsoleLogsViewModel::~ConsoleLogsViewModel() = default;

// MARK: observed properties

void ConsoleLogsViewModel::setState(ConsoleStreamState state)
{
    // A failed state compares with its error, so the same failure twice in a row emits one signal,
    // while a different error emits again.
    if (m_state == state)
        return;
    qCDebug(consoleLog) << "console state:" << state.name();
    m_state = std::move(state);
    emit stateChanged();
}

void ConsoleLogsViewModel::setEntries(QList<SimulatorLogEntry> entries)
{
    if (m_entries == entries)
        return;
    m_entries = std::move(entries);
    // A replaced list is counted from scratch, as its size has no relation to the old counter. No
    // limit is applied here; that happens in appendKeepingNewest().
    m_entriesBytes = keptBytesOf(m_entries);
    emit entriesChanged();
}

void ConsoleLogsViewModel::setRetainedAppEntries(QList<SimulatorLogEntry> entries)
{
    if (m_retainedAppEntries == entries)
        return;
    m_retainedAppEntries = std::move(entries);
    m_retainedAppBytes = keptBytesOf(m_retainedAppEntries);
    emit retainedAppEntriesChanged();
}

void ConsoleLogsViewModel::setRetainedAppFolder(std::optional<QString> folder)
{
    setObserved(this, m_retainedAppFolder, std::move(folder), &ConsoleLogsViewModel::retainedAppFolderChanged);
}

void ConsoleLogsViewModel::setSearchText(QString text)
{
    setObserved(this, m_searchText, std::move(text), &ConsoleLogsViewModel::searchTextChanged);
}

void ConsoleLogsViewModel::setEnabledLevels(std::set<SimulatorLogLevel> levels)
{
    setObserved(this, m_enabledLevels, std::move(levels), &ConsoleLogsViewModel::enabledLevelsChanged);
}

void ConsoleLogsViewModel::setSelectedAppFilterBundleID(std::optional<QString> bundleIdentifier)
{
    setObserved(this, m_selectedAppFilterBundleID, std::move(bundleIdentifier),
                &ConsoleLogsViewModel::selectedAppFilterBundleIDChanged);
}

void ConsoleLogsViewModel::setAutoScroll(bool value)
{
    setObserved(this, m_autoScroll, value, &ConsoleLogsViewModel::autoScrollChanged);
}

void ConsoleLogsViewModel::setStreamedDevice(std::optional<SimulatorDevice> device)
{
    setObserved(this, m_streamedDevice, std::move(device), &ConsoleLogsViewModel::streamedDeviceChanged);
}

void ConsoleLogsViewModel::setOperationError(std::optional<ConsoleError> error)
{
    if (error)
        qCWarning(consoleLog) << error->logText();
    setObserved(this, m_operationError, std::move(error), &ConsoleLogsViewModel::operationErrorChanged);
}

// MARK: derived values

std::optional<SimulatorDevice> ConsoleLogsViewModel::selectedBootedDevice() const
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid)
        return std::nullopt;
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
        if (device.udid == *udid)
            return device;
    return std::nullopt;
}

std::optional<SimulatorApp> ConsoleLogsViewModel::selectedFilterApp() const
{
    // An app list loaded for another simulator cannot answer for this one, so it counts as no app
    // found. An empty result therefore doesn't prove that the app is gone, and start() checks the
    // loaded simulator itself before it says so.
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!m_selectedAppFilterBundleID || !udid || m_appDiscovery.loadedForUDID() != udid)
        return std::nullopt;
    for (const SimulatorApp& app : m_appDiscovery.apps())
        if (app.bundleIdentifier == *m_selectedAppFilterBundleID)
            return app;
    return std::nullopt;
}

std::optional<QString> ConsoleLogsViewModel::filterAppBundleFolder() const
{
    const std::optional<SimulatorApp> app = selectedFilterApp();
    if (!app || !app->bundlePath)
        return std::nullopt;
    QStringView path(*app->bundlePath);
    // Without this, a trailing slash would leave an empty name: "/a/Demo.app/" gives "Demo.app". A
    // path without any slash is taken whole, since lastIndexOf() then returns -1 and the name
    // starts at 0.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QStringView folder = path.mid(path.lastIndexOf(u'/') + 1);
    if (!folder.endsWith(u".app"))
        return std::nullopt;
    return folder.toString();
}

bool ConsoleLogsViewModel::isStreamedDeviceGone(const QList<SimulatorDevice>& devices) const
{
    // The streamed device stays set after a stream has ended, so the state must be asked as well.
    if (!m_state.isActive() || !m_streamedDevice)
        return false;
    for (const SimulatorDevice& device : devices)
        if (device.udid == m_streamedDevice->udid && device.state == SimulatorState::booted)
            return false;
    return true;
}

bool ConsoleLogsViewModel::liesInFolder(const SimulatorLogEntry& entry, const QString& folder)
{
    if (!entry.processImagePath)
        return false;
    // A hit inside a longer name is passed over and the search goes on. For "Demo.app" in
    // "/x/MyDemo.app/Demo.app/Demo", the hit at 5 follows a "y" and fails; the one at 14 has
    // slashes on both sides and counts.
    const QStringView path(*entry.processImagePath);
    // "/" + folder + "/" anywhere, without building the needle.
    for (qsizetype at = path.indexOf(folder); at >= 0; at = path.indexOf(folder, at + 1)) {
        const qsizetype end = at + folder.size();
        if (at > 0 && path[at - 1] == u'/' && end < path.size() && path[end] == u'/')
            return true;
    }
    return false;
}

bool ConsoleLogsViewModel::matchesSearch(const SimulatorLogEntry& entry) const
{
    if (m_searchText.isEmpty())
        return true;
    // The raw line is not searched, so text found only there does not match.
    const auto has = [this](const QString& text) { return text.contains(m_searchText, Qt::CaseInsensitive); };
    if (has(entry.message))
        return true;
    if (const auto name = entry.processName(); name && has(*name))
        return true;
    return (entry.subsystem && has(*entry.subsystem)) || (entry.category && has(*entry.category));
}

QList<SimulatorLogEntry> ConsoleLogsViewModel::visibleEntries() const
{
    const std::optional<QString> folder = filterAppBundleFolder();
    // Comparing the counts is enough, because a set holds no level twice.
    const bool allLevels = m_enabledLevels.size() == allSimulatorLogLevels.size();
    const auto passes = [&](const SimulatorLogEntry& entry) {
        if (entry.level && !allLevels && !m_enabledLevels.contains(*entry.level))
            return false;
        return matchesSearch(entry);
    };
    // The retained list can stand in only while it was gathered for the current folder. After a
    // filter change, until the next batch rebuilds it, the entries come from the main list and are
    // scanned for the folder. A chosen app that yields no folder, for instance while its list is
    // not loaded, filters nothing out.
    const QList<SimulatorLogEntry>& source = folder && folder == m_retainedAppFolder ? m_retainedAppEntries : m_entries;
    const bool scanFolder = folder && folder != m_retainedAppFolder;
    if (!scanFolder && allLevels && m_searchText.isEmpty())
        return source; // shared, not copied
    QList<SimulatorLogEntry> visible;
    for (const SimulatorLogEntry& entry : source)
        if ((!scanFolder || liesInFolder(entry, *folder)) && passes(entry))
            visible.push_back(entry);
    return visible;
}

// MARK: actions

void ConsoleLogsViewModel::start()
{
    // A second Start during an active stream does nothing. The checks that follow leave the old
    // entries in place when they fail; the lists are emptied only once all have passed.
    if (!isStreamInactive())
        return;
    const std::optional<SimulatorDevice> device = selectedBootedDevice();
    // A target problem is reported ahead of a missing device, because the selection can't be
    // judged while its state is unknown.
    if (const std::optional<QString> problem = m_selection.targetProblem()) {
        setState(ConsoleStreamState::Failed{ConsoleError(ConsoleError::SimulatorStateUnknown{*problem})});
        return;
    }
    if (!device) {
        setState(ConsoleStreamState::Failed{m_selection.selectedSimulatorUDID()
                                                ? ConsoleError(ConsoleError::SimulatorNotBooted{})
                                                : ConsoleError(ConsoleError::NoSimulatorSelected{})});
        return;
    }
    // Only a list loaded for this simulator can tell that the filter's app has gone.
    if (m_selectedAppFilterBundleID && m_appDiscovery.loadedForUDID() == device->udid && !selectedFilterApp()) {
        // Clearing the stale filter before failing lets the next Start get past this check and
        // stream without it.
        setSelectedAppFilterBundleID(std::nullopt);
        setState(ConsoleStreamState::Failed{ConsoleError(ConsoleError::StaleAppSelection{})});
        return;
    }
    const bool heldEntries = !m_entries.isEmpty() || !m_retainedAppEntries.isEmpty();
    setEntries({});
    setRetainedAppEntries({});
    setRetainedAppFolder(std::nullopt);
    // The last stream's entries are let go.
    if (heldEntries)
        BackgroundWork::releaseFreedMemory();
    setStreamedDevice(device);
    // Set before the service starts, because appendBatch() drops whatever arrives in an inactive
    // state. A failure below leaves the lists empty and the streamed device set.
    setState(ConsoleStreamState::Starting{});
    if (auto started = m_streamService.start(device->udid); !started) {
        setState(ConsoleStreamState::Failed{started.error()});
        return;
    }
    setState(ConsoleStreamState::Streaming{});
}

void ConsoleLogsViewModel::toggleLevel(SimulatorLogLevel level)
{
    // Works on a copy, so that the setter can compare old and new. Switching off the last level is
    // allowed; only entries without a level then pass.
    std::set<SimulatorLogLevel> levels = m_enabledLevels;
    if (!levels.erase(level))
        levels.insert(level);
    setEnabledLevels(std::move(levels));
}

void ConsoleLogsViewModel::stopStream()
{
    m_streamService.stop();
    // Batches that arrive after this are dropped by appendBatch(), while the entries already kept
    // stay readable until a later start() gets past its checks.
    setState(ConsoleStreamState::Stopped{});
    // What the stream went through beyond the entries kept (its pipe's lines, the batches, the
    // entries dropped for newer ones) stays with the process otherwise.
    BackgroundWork::releaseFreedMemory();
}

void ConsoleLogsViewModel::handleStreamEvent(const SimulatorLogStreamService::Event& event)
{
    if (const auto* batch = std::get_if<SimulatorLogStreamService::Entries>(&event)) {
        appendBatch(batch->entries);
        return;
    }
    const auto& terminated = std::get<SimulatorLogStreamService::Terminated>(event);
    // Without this return, the late end of a stopped stream could mark a newly started one as
    // stopped.
    if (terminated.intentional)
        return; // whoever stopped it has set the state
    if (terminated.error)
        setState(ConsoleStreamState::Failed{*terminated.error});
    else
        setState(ConsoleStreamState::Stopped{});
    BackgroundWork::releaseFreedMemory();
}

void ConsoleLogsViewModel::appendBatch(const QList<SimulatorLogEntry>& batch)
{
    // The first batch, even an empty one, shows that the stream is delivering.
    if (m_state.is<ConsoleStreamState::Starting>())
        setState(ConsoleStreamState::Streaming{});
    else if (!m_state.is<ConsoleStreamState::Streaming>())
        return; // paused or not streaming: dropped, not kept for later

    // The retained list follows the app filter as it is now.
    const std::optional<QString> folder = filterAppBundleFolder();
    // This must come before the batch is added: a rebuild afterwards would pick up the new entries
    // from the main list, and the append below would add them a second time. It also runs for an
    // empty batch. Without a folder the retained list becomes empty.
    if (folder != m_retainedAppFolder) {
        QList<SimulatorLogEntry> retained;
        if (folder)
            for (const SimulatorLogEntry& entry : m_entries)
                if (liesInFolder(entry, *folder))
                    retained.push_back(entry);
        setRetainedAppFolder(folder);
        setRetainedAppEntries(std::move(retained));
    }
    if (batch.isEmpty())
        return;

    // Cut once here, so that what the lists hold, and every scan of them, stays within the budget.
    QList<SimulatorLogEntry> kept = batch;
    // Reading with at() leaves the list shared with the caller's; only writing through kept[i]
    // detaches it, so a batch of short lines is not copied.
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (kept.at(i).message.size() > keptTextLimit || kept.at(i).raw.size() > keptTextLimit)
            kept[i] = keptEntry(kept.at(i));

    // Appending in place avoids the setter's comparison and full recount for every batch, so the
    // signal has to be emitted here.
    appendKeepingNewest(m_entries, m_entriesBytes, kept);
    emit entriesChanged();

    if (m_retainedAppFolder) {
        QList<SimulatorLogEntry> inFolder;
        for (const SimulatorLogEntry& entry : std::as_const(kept))
            if (liesInFolder(entry, *m_retainedAppFolder))
                inFolder.push_back(entry);
        // The retained list has limits of its own, which gives a quiet app a longer history. If it
        // writes one line in 100, the main list's 4000 entries hold about 40 of its lines, while
        // this list goes on to 4000.
        if (!inFolder.isEmpty()) {
            appendKeepingNewest(m_retainedAppEntries, m_retainedAppBytes, inFolder);
            emit retainedAppEntriesChanged();
        }
    }
}

std::expected<void, ConsoleError> ConsoleLogsViewModel::exportTo(const QString& path) const
{
    // Exports what passes the filters now, not all that is held. A failure is only returned;
    // neither the stream state nor the operation error changes here.
    if (auto written = ConsoleExportService::write(path, ConsoleExportService::text(visibleEntries())); !written)
        return std::unexpected(ConsoleError(ConsoleError::ExportFailed{written.error()}));
    return {};
}

} // namespace quorvel

#include "moc_ConsoleLogsViewModel.cpp"
