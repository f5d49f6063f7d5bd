// Every fuzz target over inputs that are slow rather than strange: many attributes on one element,
// nesting at the reader's own limit (512 levels where it has none) repeated through a large input,
// and very long lines. Random runs of a few kilobytes never build them.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>

#include <cstddef>
#include <cstdint>
#include <functional>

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

namespace {

using Entry = int (*)(const std::uint8_t*, std::size_t);

#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 budgetMs = 10000;
#else
constexpr qint64 budgetMs = 2000;
#endif

constexpr qsizetype large = 2'000'000;

// ` a0="" a1="" …`
QByteArray attributes(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"\"";
    return text;
}

// Two targets write what they read as indented text, which grows with depth times nodes (a 2 MB
// JSON tree 510 deep writes about 1 GB): their deep trees are this large.
constexpr qsizetype written = 250'000;

// `depth` levels of open and close around `inner`, as many times as fit in `size` bytes, joined
// with `separator`.
QByteArray deepAndWide(const QByteArray& open, const QByteArray& close, int depth, const QByteArray& inner = {},
                       const QByteArray& separator = {}, qsizetype size = large)
{
    const QByteArray one = open.repeated(depth) + inner + close.repeated(depth);
    return QByteArrayList(size / (one.size() + separator.size()), one).join(separator);
}

QByteArray deepJSON(int depth = 512, qsizetype size = large)
{
    return "[" + deepAndWide("[", "]", depth, "0", ",", size) + "]";
}

QByteArray longText()
{
    return QByteArray(large, 'x');
}

const QByteArray plist = R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0">)";
const QByteArray feed = R"(<?xml version="1.0"?><rss version="2.0"><channel>)";
const QByteArray workspace = R"({"schemaVersion":1,"workspaces":[{"id":"AAAAAAAA-0000-4000-8000-000000000001",)";
const QByteArray scenario = R"({"items":[{"id":"AAAAAAAA-0000-4000-8000-000000000001",)";
const QByteArray report = R"({"key":"0123456789abcdef0123456789abcdef","payload":)";

struct SlowInput {
    const char* name;
    Entry entry;
    std::function<QByteArray()> make;
};

void PrintTo(const SlowInput& input, std::ostream* out)
{
    *out << input.name;
}

const SlowInput slowInputs[] = {
    {"GpxManyAttributes", fuzz_gpx,
     [] {
         return "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"" + attributes(200'000) + "/></trkseg></trk></gpx>";
     }},
    {"GpxDeepNesting", fuzz_gpx,
     [] {
         return "<gpx><trk><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk>"
             + deepAndWide("<extensions>", "</extensions>", 63) + "</gpx>";
     }},
    {"GpxLongLine", fuzz_gpx,
     [] {
         return "<gpx><trk><name>" + longText() + "</name><trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg></trk></gpx>";
     }},
    {"UpdateFeedManyAttributes", fuzz_update_feed,
     [] {
         return feed + "<item" + attributes(80'000) + "></item></channel></rss>";
     }},
    {"UpdateFeedDeepNesting", fuzz_update_feed,
     [] {
         return feed + "<item>" + deepAndWide("<a>", "</a>", 512).left(900'000) + "</item></channel></rss>";
     }},
    {"UpdateFeedLongLine", fuzz_update_feed,
     [] {
         return feed + "<title>" + QByteArray(1'000'000, 'x') + "</title></channel></rss>";
     }},
    {"ConsoleLogLongLines", fuzz_console_log,
     [] {
         return R"({"eventMessage":")" + longText() + "\"}\n" + longText() + longText()
             + "\n{\"eventMessage\":\"x\"}\n";
     }},
    {"PlistManyAttributes", fuzz_plist,
     [] {
         return plist + "<dict" + attributes(200'000) + "></dict></plist>";
     }},
    {"PlistDeepNesting", fuzz_plist,
     [] {
         return plist + "<array>" + deepAndWide("<array>", "</array>", 510) + "</array></plist>";
     }},
    {"PlistLongLine", fuzz_plist,
     [] {
         return plist + "<string>" + longText() + "</string></plist>";
     }},
    {"TextPlistDeepNesting", fuzz_text_plist,
     [] {
         return "(" + deepAndWide("(", ")", 511, {}, ",", written) + ")";
     }},
    {"TextPlistLongLine", fuzz_text_plist,
     [] {
         return "{ a = \"" + longText() + "\"; }";
     }},
    {"DataInspectorManyAttributes", fuzz_data_inspector,
     [] {
         return plist + "<dict" + attributes(200'000) + "></dict></plist>";
     }},
    {"DataInspectorDeepNesting", fuzz_data_inspector,
     [] {
         return deepJSON(510, written);
     }},
    {"DataInspectorLongLine", fuzz_data_inspector,
     [] {
         return "[\"" + longText() + "\"]";
     }},
    {"CrashDiagnosticsDeepNesting", fuzz_crash_diagnostics,
     [] {
         const QByteArray frame =
             R"({"address":1,"binaryName":"libc.so.6","offsetIntoBinaryTextSegment":1,"subFrames":[)";
         return R"({"crashDiagnostics":[{"callStackTree":{"callStacks":[{"callStackRootFrames":[)"
             + deepAndWide(frame, "]}", 512, {}, ",") + "]}]}}]}";
     }},
    {"CrashDiagnosticsLongLine", fuzz_crash_diagnostics,
     [] {
         return R"({"crashDiagnostics":[{"diagnosticMetaData":{"applicationVersion":")" + longText() + "\"}}]}";
     }},
    {"PendingCrashReportDeepNesting", fuzz_pending_crash_report,
     [] {
         return report + "{\"frames\":" + deepJSON() + "}}";
     }},
    {"PendingCrashReportLongLine", fuzz_pending_crash_report,
     [] {
         return report + "{\"app_version\":\"" + longText() + "\"}}";
     }},
    {"SessionDocumentDeepNesting", fuzz_session_document,
     [] {
         return "{\"schemaVersion\":1,\"captures\":" + deepJSON() + "}";
     }},
    {"SessionDocumentLongLine", fuzz_session_document,
     [] {
         return "{\"schemaVersion\":1,\"device\":{\"name\":\"" + longText() + "\"}}";
     }},
    {"WorkspaceStoreDeepNesting", fuzz_workspace_store,
     [] {
         return workspace + "\"schemaVersion\":2,\"layout\":" + deepJSON() + "}]}";
     }},
    {"WorkspaceStoreLongLine", fuzz_workspace_store,
     [] {
         return workspace + "\"schemaVersion\":1,\"name\":\"" + longText() + "\"}]}";
     }},
    {"ScenarioLibraryDeepNesting", fuzz_scenario_library,
     [] {
         return scenario + "\"schemaVersion\":2,\"steps\":" + deepJSON() + "}]}";
     }},
    {"ScenarioLibraryLongLine", fuzz_scenario_library,
     [] {
         return scenario + "\"schemaVersion\":1,\"name\":\"" + longText() + "\"}]}";
     }},
};

class SlowInputs : public ::testing::TestWithParam<SlowInput> { };

TEST_P(SlowInputs, AreReadInASecondOrTwo)
{
    const QByteArray input = GetParam().make();
    QElapsedTimer timer;
    timer.start();
    GetParam().entry(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
    std::printf("%s: %lld ms (%lld bytes)\n", GetParam().name, (long long)timer.elapsed(), (long long)input.size());
    EXPECT_LT(timer.elapsed(), budgetMs) << input.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(FuzzTargets, SlowInputs, ::testing::ValuesIn(slowInputs),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
