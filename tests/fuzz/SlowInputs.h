// Inputs that are slow rather than strange, for every fuzz target: many attributes on one element,
// nesting at the reader's own limit (512 levels where it has none) repeated through a large input,
// very long lines, and texts made of entities. Random runs of a few kilobytes never build them. The fuzz targets' entries
// are compiled with their names changed to fuzz_NAME, as every target names it alike.
#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <ostream>

#define FUZZ_ENTRY(name) extern "C" int fuzz_##name(const std::uint8_t* data, std::size_t size);
FUZZ_ENTRY(gpx)
FUZZ_ENTRY(update_feed)
FUZZ_ENTRY(console_log)
FUZZ_ENTRY(plist)
FUZZ_ENTRY(text_plist)
FUZZ_ENTRY(data_inspector)
FUZZ_ENTRY(crash_diagnostics)
FUZZ_ENTRY(pending_crash_report)
FUZZ_ENTRY(session_document)
FUZZ_ENTRY(workspace_store)
FUZZ_ENTRY(scenario_library)
#undef FUZZ_ENTRY

namespace quorvel::slowinputs {

// The CPU time of the calling thread, where the targets do all their work: what the input costs,
// not how many others share the machine.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

using Entry = int (*)(const std::uint8_t*, std::size_t);

inline constexpr qsizetype large = 2'000'000;

// ` a0="" a1="" …`
inline QByteArray attributes(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"\"";
    return text;
}

// `depth` levels of open and close around `inner`, as many times as fit in `size` bytes, joined
// with `separator`.
inline QByteArray deepAndWide(const QByteArray& open, const QByteArray& close, int depth, const QByteArray& inner = {},
                              const QByteArray& separator = {}, qsizetype size = large)
{
    const QByteArray one = open.repeated(depth) + inner + close.repeated(depth);
    return QByteArrayList(size / (one.size() + separator.size()), one).join(separator);
}

inline QByteArray deepJSON(int depth = 512, qsizetype size = large)
{
    return "[" + deepAndWide("[", "]", depth, "0", ",", size) + "]";
}

inline QByteArray longText()
{
    return QByteArray(large, 'x');
}

inline const QByteArray plist = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
inline const QByteArray feed = R"(<?xml version="1.0"?><rss version="2.0"><channel>)";
inline const QByteArray workspace = R"({"schemaVersion":1,"workspaces":[{"id":"AAAAAAAA-0000-4000-8000-000000000001",)";
inline const QByteArray scenario = R"({"items":[{"id":"AAAAAAAA-0000-4000-8000-000000000001",)";
inline const QByteArray report = R"({"key":"0123456789abcdef0123456789abcdef","payload":)";

struct SlowInput {
    const char* name;
    Entry entry;
    // Its CPU time in a test process of its own on the development machine while others kept it
    // busy, rounded up: a page's first touch is dear there, and a node of a tree costs about a
    // microsecond.
    int typicalMs;
    std::function<QByteArray()> make;
};

inline void PrintTo(const SlowInput& input, std::ostream* out)
{
    *out << input.name;
}

inline const SlowInput slowInputs[] = {
    {"GpxManyAttributes", fuzz_gpx, 60,
     [] {
         return "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"" + attributes(200'000) + "/></trkseg></trk></gpx>";
     }},
    {"GpxDeepNesting", fuzz_gpx, 200,
     [] {
         return "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"
             + deepAndWide("<extensions>", "</extensions>", 63) + "</gpx>";
     }},
    {"GpxLongLine", fuzz_gpx, 300,
     [] {
         return "<gpx><trk><name>" + longText() + "</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>";
     }},
    {"UpdateFeedManyAttributes", fuzz_update_feed, 20,
     [] {
         return feed + "<item" + attributes(80'000) + "></item></channel></rss>";
     }},
    {"UpdateFeedDeepNesting", fuzz_update_feed, 150,
     [] {
         return feed + "<item>" + deepAndWide("<a>", "</a>", 512).left(900'000) + "</item></channel></rss>";
     }},
    {"UpdateFeedLongLine", fuzz_update_feed, 150,
     [] {
         return feed + "<title>" + QByteArray(1'000'000, 'x') + "</title></channel></rss>";
     }},
    {"ConsoleLogLongLines", fuzz_console_log, 1200,
     [] {
         return R"({"eventMessage":")" + longText() + "\"}\n" + longText() + longText()
             + "\n{\"eventMessage\":\"x\"}\n";
     }},
    {"PlistManyAttributes", fuzz_plist, 20,
     [] {
         return plist + "<dict" + attributes(200'000) + "></dict></plist>";
     }},
    {"PlistDeepNesting", fuzz_plist, 800,
     [] {
         return plist + "<array>" + deepAndWide("<array>", "</array>", 510) + "</array></plist>";
     }},
    {"PlistLongLine", fuzz_plist, 150,
     [] {
         return plist + "<string>" + longText() + "</string></plist>";
     }},
    {"PlistManyEntities", fuzz_plist, 30,
     [] {
         return plist + "<string>" + QByteArray("&lt;&amp;&gt;").repeated(large / 13) + "</string></plist>";
     }},
    {"TextPlistDeepNesting", fuzz_text_plist, 2000,
     [] {
         return "(" + deepAndWide("(", ")", 511, {}, ",") + ")";
     }},
    {"TextPlistLongLine", fuzz_text_plist, 150,
     [] {
         return "{ a = \"" + longText() + "\"; }";
     }},
    {"DataInspectorManyAttributes", fuzz_data_inspector, 30,
     [] {
         return plist + "<dict" + attributes(200'000) + "></dict></plist>";
     }},
    {"DataInspectorDeepNesting", fuzz_data_inspector, 2000,
     [] {
         return deepJSON(510);
     }},
    {"DataInspectorLongLine", fuzz_data_inspector, 300,
     [] {
         return "[\"" + longText() + "\"]";
     }},
    {"CrashDiagnosticsDeepNesting", fuzz_crash_diagnostics, 150,
     [] {
         const QByteArray frame =
             R"({"address":1,"binaryName":"libc.so.6","offsetIntoBinaryTextSegment":1,"subFrames":[)";
         return R"({"crashDiagnostics":[{"callStackTree":{"callStacks":[{"callStackRootFrames":[)"
             + deepAndWide(frame, "]}", 512, {}, ",") + "]}]}}]}";
     }},
    {"CrashDiagnosticsLongLine", fuzz_crash_diagnostics, 150,
     [] {
         return R"({"crashDiagnostics":[{"diagnosticMetaData":{"applicationVersion":")" + longText() + "\"}}]}";
     }},
    {"PendingCrashReportDeepNesting", fuzz_pending_crash_report, 700,
     [] {
         return report + "{\"frames\":" + deepJSON() + "}}";
     }},
    {"PendingCrashReportLongLine", fuzz_pending_crash_report, 100,
     [] {
         return report + "{\"app_version\":\"" + longText() + "\"}}";
     }},
    {"SessionDocumentDeepNesting", fuzz_session_document, 800,
     [] {
         return "{\"schemaVersion\":1,\"captures\":" + deepJSON() + "}";
     }},
    {"SessionDocumentLongLine", fuzz_session_document, 150,
     [] {
         return "{\"schemaVersion\":1,\"device\":{\"name\":\"" + longText() + "\"}}";
     }},
    {"WorkspaceStoreDeepNesting", fuzz_workspace_store, 10,
     [] {
         return workspace + "\"schemaVersion\":2,\"layout\":" + deepJSON() + "}]}";
     }},
    {"WorkspaceStoreLongLine", fuzz_workspace_store, 200,
     [] {
         return workspace + "\"schemaVersion\":1,\"name\":\"" + longText() + "\"}]}";
     }},
    {"ScenarioLibraryDeepNesting", fuzz_scenario_library, 10,
     [] {
         return scenario + "\"schemaVersion\":2,\"steps\":" + deepJSON() + "}]}";
     }},
    {"ScenarioLibraryLongLine", fuzz_scenario_library, 150,
     [] {
         return scenario + "\"schemaVersion\":1,\"name\":\"" + longText() + "\"}]}";
     }},
};

} // namespace quorvel::slowinputs
