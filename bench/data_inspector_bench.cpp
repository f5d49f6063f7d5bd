// The data inspector opening big documents, beside a bare QTreeView over a QStandardItemModel of
// the same document.
//
// Documents: a JSON array of small objects, or the same tree as a binary property list, grown to a
// target size. Arguments: format (0 JSON, 1 binary property list), size in KB, and the length of a
// note string in every object (0 for objects of three values, as in a settings export; otherwise
// five values, the note among them). Values count every node, arrays and dictionaries included.
//
// Paired runs both alternately in each iteration, as this machine is shared and its timings drift:
// - bare: read the file, parse it (nlohmann / libplist), build one row of three items (key, type,
//   value text) per value, show a QTreeView over it with everything expanded, paint once;
// - inspector: the sheet with its own model over the same file, from show to the loaded tree
//   painted once.
// DatabaseOpen pairs the sheet opening a database of a million rows with a bare connection.
// DatabaseFirstRows pairs the sheet opening a database of 1.5 million rows (46 MB) to its first page
// of rows painted with a bare connection reading the same page (`sqlite3 F 'select * from t limit
// 200'`): the rows must not wait for the tables' row counts, which read every page and come after.
// It reports both medians, their ratio (inspector / bare), the inspector's longest event-loop
// stall while it loads, and its RSS growth over the file's size: at its peak during the load, and
// what it holds once the tree shows; and, once the sheet is closed, what it still holds over what
// it held before (in MB); beside the bare tree's peak growth (its stall is its whole time, as it
// works on the main thread). Then one value is edited (the edit's own stall, beside the bare tree's
// for the same value set in its model, and their ratio) and Save writes the tree shown (written,
// read back and parsed on a worker, then loaded again): the time that takes and the longest stall
// meanwhile.
// Reading or writing on the main thread made the stalls 480 and 380 to 630 ms for a JSON document
// of 11 MB, where the tree's first layout takes 85 to 155; the test (InspectorSheet) checks that
// the loop turns while the workers read and write.
#include "tools/data-inspector/DataInspectorView.h"
#include "tools/data-inspector/DataInspectorViewModel.h"
#include "tools/data-inspector/SQLiteTableView.h"

#include "platform/BackgroundWork.h"
#include "platform/PropertyList.h"
#include "simulator/SimulatorMutationGate.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <plist/plist.h>
#include <sqlite3.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quorvel;

const QString udid = QStringLiteral("D3A0C1E5-15F0-4C2B-9E61-0000000000A1");
const QString bundleIdentifier = QStringLiteral("com.example.Notes");

QTemporaryDir* folder = nullptr;

// The app's data container, as `get_app_container` answers it.
QString containerPath()
{
    return folder->filePath(QStringLiteral("containers/") + udid + u'/' + bundleIdentifier);
}

// MARK: documents

std::string note(int index, int length)
{
    static const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ";
    std::string text = "note " + std::to_string(index) + ": ";
    while (int(text.size()) < length)
        text += words;
    text.resize(std::size_t(std::max(length, 0)));
    return text;
}

nlohmann::ordered_json object(int index, int noteLength)
{
    nlohmann::ordered_json value;
    value["id"] = index;
    value["name"] = "item " + std::to_string(index);
    value["enabled"] = index % 3 != 0;
    if (noteLength > 0) {
        value["note"] = note(index, noteLength);
        value["score"] = double(index % 1000) / 8.0;
    }
    return value;
}

PlistValue plistOf(const nlohmann::ordered_json& json)
{
    switch (json.type()) {
    case nlohmann::json::value_t::array: {
        PlistArray elements;
        for (const auto& element : json)
            elements.push_back(plistOf(element));
        return PlistValue(std::move(elements));
    }
    case nlohmann::json::value_t::object: {
        PlistDictionary pairs;
        for (const auto& [key, element] : json.items())
            pairs.insert(QString::fromStdString(key), plistOf(element));
        return PlistValue(std::move(pairs));
    }
    case nlohmann::json::value_t::boolean:
        return PlistValue(json.get<bool>());
    case nlohmann::json::value_t::number_float:
        return PlistValue(json.get<double>());
    case nlohmann::json::value_t::string:
        return PlistValue(QString::fromStdString(json.get<std::string>()));
    default:
        return PlistValue(json.get<std::int64_t>());
    }
}

QByteArray encode(const nlohmann::ordered_json& array, bool binaryPlist)
{
    if (binaryPlist)
        return writeBinaryPropertyList(plistOf(array)).value();
    return QByteArray::fromStdString(array.dump(2));
}

struct Document {
    QString relativePath;
    QByteArray bytes;
    int values = 0; // every node of the tree, containers included
};

// Grown until the encoded document reaches the target size.
Document makeDocument(bool binaryPlist, qint64 targetBytes, int noteLength)
{
    const QByteArray sample = encode(
        [&] {
            nlohmann::ordered_json array = nlohmann::ordered_json::array();
            for (int i = 0; i < 1000; ++i)
                array.push_back(object(i, noteLength));
            return array;
        }(),
        binaryPlist);
    const int count = int(std::max<qint64>(1, targetBytes * 1000 / sample.size()));
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i)
        array.push_back(object(i, noteLength));
    Document document;
    document.relativePath = QStringLiteral("Documents/big-%1-%2.%3")
                                .arg(targetBytes)
                                .arg(noteLength)
                                .arg(binaryPlist ? QStringLiteral("plist") : QStringLiteral("json"));
    document.bytes = encode(array, binaryPlist);
    document.values = 1 + count * (noteLength > 0 ? 6 : 4);
    QFile file(containerPath() + u'/' + document.relativePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(document.bytes) != document.bytes.size())
        document.bytes.clear();
    return document;
}

// MARK: the bare tree

QList<QStandardItem*> bareRow(const QString& key, const QString& type, const QString& text)
{
    return {new QStandardItem(key), new QStandardItem(type), new QStandardItem(text)};
}

void addJSON(QStandardItem* parent, const QString& key, const nlohmann::json& value)
{
    using T = nlohmann::json::value_t;
    switch (value.type()) {
    case T::array: {
        QList<QStandardItem*> row =
            bareRow(key, QStringLiteral("Array"), QString::number(value.size()) + QStringLiteral(" items"));
        int index = 0;
        for (const auto& element : value)
            addJSON(row.first(), u'[' + QString::number(index++) + u']', element);
        parent->appendRow(row);
        return;
    }
    case T::object: {
        QList<QStandardItem*> row =
            bareRow(key, QStringLiteral("Dictionary"), QString::number(value.size()) + QStringLiteral(" keys"));
        for (const auto& [childKey, element] : value.items())
            addJSON(row.first(), QString::fromStdString(childKey), element);
        parent->appendRow(row);
        return;
    }
    case T::string:
        parent->appendRow(bareRow(key, QStringLiteral("String"), QString::fromStdString(value.get<std::string>())));
        return;
    case T::boolean:
        parent->appendRow(bareRow(key, QStringLiteral("Boolean"),
                                  value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false")));
        return;
    case T::number_float:
        parent->appendRow(bareRow(key, QStringLiteral("Number"), QString::number(value.get<double>())));
        return;
    default:
        parent->appendRow(bareRow(key, QStringLiteral("Number"), QString::fromStdString(value.dump())));
        return;
    }
}

void addPlist(QStandardItem* parent, const QString& key, plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY: {
        QList<QStandardItem*> row = bareRow(key, QStringLiteral("Array"),
                                            QString::number(plist_array_get_size(node)) + QStringLiteral(" items"));
        plist_array_iter iterator = nullptr;
        plist_array_new_iter(node, &iterator);
        int index = 0;
        for (plist_t item = nullptr;;) {
            plist_array_next_item(node, iterator, &item);
            if (!item)
                break;
            addPlist(row.first(), u'[' + QString::number(index++) + u']', item);
        }
        std::free(iterator);
        parent->appendRow(row);
        return;
    }
    case PLIST_DICT: {
        QList<QStandardItem*> row = bareRow(key, QStringLiteral("Dictionary"),
                                            QString::number(plist_dict_get_size(node)) + QStringLiteral(" keys"));
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char* childKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iterator, &childKey, &item);
            if (!item)
                break;
            addPlist(row.first(), QString::fromUtf8(childKey), item);
            std::free(childKey);
        }
        std::free(iterator);
        parent->appendRow(row);
        return;
    }
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        parent->appendRow(bareRow(key, QStringLiteral("String"), QString::fromUtf8(text, qsizetype(length))));
        return;
    }
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        parent->appendRow(
            bareRow(key, QStringLiteral("Boolean"), flag ? QStringLiteral("true") : QStringLiteral("false")));
        return;
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        parent->appendRow(bareRow(key, QStringLiteral("Number"), QString::number(number)));
        return;
    }
    default: {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        parent->appendRow(bareRow(key, QStringLiteral("Number"), QString::number(number)));
        return;
    }
    }
}

// The stall of one value edited in place once the tree shows.
struct BareRun {
    double editStall = 0;
};

BareRun runBare(const Document& document, bool binaryPlist)
{
    QFile file(containerPath() + u'/' + document.relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Type"), QStringLiteral("Value")});
    if (binaryPlist) {
        plist_t root = nullptr;
        plist_from_bin(bytes.constData(), std::uint32_t(bytes.size()), &root);
        addPlist(model.invisibleRootItem(), QStringLiteral("(root)"), root);
        plist_free(root);
    } else {
        addJSON(model.invisibleRootItem(), QStringLiteral("(root)"), nlohmann::json::parse(bytes.begin(), bytes.end()));
    }
    QTreeView view;
    view.resize(480, 420);
    view.setModel(&model);
    view.expandAll();
    view.show();
    QCoreApplication::processEvents();
    view.repaint();
    BareRun run;
    QElapsedTimer clock;
    // The first element's "name" value, as the inspector edits it: its row's value cell.
    QStandardItem* first =
        model.invisibleRootItem()->child(0) ? model.invisibleRootItem()->child(0)->child(0) : nullptr;
    for (int row = 0; first && row < first->rowCount(); ++row) {
        if (first->child(row)->text() != u"name")
            continue;
        clock.start();
        first->child(row, 2)->setText(QStringLiteral("edited"));
        QCoreApplication::processEvents();
        run.editStall = double(clock.nsecsElapsed()) / 1e9;
        break;
    }
    return run;
}

// MARK: the inspector

QCoro::Task<ProcessRunner::Result> answerContainer(QStringList)
{
    co_return ProcessRunner::Output{(containerPath() + u'\n').toUtf8(), {}, 0, false};
}

struct InspectorRun {
    double seconds = 0;
    double longestStall = 0;
    double saveSeconds = 0;
    double longestSaveStall = 0;
    double longestEditStall = 0;
    double peakGrowth = 0; // bytes
    double heldGrowth = 0; // bytes, once shown
    qint64 residentBefore = 0;
    bool loaded = false;
};

qint64 statusField(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(std::strlen(name))).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

// The inspector's model for a file of the container, as the Sandbox browser makes it.
std::unique_ptr<DataInspectorViewModel> makeModel(const Document& document, SimulatorMutationGate& gate)
{
    return std::make_unique<DataInspectorViewModel>(
        SimulatorContainerService(
            [](ProcessRequest request, std::stop_token) { return answerContainer(request.arguments); }),
        gate,
        DataInspectorViewModel::Options{.simulatorUDID = udid,
                                        .bundleIdentifier = bundleIdentifier,
                                        .relativePath = document.relativePath,
                                        .fileName = QFileInfo(document.relativePath).fileName(),
                                        .isSimulatorBooted = [] { return true; },
                                        .isAppInstalled = [] { return true; }});
}

InspectorRun runInspector(const Document& document, SimulatorMutationGate& gate)
{
    malloc_trim(0);
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // starts the peak over from here
    }
    const qint64 before = statusField("VmRSS:");

    InspectorRun run;
    run.residentBefore = before;
    const std::unique_ptr<DataInspectorViewModel> inspector = makeModel(document, gate);
    DataInspectorViewModel& model = *inspector;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    double* stall = &run.longestStall;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        *stall = std::max(*stall, double(sinceTick.nsecsElapsed()) / 1e9);
        sinceTick.start();
    });

    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    ticker.start();
    DataInspectorView view(model, [] {});
    view.resize(480, 420);
    view.show();
    while (model.state().is<DataInspectorLoadState::Loading>() || model.state().is<DataInspectorLoadState::Idle>()) {
        if (clock.elapsed() > 900'000)
            return run;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    QCoreApplication::processEvents();
    view.repaint();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.longestStall = std::max(run.longestStall, double(sinceTick.nsecsElapsed()) / 1e9);
    run.loaded = model.state().is<DataInspectorLoadState::Loaded>();
    run.peakGrowth = double(statusField("VmHWM:") - before);
    run.heldGrowth = double(statusField("VmRSS:") - before);

    const auto* loaded = model.state().as<DataInspectorLoadState::Loaded>();
    if (!loaded || !loaded->content.tree())
        return run;
    // As a user saves: one value edited (the edit makes a new tree on the main thread: its own
    // stall), then Save.
    stall = &run.longestEditStall;
    sinceTick.start();
    const StructuredValue::Path first{StructuredValuePathComponent::index(0),
                                      StructuredValuePathComponent::key(QStringLiteral("name"))};
    if (const StructuredValue* name = loaded->content.tree()->valueAt(first)) {
        view.beginEditing(first, *name);
        view.setEditingText(QStringLiteral("edited"));
        view.applyEdit();
    }
    QCoreApplication::processEvents();
    run.longestEditStall = std::max(run.longestEditStall, double(sinceTick.nsecsElapsed()) / 1e9);
    if (!view.pendingEdit())
        return run;
    auto saving = view.savePendingEdit();
    stall = &run.longestSaveStall;
    clock.restart();
    sinceTick.start();
    while (!saving.isReady()) {
        if (clock.elapsed() > 900'000)
            return run;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    run.saveSeconds = double(clock.nsecsElapsed()) / 1e9;
    run.longestSaveStall = std::max(run.longestSaveStall, double(sinceTick.nsecsElapsed()) / 1e9);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

const Document& document(bool binaryPlist, qint64 kilobytes, int noteLength)
{
    static std::map<std::tuple<bool, qint64, int>, Document> made;
    const auto key = std::make_tuple(binaryPlist, kilobytes, noteLength);
    auto found = made.find(key);
    if (found == made.end())
        found = made.emplace(key, makeDocument(binaryPlist, kilobytes * 1024, noteLength)).first;
    return found->second;
}

void Paired(benchmark::State& state)
{
    const bool binaryPlist = state.range(0) != 0;
    const Document& doc = document(binaryPlist, state.range(1), int(state.range(2)));
    if (doc.bytes.isEmpty())
        return state.SkipWithError("cannot write the document");
    SimulatorMutationGate gate;
    std::vector<double> bare, bareGrowth, inspector, stalls, growth, held, saves, saveStalls, editStalls, afterClose,
        residentBefore, bareEditStalls;
    for (auto _ : state) {
        malloc_trim(0);
        {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5");
        }
        const qint64 bareBefore = statusField("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        const BareRun bareRun = runBare(doc, binaryPlist);
        // Its tree's teardown counts, as it always did; its edit does not.
        bare.push_back(seconds(start) - bareRun.editStall);
        bareEditStalls.push_back(bareRun.editStall);
        bareGrowth.push_back(double(statusField("VmHWM:") - bareBefore));
        const InspectorRun run = runInspector(doc, gate);
        if (!run.loaded)
            return state.SkipWithError("the inspector did not load the document");
        // Closed: what the program still holds over what it held before opening the document,
        // once the memory freed has gone back (on a worker).
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        BackgroundWork::discardablePool().waitForDone();
        afterClose.push_back(double(statusField("VmRSS:") - run.residentBefore));
        residentBefore.push_back(double(run.residentBefore));
        // The save wrote it in the inspector's own form; every iteration reads the same bytes.
        QFile written(containerPath() + u'/' + doc.relativePath);
        if (!written.open(QIODevice::WriteOnly) || written.write(doc.bytes) != doc.bytes.size())
            return state.SkipWithError("cannot write the document back");
        inspector.push_back(run.seconds);
        stalls.push_back(run.longestStall);
        growth.push_back(run.peakGrowth);
        held.push_back(run.heldGrowth);
        saves.push_back(run.saveSeconds);
        saveStalls.push_back(run.longestSaveStall);
        editStalls.push_back(run.longestEditStall);
    }
    state.counters["bytes"] = double(doc.bytes.size());
    state.counters["values"] = doc.values;
    state.counters["bare_s"] = median(bare);
    state.counters["inspector_s"] = median(inspector);
    state.counters["ratio"] = median(inspector) / median(bare);
    state.counters["stall_ms"] = median(stalls) * 1000;
    state.counters["peak_rss_per_file_byte"] = median(growth) / double(doc.bytes.size());
    state.counters["bare_peak_rss_per_file_byte"] = median(bareGrowth) / double(doc.bytes.size());
    state.counters["held_rss_per_file_byte"] = median(held) / double(doc.bytes.size());
    state.counters["held_after_close_mb"] = median(afterClose) / 1e6;
    // The same as resident sizes: before opening, at the peak, after closing.
    state.counters["rss_before_mb"] = median(residentBefore) / 1e6;
    state.counters["rss_peak_mb"] = (median(residentBefore) + median(growth)) / 1e6;
    state.counters["rss_after_close_mb"] = (median(residentBefore) + median(afterClose)) / 1e6;
    state.counters["save_s"] = median(saves);
    state.counters["save_stall_ms"] = median(saveStalls) * 1000;
    state.counters["edit_stall_ms"] = median(editStalls) * 1000;
    state.counters["bare_edit_stall_ms"] = median(bareEditStalls) * 1000;
    state.counters["edit_stall_ratio"] = median(editStalls) / std::max(median(bareEditStalls), 1e-6);
}
// JSON and binary property lists: the settings-export shape at 1 MB (about 60,000 values), and
// about 15,000, 100,000 and (JSON) 520,000 values in 1, 10 and 50 MB.
BENCHMARK(Paired)
    ->ArgNames({"plist", "KB", "note"})
    ->Args({0, 1024, 0})
    ->Args({0, 1024, 330})
    ->Args({0, 10240, 520})
    ->Args({0, 51200, 520})
    ->Args({1, 1024, 0})
    ->Args({1, 1024, 330})
    ->Args({1, 10240, 520})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// MARK: databases

// A table of `rows` rows of three columns, written once with the sqlite3 C API.
const Document& database(int rows)
{
    static std::map<int, Document> made;
    if (auto found = made.find(rows); found != made.end())
        return found->second;
    Document document;
    document.relativePath = QStringLiteral("Documents/rows-%1.sqlite").arg(rows);
    const QByteArray path = QFile::encodeName(containerPath() + u'/' + document.relativePath);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.constData(), &db) == SQLITE_OK) {
        sqlite3_exec(db, "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, score REAL); BEGIN;", nullptr, nullptr,
                     nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO items(name, score) VALUES (?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < rows; ++i) {
            const std::string name = "item " + std::to_string(i);
            sqlite3_bind_text(insert, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 2, double(i % 1000) / 8.0);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        document.values = rows; // its bytes are left to SQLite
    }
    sqlite3_close(db);
    return made.emplace(rows, std::move(document)).first->second;
}

// A bare reader: opens the database read only and runs the statements.
void runBare(const Document& document, std::initializer_list<const char*> statements)
{
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(containerPath() + u'/' + document.relativePath);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (const char* sql : statements) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
                while (sqlite3_step(statement) == SQLITE_ROW)
                    benchmark::DoNotOptimize(sqlite3_column_text(statement, 0));
            sqlite3_finalize(statement);
        }
    }
    sqlite3_close(db);
}

// What a bare reader does to show the same: list the tables, count the rows and read the first page.
void openBare(const Document& document)
{
    runBare(document, {"SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name",
                       "PRAGMA table_info(items)", "SELECT COUNT(*) FROM items",
                       "SELECT * FROM items LIMIT 200 OFFSET 0"});
}

// The inspector opening a database, from the sheet shown to its tables listed and painted, beside a
// bare connection doing the same; and the memory each adds at its peak (the inspector once read the
// whole file to tell it was a database).
void DatabaseOpen(benchmark::State& state)
{
    const Document& doc = database(int(state.range(0)));
    if (doc.values == 0)
        return state.SkipWithError("cannot write the database");
    SimulatorMutationGate gate;
    std::vector<double> bare, inspector, stalls, growth, bareGrowth;
    for (auto _ : state) {
        malloc_trim(0);
        {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5");
        }
        const qint64 before = statusField("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        openBare(doc);
        bare.push_back(seconds(start));
        bareGrowth.push_back(double(statusField("VmHWM:") - before));
        const InspectorRun run = runInspector(doc, gate);
        if (!run.loaded)
            return state.SkipWithError("the inspector did not open the database");
        inspector.push_back(run.seconds);
        stalls.push_back(run.longestStall);
        growth.push_back(run.peakGrowth);
    }
    state.counters["bytes"] = double(QFileInfo(containerPath() + u'/' + doc.relativePath).size());
    state.counters["bare_s"] = median(bare);
    state.counters["inspector_s"] = median(inspector);
    state.counters["ratio"] = median(inspector) / median(bare);
    state.counters["stall_ms"] = median(stalls) * 1000;
    state.counters["peak_growth_mb"] = median(growth) / 1e6;
    state.counters["bare_peak_growth_mb"] = median(bareGrowth) / 1e6;
}
BENCHMARK(DatabaseOpen)->ArgNames({"rows"})->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

void DatabaseFirstRows(benchmark::State& state)
{
    const Document& doc = database(int(state.range(0)));
    if (doc.values == 0)
        return state.SkipWithError("cannot write the database");
    SimulatorMutationGate gate;
    std::vector<double> bare, firstRows, counted, stalls;
    for (auto _ : state) {
        // What `sqlite3 F 'select * from items limit 200'` does.
        const auto start = std::chrono::steady_clock::now();
        runBare(doc, {"SELECT * FROM items LIMIT 200"});
        bare.push_back(seconds(start));

        const std::unique_ptr<DataInspectorViewModel> inspector = makeModel(doc, gate);
        DataInspectorViewModel& model = *inspector;
        bool isCounted = false;
        QObject::connect(&model, &DataInspectorViewModel::rowCountsChanged, [&] { isCounted = true; });
        double longestStall = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStall = std::max(longestStall, double(sinceTick.nsecsElapsed()) / 1e9);
            sinceTick.start();
        });
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        ticker.start();
        DataInspectorView view(model, [] {});
        view.resize(720, 480);
        view.show();
        const auto shown = [&] { return view.tableView() && !view.tableView()->rows().isEmpty(); };
        while (!shown() && clock.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
        view.repaint();
        if (!shown())
            return state.SkipWithError("the first rows did not show");
        firstRows.push_back(double(clock.nsecsElapsed()) / 1e9);
        stalls.push_back(std::max(longestStall, double(sinceTick.nsecsElapsed()) / 1e9));
        while (!isCounted && clock.elapsed() < 120'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        counted.push_back(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["bytes"] = double(QFileInfo(containerPath() + u'/' + doc.relativePath).size());
    state.counters["bare_ms"] = median(bare) * 1000;
    state.counters["first_rows_ms"] = median(firstRows) * 1000;
    state.counters["ratio"] = median(firstRows) / median(bare);
    state.counters["counted_ms"] = median(counted) * 1000;
    state.counters["stall_ms"] = median(stalls) * 1000;
}
BENCHMARK(DatabaseFirstRows)->ArgNames({"rows"})->Arg(1'500'000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    folder = new QTemporaryDir;
    QDir().mkpath(containerPath() + QStringLiteral("/Documents"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete folder;
    return 0;
}
