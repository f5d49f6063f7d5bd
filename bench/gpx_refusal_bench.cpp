// How long the GPX reader takes over the documents it must refuse or read without Qt's reader
// taking minutes: 200,000 attributes on one point, the same declared as defaults by a document type
// or hidden in a comment and a CDATA section, and more than 2,000,000 elements.
//
// Paired: each iteration parses the document with GPXRouteParser and, beside it, takes one bare
// linear look at the same bytes (decoding them and counting the tags), the least any reader must do.
// Reports the medians of both, the ratio (ours / bare) and whether ours stays within 2 s
// (`within_2s`, 1 or 0), the figure the parser's tests kept before they only caught a blow-up.
#include "tools/location/GPXRouteParser.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace quorvel;

QByteArray gpx(const QString& body)
{
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><gpx version=\"1.1\" "
            "xmlns=\"http://www.topografix.com/GPX/1/1\">"
            + body + "</gpx>")
        .toUtf8();
}

QString track(const QString& points)
{
    return "<trk><trkseg>" + points + "</trkseg></trk>";
}

QString attributes(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += " a" + QString::number(i) + "=\"\"";
    return text;
}

const QString onePoint = track("<trkpt lat=\"1\" lon=\"2\"></trkpt>");

QByteArray document(int which)
{
    const QString crowdedPoint = track("<trkpt lat=\"1\" lon=\"2\"" + attributes(200'000) + "></trkpt>");
    switch (which) {
    case 0:
        return gpx(crowdedPoint);
    case 1:
        return ("<?xml version=\"1.0\"?><!DOCTYPE gpx [<!ATTLIST trkpt"
                + QString(attributes(200'000)).replace("=", " CDATA ") + ">]><gpx>" + onePoint + "</gpx>")
            .toUtf8();
    case 2:
        return gpx("<!--" + crowdedPoint + "--><extensions><![CDATA[" + crowdedPoint + "]]></extensions>" + onePoint);
    default:
        return gpx(onePoint + QString("<a/>").repeated(2'000'000));
    }
}

const char* const names[] = {"crowded_point", "declared_defaults", "comment_and_cdata", "two_million_elements"};

// The least a reader does: every byte decoded and looked at once.
qsizetype bareLook(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    return text.count(u'<');
}

double milliseconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Paired(benchmark::State& state)
{
    const QByteArray bytes = document(int(state.range(0)));
    state.SetLabel(names[state.range(0)]);
    std::vector<double> ours, bare;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(GPXRouteParser::parse(bytes, QStringLiteral("a.gpx")));
        ours.push_back(milliseconds(start));
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bareLook(bytes));
        bare.push_back(milliseconds(start));
    }
    state.counters["ours_ms"] = median(ours);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(ours) / std::max(0.001, median(bare));
    state.counters["within_2s"] = median(ours) < 2000 ? 1 : 0;
}
BENCHMARK(Paired)->DenseRange(0, 3)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
