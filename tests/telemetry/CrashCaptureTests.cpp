// The Linux crash capture: a helper crashes on purpose, and the next read turns its records into
// crash inputs once; damaged files are set aside.

#include "LoopbackHTTPSServer.h"

#include "telemetry/CrashDiagnosticDocument.h"
#include "telemetry/CrashDiagnosticsReceiver.h"
#include "telemetry/CrashReportBuilder.h"

#include "HostileFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace quorvel {
namespace {

using namespace test;

// Exercises crash capture from a dying process to a finished report. A separate helper program is
// run with a folder and a way to crash, and leaves a record there; the receiver then reads the
// folder, hands over the inputs and removes the files, and the report builder turns each input
// into a payload. Other tests put handwritten, damaged or unusual files in the folder and call the
// collecting step directly. The last one reads a JSON diagnostic document without any folder.
const QString helper = QStringLiteral(QUORVEL_CRASH_HELPER);

// An ASSERT that fails here leaves only this function, and the calling test goes on. The file is
// closed, and so flushed, when it goes out of scope, before the caller reads the folder.
void writeCrashFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(CrashCaptureTest, aCrashedHelperIsReadBackOnceWithTranslatedSignals)
{
    TempDir dir;
    const QString folder = dir.filePath("CrashDiagnostics");
    // One way to crash: the word passed to the helper, and the signal and exception type expected
    // in the input read back.
    struct Way {
        const char* name;
        qint64 signal;
        std::optional<qint64> exceptionType;
    };
    // The signals are the numbers expected after translation. Linux raises SIGBUS as 7, but the
    // input must say 10; the other three have the same number before and after.
    const Way ways[]{{"segv", 11, 1}, {"abort", 6, 10}, {"bus", 10, 1}, {"ill", 4, 2}};
    for (const Way& way : ways) {
        const std::optional<int> status = runToEnd({helper.toUtf8(), folder.toUtf8(), way.name});
        // The child was killed by its signal: the capture let it die as before.
        EXPECT_NE(status, 0) << way.name;
        EXPECT_NE(status, std::nullopt) << way.name;
    }
    // A run that did not crash leaves no record.
    EXPECT_EQ(runToEnd({helper.toUtf8(), folder.toUtf8(), "none"}), 0);
    // One file for each of the four crashes; the fifth run ended normally and added none.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);

    // Declared before the receiver, whose callback holds a reference to it.
    QList<CrashDiagnosticInput> delivered;
    CrashDiagnosticsReceiver receiver({
        .folder = folder,
        .deliver = [&](std::shared_ptr<const CrashDiagnosticBatch> batch) { delivered += batch->inputs; },
        .capture = std::nullopt,
    });
    // Delivery happens inside this call: the count is checked on the next line without running an
    // event loop.
    receiver.subscribe();
    ASSERT_EQ(delivered.size(), 4);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());

    // The helper is both the program and the only library listed, so its own frames count as app
    // frames and the inApp check below can succeed.
    const CrashReportBuilder builder{
        .bundleIdentifier = QStringLiteral("me.brandelmoxtrine.Quorvel"),
        .catalog = CrashImageCatalog::make(helper, {helper}),
        .fallbackOS = {},
    };
    QSet<qint64> seenSignals;
    for (const CrashDiagnosticInput& input : delivered) {
        seenSignals.insert(*input.signal);
        // The way is looked up by signal because the order of delivery is not assumed.
        const Way* way = std::find_if(std::begin(ways), std::end(ways), [&](const Way& w) { return w.signal == *input.signal; });
        ASSERT_NE(way, std::end(ways));
        EXPECT_EQ(input.exceptionType, way->exceptionType) << way->name;
        EXPECT_EQ(input.platformArchitecture, "arm64");
        EXPECT_EQ(input.exceptionName, std::nullopt);
        EXPECT_EQ(input.terminationReason, std::nullopt);
        // The absolute value allows ten minutes in either direction.
        EXPECT_LT(std::abs(input.date.secsTo(QDateTime::currentDateTimeUtc())), 600);

        const auto frames = CrashReportBuilder::rawFrames(input.callStackTree);
        // An offset above 0 also rules out -1, which is what rawFrames gives for a frame without a
        // usable offset.
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [](const auto& frame) {
            return frame.binaryName == "crash_capture_helper" && frame.offset > 0;
        })) << way->name;
        const std::optional<CrashReportPayload> payload = builder.build(input);
        ASSERT_TRUE(payload) << way->name;
        EXPECT_TRUE(std::any_of(payload->frames.begin(), payload->frames.end(), [](const auto& f) { return f.inApp; }));
        EXPECT_EQ(payload->arch, "arm64");
        EXPECT_EQ(payload->osMajor, 12);
    }
    // Four inputs alone could contain one crash twice; the set shows that each signal came
    // through.
    EXPECT_EQ(seenSignals, (QSet<qint64>{11, 6, 10, 4}));

    // Read once: nothing more.
    delivered.clear();
    receiver.subscribe();
    EXPECT_TRUE(delivered.isEmpty());
}

TEST(CrashCaptureTest, damagedRecordsAndDocumentsAreSetAside)
{
    TempDir dir;
    const QString folder = dir.filePath("CrashDiagnostics");
    // This test never runs the helper, so the folder has to be made by hand.
    QDir().mkpath(folder);
    writeCrashFile(folder + "/a.record", "not a record");
    writeCrashFile(folder + "/b.record", "quorvel-crash-record 1\nidentifier x\nframe zz\n");
    writeCrashFile(folder + "/c.record", "");
    // The header and signal are fine, but there is no identifier line, and the time has no decimal
    // point and is about ten thousand times the one in f.record.
    writeCrashFile(folder + "/g.record", "quorvel-crash-record 1\nsignal 11\ntime 17655840000100\n");
    writeCrashFile(folder + "/d.json", "{\"timeStampEnd\":\"x\",\"crashDiagnostics\":[]}");
    // A well-formed document with no diagnostics: it gives no input, yet it is not damaged and so
    // is not set aside.
    writeCrashFile(folder + "/e.json", "{\"timeStampEnd\":1765584000,\"crashDiagnostics\":[]}");
    writeCrashFile(folder + "/f.record", "quorvel-crash-record 1\nidentifier x\nsignal 31\ntime 1765584000.5\n");

    const QList<CrashDiagnosticInput> inputs = CrashDiagnosticsReceiver::collect(folder);
    ASSERT_EQ(inputs.size(), 1);
    // Linux numbers SIGSYS 31, as written in f.record; the input carries the translated 12.
    EXPECT_EQ(inputs[0].signal, 12); // SIGSYS
    EXPECT_EQ(inputs[0].exceptionType, std::nullopt);
    // The fraction survives: 1765584000.5 seconds become 1765584000500 milliseconds.
    EXPECT_EQ(inputs[0].date, QDateTime::fromMSecsSinceEpoch(1765584000500, Qt::UTC));
    // A record without frame lines is still delivered, with no frames.
    EXPECT_TRUE(CrashReportBuilder::rawFrames(inputs[0].callStackTree).empty());
    // Damaged files keep their full name and gain a suffix. The empty c.record, the empty document
    // e.json and the delivered f.record are gone from the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{"a.record.unreadable", "b.record.unreadable", "d.json.unreadable", "g.record.unreadable"}));
}

TEST(CrashCaptureTest, whatStandsInAFilesPlaceIsNeitherWaitedOnNorReadPastTheLimitAndStays)
{
    TempDir dir;
    const qint64 limit = CrashDiagnosticsReceiver::maximumFileSize;
    // Each would be delivered if it were read.
    const auto documents = hostileItems(
        limit, R"({"timeStampEnd":1765584000,"crashDiagnostics":[{"diagnosticMetaData":{},"callStackTree":{}}]})");
    // Built by the same function as the documents, so one index picks the same kind of item from
    // both lists.
    const auto records = hostileItems(limit, "quorvel-crash-record 1\nidentifier x\nsignal 31\ntime 1765584000.5\n");
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const char* what = documents[i].what;
        const QString folder = dir.filePath(QString::number(i));
        QDir().mkpath(folder);
        ASSERT_TRUE(documents[i].make(folder + "/a.json")) << what;
        ASSERT_TRUE(records[i].make(folder + "/b.record")) << what;

        QList<CrashDiagnosticInput> collected;
        EXPECT_TRUE(readsWithoutWaiting(folder, [&] { collected = CrashDiagnosticsReceiver::collect(folder); })) << what;
        EXPECT_TRUE(collected.isEmpty()) << what;
        // QDir leaves out FIFOs, sockets and broken links unless System is given. The names must
        // be unchanged: unlike damaged files, these items are not renamed.
        EXPECT_EQ(
            QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            (QStringList{"a.json", "b.record"}))
            << what;
    }
}

TEST(CrashDiagnosticDocumentTest, readsEveryDiagnosticAndRefusesBrokenShapes)
{
    // The first diagnostic fills every member; the second has a number where a string belongs and
    // a string where a number belongs.
    const QByteArray document = R"({"timeStampEnd":1765584000.25,"crashDiagnostics":[
        {"diagnosticMetaData":{"bundleIdentifier":"b","applicationVersion":"1","applicationBuildVersion":"2",
          "osVersion":"os","platformArchitecture":"x86_64","exceptionType":1,"signal":11,"terminationReason":"t",
          "exceptionReason":{"exceptionName":"NSRangeException"}},"callStackTree":{"callStacks":[]}},
        {"diagnosticMetaData":{"bundleIdentifier":7,"signal":"11"},"callStackTree":{}}]})";
    const auto inputs = CrashDiagnosticDocument::read(document);
    ASSERT_TRUE(inputs);
    ASSERT_EQ(inputs->size(), 2);
    // The end time 1765584000.25 gives 250 milliseconds, the exception name comes from the nested
    // exceptionReason object, and the call stack tree is kept as compact JSON text.
    EXPECT_EQ((*inputs)[0], (CrashDiagnosticInput{
                                .date = QDateTime::fromMSecsSinceEpoch(1765584000250, Qt::UTC),
                                .bundleIdentifier = "b",
                                .appVersion = "1",
                                .appBuild = "2",
                                .osVersion = "os",
                                .platformArchitecture = "x86_64",
                                .exceptionType = 1,
                                .signal = 11,
                                .terminationReason = "t",
                                .exceptionName = "NSRangeException",
                                .callStackTree = R"({"callStacks":[]})",
                            }));
    // Members of the wrong type are absent; both share the document's end time.
    EXPECT_EQ((*inputs)[1].bundleIdentifier, std::nullopt);
    // The string "11" is not converted to a number.
    EXPECT_EQ((*inputs)[1].signal, std::nullopt);
    EXPECT_EQ((*inputs)[1].date, (*inputs)[0].date);

    // One bad diagnostic refuses the whole document, whereas a metadata member of the wrong type
    // is merely dropped. The last case has a valid shape, but 1e300 seconds is beyond any date.
    for (const char* broken : {"", "[]", R"({"crashDiagnostics":[]})", R"({"timeStampEnd":1})",
                               R"({"timeStampEnd":1,"crashDiagnostics":[1]})",
                               R"({"timeStampEnd":1,"crashDiagnostics":[{"callStackTree":{}}]})",
                               R"({"timeStampEnd":1,"crashDiagnostics":[{"diagnosticMetaData":{},"callStackTree":[]}]})",
                               R"({"timeStampEnd":1e300,"crashDiagnostics":[]})"})
        EXPECT_FALSE(CrashDiagnosticDocument::read(broken)) << broken;
}

} // namespace
} // namespace quorvel
