// Parsing what simctl prints: a `listapps` of 500 apps and a `list devices --json` of 200 devices.
#include "simulator/ListAppsParseResult.h"
#include "simulator/SimctlClient.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>

using namespace quorvel;

namespace {

// Shaped like the tool's old-style text output: nested group containers, file URLs, empty arrays.
QByteArray listAppsOutput(int count)
{
    QByteArray out = "{\n";
    for (int i = 0; i < count; ++i) {
        // Every tenth app, counting from 0, is a system app, so 500 apps give 50 system and 450
        // user ones; the id prefix and ApplicationType both follow this flag.
        const bool system = i % 10 == 0;
        const QByteArray id = (system ? "com.apple.system" : "com.example.app") + QByteArray::number(i);
        // The base keeps the last group at twelve digits while making each app's value distinct:
        // app 7 ends in 100000000007. It needs LL because it does not fit in 32 bits.
        const QByteArray uuid = "5A1C0DE0-1234-4ABC-8DEF-" + QByteArray::number(100000000000LL + i);
        const QByteArray device =
            "/Users/dev/Library/Developer/CoreSimulator/Devices/D3A0C1E5-15F0-4C2B-9E61-0000000000A1";
        out += "    \"" + id + "\" =     {\n";
        out += QByteArray("        ApplicationType = ") + (system ? "System" : "User") + ";\n";
        out += "        Bundle = \"file://" + device + "/data/Containers/Bundle/Application/" + uuid + "/App"
            + QByteArray::number(i) + ".app/\";\n";
        // Quoted because the value holds a space; CFBundleExecutable and CFBundleName are plain
        // alphanumerics and stay bare, so the parser meets both string forms.
        out += "        CFBundleDisplayName = \"App " + QByteArray::number(i) + "\";\n";
        out += "        CFBundleExecutable = App" + QByteArray::number(i) + ";\n";
        out += "        CFBundleIdentifier = \"" + id + "\";\n";
        out += "        CFBundleName = App" + QByteArray::number(i) + ";\n";
        out += "        CFBundleShortVersionString = \"1." + QByteArray::number(i % 7) + "\";\n";
        out += "        CFBundleVersion = " + QByteArray::number(i) + ";\n";
        out += "        DataContainer = \"file://" + device + "/data/Containers/Data/Application/" + uuid + "/\";\n";
        out += "        GroupContainers =         {\n";
        out += "            \"group." + id + "\" = \"file://" + device + "/data/Containers/Shared/AppGroup/" + uuid
            + "/\";\n";
        out += "        };\n";
        // The key is left out for two apps in three, so entries differ in which keys they have.
        if (i % 3 == 0)
            out += "        IsDeveloperApp = 1;\n";
        out += "        Path = \"" + device + "/data/Containers/Bundle/Application/" + uuid + "/App"
            + QByteArray::number(i) + ".app\";\n";
        out += "        SBAppTags =         (\n        );\n";
        out += "    };\n";
    }
    out += "}\n";
    return out;
}

// Builds JSON with the devices grouped by runtime, cycling the fields by device number so that
// states, types and availability are mixed within each runtime.
QByteArray deviceListOutput(int count)
{
    const char* runtimes[] = {"iOS-17-5", "iOS-18-0", "watchOS-10-2", "tvOS-17-4"};
    const char* states[] = {"Shutdown", "Booted", "Shutdown", "Shutting Down"};
    QByteArray out = "{\n  \"devices\" : {\n";
    // The division rounds down, so count should be a multiple of 4: 200 gives 50 per runtime, but
    // 202 would also give only 200 devices.
    const int perRuntime = count / 4;
    for (int r = 0; r < 4; ++r) {
        out += QByteArray("    \"com.apple.CoreSimulator.SimRuntime.") + runtimes[r] + "\" : [\n";
        for (int i = 0; i < perRuntime; ++i) {
            // Numbers devices across all runtimes, which keeps udids unique: with 50 per runtime,
            // r = 2 and i = 5 give 105.
            const int n = r * perRuntime + i;
            const QByteArray udid = "D3A0C1E5-15F0-4C2B-9E61-" + QByteArray::number(100000000000LL + n);
            out += "      {\n";
            out += "        \"lastBootedAt\" : \"2024-05-01T10:00:00Z\",\n";
            out += "        \"dataPath\" : \"/Users/dev/Library/Developer/CoreSimulator/Devices/" + udid + "/data\",\n";
            out += "        \"dataPathSize\" : 123456789,\n";
            out += "        \"logPath\" : \"/Users/dev/Library/Logs/CoreSimulator/" + udid + "\",\n";
            out += "        \"udid\" : \"" + udid + "\",\n";
            // Multiples of 17 are unavailable: 12 of 200 devices, from 0 to 187.
            out += QByteArray("        \"isAvailable\" : ") + (n % 17 == 0 ? "false" : "true") + ",\n";
            out += "        \"deviceTypeIdentifier\" : \"com.apple.CoreSimulator.SimDeviceType.iPhone-"
                + QByteArray::number(n % 16) + "\",\n";
            out += QByteArray("        \"state\" : \"") + states[n % 4] + "\",\n";
            // Names repeat after 37 devices, so 0 and 37 are both "iPhone 0" and differ by udid.
            out += "        \"name\" : \"iPhone " + QByteArray::number(n % 37) + "\"\n";
            // JSON allows no comma after the last element, so the final device of a runtime, and
            // below the final runtime, closes without one.
            out += i + 1 < perRuntime ? "      },\n" : "      }\n";
        }
        out += r + 1 < 4 ? "    ],\n" : "    ]\n";
    }
    out += "  }\n}\n";
    return out;
}

void BM_ParseListApps500(benchmark::State& state)
{
    // Built before the loop, so that generating the text is not timed.
    const QByteArray input = listAppsOutput(500);
    for (auto _ : state) {
        auto result = parseListAppsOutput(input);
        if (!result || result->apps.size() != 500)
            state.SkipWithError("listapps output did not parse");
        // Keeps the compiler from dropping a parse whose result is otherwise barely used.
        benchmark::DoNotOptimize(result);
    }
    // Total bytes over all iterations, from which the library reports throughput beside the time
    // per parse.
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_ParseListApps500)->Unit(benchmark::kMicrosecond);

void BM_DecodeDevices200(benchmark::State& state)
{
    const QByteArray input = deviceListOutput(200);
    for (auto _ : state) {
        auto devices = SimctlClient::decodeDevices(input);
        // The error test comes first, so the list is read only when decoding succeeded.
        if (!devices || devices->isEmpty())
            state.SkipWithError("device list did not decode");
        benchmark::DoNotOptimize(devices);
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(BM_DecodeDevices200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
