// How the data inspector's readers and views grow with their input, beside bare libraries doing the
// same. A case whose work grows clearly faster than its input ends in an error.
//
// Each case runs its own work and the bare one alternately in each iteration, on a small input and
// on one 16 times as large (for the collapsed places: the same containers 128 times as deep), each
// run starting with the freed memory given back. It reports the medians, the growth of each
// (large / small: about 16 for linear work, 256 for quadratic) and the ratio to the bare work at
// both sizes.
// - JSON: JSONText::parse of an array of small objects; bare: nlohmann::json::parse.
// - BinaryPlistRead: parsePropertyList of an array of small dictionaries; bare: libplist's reader.
// - BinaryPlistWrite: writeBinaryPropertyList of the same; bare: libplist's writer, whose time grows
//   with the square of the objects.
// - XmlPlistEntities: parsePropertyList of an XML property list made mostly of entities ("&lt;"),
//   a dictionary of short texts and one long text, as the settings hold values with "<" (256 KB and
//   4 MB); bare: QXmlStreamReader reading the same text through, entities replaced. libplist's
//   reader, which moves the rest of a text for each entity, took 52 s over 4 MB.
// - TreeView: StructuredValueTreeView showing such an array, expanded as it comes on screen (its
//   first screen laid out and painted); bare: a QTreeView over a
//   QStandardItemModel of the same rows, expandAll.
// - CollapsedPlaces: StructuredValueTreeModel::containersAt for three places among 32,768 arrays
//   in chains 4 and 512 long; bare: looking the places up in a QSet as often as there are arrays.
#include "tools/data-inspector/JSONText.h"
#include "tools/data-inspector/StructuredValueTreeModel.h"
#include "tools/data-inspector/StructuredValueTreeView.h"
#include "values/StructuredValue.h"

#include "platform/PropertyList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QStandardItemModel>
#include <QTreeView>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <plist/plist.h>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
using V = StructuredValue;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(const std::function<void()>& work)
{
    malloc_trim(0);
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e9;
}

// `work(scale, bare)` for the small (1) and the large (`largeScale`) input. Growth past `limit` is
// reported as an error: for a 16 times larger input, linear work stays well under 64, quadratic
// work goes far over.
void paired(benchmark::State& state, const std::function<void(int, bool)>& work, int largeScale = 16,
            double limit = 64)
{
    std::vector<double> small, large, bareSmall, bareLarge;
    for (auto _ : state) {
        bareSmall.push_back(seconds([&] { work(1, true); }));
        small.push_back(seconds([&] { work(1, false); }));
        bareLarge.push_back(seconds([&] { work(largeScale, true); }));
        large.push_back(seconds([&] { work(largeScale, false); }));
    }
    state.counters["small_ms"] = median(small) * 1000;
    state.counters["large_ms"] = median(large) * 1000;
    state.counters["growth"] = median(large) / median(small);
    state.counters["bare_growth"] = median(bareLarge) / median(bareSmall);
    state.counters["ratio_small"] = median(small) / median(bareSmall);
    state.counters["ratio_large"] = median(large) / median(bareLarge);
    if (median(large) / median(small) > limit)
        state.SkipWithError(("grows faster than its input: over " + std::to_string(int(limit)) + " times").c_str());
}

// MARK: documents

QByteArray jsonDocument(int count)
{
    QByteArray text = "[";
    for (int i = 0; i < count; ++i)
        text += (i ? ",\n" : "") + QByteArray(R"({"id": )") + QByteArray::number(i)
            + R"(, "name": "item", "enabled": true})";
    return text + "]";
}

PlistValue plistDocument(int count)
{
    PlistArray elements;
    for (int i = 0; i < count; ++i) {
        PlistDictionary element;
        element.insert(QStringLiteral("id"), i);
        element.insert(QStringLiteral("name"), QStringLiteral("item %1").arg(i));
        elements.push_back(PlistValue(std::move(element)));
    }
    return PlistValue(std::move(elements));
}

plist_t libplistTree(const PlistValue& value)
{
    plist_t array = plist_new_array();
    for (const PlistValue& element : *value.array()) {
        plist_t dictionary = plist_new_dict();
        for (const auto& [key, item] : element.dictionary()->entries()) {
            if (const std::int64_t* number = item.integer())
                plist_dict_set_item(dictionary, key.toUtf8().constData(), plist_new_uint(std::uint64_t(*number)));
            else
                plist_dict_set_item(dictionary, key.toUtf8().constData(),
                                    plist_new_string(item.string()->toUtf8().constData()));
        }
        plist_array_append_item(array, dictionary);
    }
    return array;
}

// A dictionary of `count` short texts and one long text of 20 × `count` markup characters, each
// written as an entity.
QByteArray entityDocument(int count)
{
    QByteArray text = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)";
    for (int i = 0; i < count; ++i)
        text += "<key>key " + QByteArray::number(i) + "</key><string>&lt;b&gt;&amp;&lt;/b&gt; &quot;"
            + QByteArray::number(i) + "&quot;</string>";
    text += "<key>long</key><string>" + QByteArray("&lt;&amp;&gt;&quot;").repeated(5 * count) + "</string>";
    return text + "</dict></plist>";
}

V treeDocument(int count)
{
    V::Array elements;
    for (int i = 0; i < count; ++i)
        elements.push_back(V::dictionary(
            {{"id", V::integer(i)}, {"name", V::string(QStringLiteral("item"))}, {"on", V::boolean(true)}}));
    return V::array(std::move(elements));
}

V chains(int depth)
{
    V::Array all;
    for (int chain = 0; chain < 32768 / depth; ++chain) {
        V value = V::array({});
        for (int level = 1; level < depth; ++level) {
            V::Array around;
            around.push_back(std::move(value));
            value = V::array(std::move(around));
        }
        all.push_back(std::move(value));
    }
    return V::array(std::move(all));
}

// MARK: cases

void JSON(benchmark::State& state)
{
    const QByteArray small = jsonDocument(5000);
    const QByteArray large = jsonDocument(80000);
    paired(state, [&](int scale, bool bare) {
        const QByteArray& text = scale == 1 ? small : large;
        if (bare)
            benchmark::DoNotOptimize(nlohmann::json::parse(text.begin(), text.end()));
        else
            benchmark::DoNotOptimize(JSONText::parse(text));
    });
}
BENCHMARK(JSON)->Iterations(5)->Unit(benchmark::kMillisecond);

void BinaryPlistRead(benchmark::State& state)
{
    const QByteArray small = writeBinaryPropertyList(plistDocument(2500)).value();
    const QByteArray large = writeBinaryPropertyList(plistDocument(40000)).value();
    paired(state, [&](int scale, bool bare) {
        const QByteArray& bytes = scale == 1 ? small : large;
        if (bare) {
            plist_t root = nullptr;
            plist_from_bin(bytes.constData(), std::uint32_t(bytes.size()), &root);
            plist_free(root);
        } else {
            benchmark::DoNotOptimize(parsePropertyList(bytes));
        }
    });
}
BENCHMARK(BinaryPlistRead)->Iterations(5)->Unit(benchmark::kMillisecond);

void BinaryPlistWrite(benchmark::State& state)
{
    const PlistValue small = plistDocument(2500);
    const PlistValue large = plistDocument(40000);
    plist_t bareSmall = libplistTree(small);
    plist_t bareLarge = libplistTree(large);
    paired(state, [&](int scale, bool bare) {
        if (bare) {
            char* bytes = nullptr;
            std::uint32_t length = 0;
            plist_to_bin(scale == 1 ? bareSmall : bareLarge, &bytes, &length);
            plist_to_bin_free(bytes);
        } else {
            benchmark::DoNotOptimize(writeBinaryPropertyList(scale == 1 ? small : large));
        }
    });
    plist_free(bareSmall);
    plist_free(bareLarge);
}
BENCHMARK(BinaryPlistWrite)->Iterations(3)->Unit(benchmark::kMillisecond);

void XmlPlistEntities(benchmark::State& state)
{
    const QByteArray small = entityDocument(1500);
    const QByteArray large = entityDocument(24000);
    paired(state, [&](int scale, bool bare) {
        const QByteArray& text = scale == 1 ? small : large;
        if (!bare) {
            benchmark::DoNotOptimize(parsePropertyList(text));
            return;
        }
        QXmlStreamReader reader(text);
        qsizetype characters = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::Characters)
                characters += reader.text().size();
        benchmark::DoNotOptimize(characters);
    });
    state.counters["small_kb"] = double(small.size()) / 1024;
    state.counters["large_kb"] = double(large.size()) / 1024;
}
BENCHMARK(XmlPlistEntities)->Iterations(5)->Unit(benchmark::kMillisecond);

void TreeView(benchmark::State& state)
{
    const V small = treeDocument(2500);
    const V large = treeDocument(40000);
    StructuredValueTreeView view(nullptr);
    view.resize(480, 420);
    view.show();
    QTreeView bareView;
    bareView.resize(480, 420);
    bareView.show();
    paired(state, [&](int scale, bool bare) {
        const V& tree = scale == 1 ? small : large;
        if (!bare) {
            view.setTree(&tree, true);
            // Its containers are expanded as they come on screen: the first screen, painted.
            QCoreApplication::processEvents();
            view.viewport()->repaint();
            view.setTree(nullptr, true);
            return;
        }
        QStandardItemModel model;
        QStandardItem* root = new QStandardItem(QStringLiteral("(root)"));
        int index = 0;
        for (const V& element : *tree.asArray()) {
            QStandardItem* row = new QStandardItem(u'[' + QString::number(index++) + u']');
            for (const auto& pair : *element.asDictionary())
                row->appendRow(new QStandardItem(pair.key));
            root->appendRow(row);
        }
        model.appendRow(root);
        bareView.setModel(&model);
        bareView.expandAll();
        bareView.setModel(nullptr);
    });
}
BENCHMARK(TreeView)->Iterations(3)->Unit(benchmark::kMillisecond);

void CollapsedPlaces(benchmark::State& state)
{
    const V shallow = chains(4);
    const V deep = chains(512);
    StructuredValueTreeModel shallowModel;
    StructuredValueTreeModel deepModel;
    shallowModel.setTree(&shallow, true);
    deepModel.setTree(&deep, true);
    const QSet<QString> places{QStringLiteral("[0][0][0]"), QStringLiteral("[3]"), QStringLiteral("[9][0]")};
    paired(
        state,
        [&](int scale, bool bare) {
            if (bare) {
                int hits = 0;
                for (int i = 0; i < 32768; ++i)
                    hits += places.contains(QStringLiteral("[%1]").arg(i % 16)) ? 1 : 0;
                benchmark::DoNotOptimize(hits);
                return;
            }
            benchmark::DoNotOptimize((scale == 1 ? shallowModel : deepModel).containersAt(places));
        },
        128, 4); // the same containers, deeper: the work must not follow the depth
}
BENCHMARK(CollapsedPlaces)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
