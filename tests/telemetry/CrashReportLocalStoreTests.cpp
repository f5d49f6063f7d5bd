// The crash-report folder: session marker, pending reports, handled keys, report keys.

#include "telemetry/CrashReportBuilder.h"
#include "telemetry/CrashReportLocalStore.h"

#include <QCryptographicHash>

#include "HostileFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using namespace test;

// Checks the folder that carries crash-report state from one run to the next, both through the
// store's methods and by reading and writing its files directly. Exact bytes, permissions and file
// names are part of what is tested, because a later run has to understand what an earlier one
// wrote. Files that are damaged, misnamed or replaced by something else must read as absent and
// must not disturb valid ones. Times are passed in by the caller, so ages and limits are tested
// without waiting.
const QDateTime T = QDateTime::fromSecsSinceEpoch(1765584000, Qt::UTC);

// The signature is computed last because it is derived from the exception fields and the frames
// set above it. The versions and the time do not enter into it.
CrashReportPayload payload()
{
    CrashReportPayload payload{
        .appVersion = QStringLiteral("1.4.2"),
        .appBuild = QStringLiteral("118"),
        .osMajor = 12,
        .osMinor = 0,
        .arch = QStringLiteral("x86_64"),
        .occurredAt = 1765584000,
        .exceptionType = QStringLiteral("EXC_BAD_ACCESS"),
        .signal = QStringLiteral("SIGSEGV"),
        .termination = QStringLiteral("NONE"),
        .exceptionName = std::nullopt,
        .frames = {{QStringLiteral("Quorvel"), 4096, true}},
        .signature = {},
    };
    payload.signature = CrashReportBuilder::signature(payload.exceptionType, payload.signal, payload.exceptionName, payload.frames);
    return payload;
}

// Reports made here share one payload and therefore one signature, so their keys differ only
// through the crash date. Attempts and prompts get different values, so that a mix-up of the two
// would show when a report is read back. The creation time lies 1.5 s later to cover a fraction of
// a second.
PendingCrashReport report(const QDateTime& crashDate, PendingCrashReport::Disposition disposition = PendingCrashReport::Disposition::ask)
{
    const CrashReportPayload p = payload();
    return PendingCrashReport{
        .key = CrashReportLocalStore::reportKey(crashDate, p.signature),
        .payload = p,
        .crashDate = crashDate,
        .disposition = disposition,
        .attempts = 1,
        .prompts = 2,
        .createdAt = crashDate.addMSecs(1500),
    };
}

// Goes around the store to plant contents that it would not write itself. The parent folder is
// created first because the store may not have made it yet. A failed ASSERT leaves only this
// helper, not the calling test. The file is closed on return, so the bytes are there for the store
// to read.
void writeStoreFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The mask drops the file type and keeps the permission bits together with the set-id and sticky
// bits. A path that cannot be examined gives 0, which matches none of the expected modes.
unsigned mode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777u) : 0u;
}

// A file that cannot be opened reads as empty, so a comparison with expected contents fails
// instead of stopping the test.
QByteArray readStoreFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CrashReportLocalStoreTest : public ::testing::Test {
protected:
    TempDir dir;
    QString folder = dir.filePath("CrashReports");
    CrashReportLocalStore store{folder};

    QString path(const QString& name) const { return QDir(folder).filePath(name); }
    QString pendingPath(const QString& key) const { return path("pending/" + key + ".json"); }
};

// startSession does two things in one call: it reports how the run in the old marker ended and
// then writes a marker for the new run. Each result below therefore depends on the call before it.
TEST_F(CrashReportLocalStoreTest, sessionMarkerTellsHowThePreviousRunEnded)
{
    // First launch: no folder yet.
    EXPECT_EQ(store.startSession("1.4.2", "118", T), PreviousTermination::none);
    // The folder and the marker are open to their owner only. The full mode is compared, so an
    // extra bit for group or others fails.
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(path("session.json")), 0600u);
    EXPECT_EQ(readStoreFile(path("session.json")),
              R"({"appBuild":"118","appVersion":"1.4.2","endedCleanly":false,"startedAt":1765584000.0})");

    // Not ended: unexpected; ended cleanly: clean. The new marker replaces the old each time.
    EXPECT_EQ(store.startSession("1.4.3", "119", T.addSecs(10)), PreviousTermination::unexpected);
    // Only the flag changes: the version, build and start time read back below are those of the
    // startSession call just before.
    store.markSessionEndedCleanly();
    EXPECT_EQ(store.readSessionMarker(),
              (CrashReportLocalStore::SessionMarker{"1.4.3", "119", T.addSecs(10), true}));
    EXPECT_EQ(store.startSession("1.4.3", "119", T.addSecs(20)), PreviousTermination::clean);
    EXPECT_EQ(store.readSessionMarker()->endedCleanly, false);

    // A marker that lacks a key or holds a non-number time reads as none, and is replaced.
    for (const char* damaged : {R"({"appBuild":"1","appVersion":"1","endedCleanly":false})",
                                R"({"appBuild":"1","appVersion":"1","endedCleanly":false,"startedAt":"x"})",
                                R"({"appBuild":"1","appVersion":"1","startedAt":1})", "not json"}) {
        // Written again in each round because startSession has just replaced the damaged marker
        // with a valid one.
        writeStoreFile(path("session.json"), damaged);
        EXPECT_EQ(store.startSession("2", "2", T), PreviousTermination::none) << damaged;
        EXPECT_TRUE(store.readSessionMarker()) << damaged;
    }

    // Termination with no readable marker writes nothing.
    QFile::remove(path("session.json"));
    store.markSessionEndedCleanly();
    EXPECT_FALSE(QFileInfo::exists(path("session.json")));
    // The file exists this time but cannot be parsed. Ending the session must leave its bytes
    // alone and not invent a marker without a start time.
    writeStoreFile(path("session.json"), "{");
    store.markSessionEndedCleanly();
    EXPECT_EQ(readStoreFile(path("session.json")), "{");
    EXPECT_EQ(store.startSession("2", "2", T), PreviousTermination::none);
}

TEST_F(CrashReportLocalStoreTest, reportKeysDependOnTheWholeSecondAndTheSignature)
{
    const QString signature = payload().signature;
    // This is 0.1 s into a second. Adding 200 ms gives 0.3 s and the same key, while adding 900 ms
    // gives 1.0 s, which is the next second and another key.
    const QDateTime inside = QDateTime::fromMSecsSinceEpoch(1765584000100, Qt::UTC);
    const QString key = CrashReportLocalStore::reportKey(inside, signature);
    EXPECT_TRUE(isReportKey(key));
    EXPECT_EQ(CrashReportLocalStore::reportKey(inside.addMSecs(200), signature), key);
    EXPECT_NE(CrashReportLocalStore::reportKey(inside.addMSecs(900), signature), key);
    EXPECT_NE(CrashReportLocalStore::reportKey(inside, QString(64, QLatin1Char('0'))), key);
    // Truncation toward zero: -0.5 s is second 0, written without a sign.
    EXPECT_EQ(CrashReportLocalStore::reportKey(QDateTime::fromMSecsSinceEpoch(-500, Qt::UTC), "s"),
              QString::fromLatin1(QCryptographicHash::hash("local-v1|0|s", QCryptographicHash::Sha256).left(16).toHex()));
    // -1.5 s becomes -1 here, where rounding down would give -2.
    EXPECT_EQ(CrashReportLocalStore::reportKey(QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC), "s"),
              QString::fromLatin1(QCryptographicHash::hash("local-v1|-1|s", QCryptographicHash::Sha256).left(16).toHex()));
}

TEST_F(CrashReportLocalStoreTest, pendingReportsAreListedByCrashDateAndDamagedFilesStay)
{
    const PendingCrashReport late = report(T.addSecs(20));
    const PendingCrashReport first = report(T, PendingCrashReport::Disposition::automatic);
    const PendingCrashReport middle = report(T.addSecs(10), PendingCrashReport::Disposition::approved);
    // Stored out of order on purpose, so the sorted list cannot simply be the order of writing.
    for (const auto& r : {late, first, middle})
        store.writePendingReport(r);
    EXPECT_EQ(store.pendingReports(), (QList<PendingCrashReport>{first, middle, late}));
    EXPECT_TRUE(store.hasPendingReport(first.key));

    // Only the valid report with the extension "json" is listed; all files stay.
    const QString upper = path("pending/" + QString(32, QLatin1Char('a')) + ".JSON");
    writeStoreFile(upper, QByteArray::fromStdString(report(T.addSecs(-5)).toJSON().dump()));
    writeStoreFile(path("pending/broken.json"), "no json");
    writeStoreFile(path("pending/notes.txt"), "text");
    // A key that is not 32 lower-case hex digits is skipped and left alone.
    PendingCrashReport escaping = report(T.addSecs(-9));
    // Used as a file name in the pending folder, this would climb two levels and end up beside the
    // report folder. That is the place checked for escape.json below.
    escaping.key = "../../escape";
    writeStoreFile(path("pending/escape.json"), QByteArray::fromStdString(escaping.toJSON().dump()));
    PendingCrashReport upperKey = report(T.addSecs(-8));
    upperKey.key = upperKey.key.toUpper();
    writeStoreFile(path("pending/upper.json"), QByteArray::fromStdString(upperKey.toJSON().dump()));
    EXPECT_EQ(store.pendingReports(), (QList<PendingCrashReport>{first, middle, late}));
    for (const char* name : {"broken.json", "notes.txt", "escape.json", "upper.json"})
        EXPECT_TRUE(QFileInfo::exists(path(QString("pending/") + name))) << name;
    EXPECT_TRUE(QFileInfo::exists(upper));

    // Such keys never name a file.
    store.writePendingReport(escaping);
    EXPECT_FALSE(store.hasPendingReport(escaping.key));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("escape.json")));

    // The file holds every key, compact and sorted.
    const QByteArray written = readStoreFile(pendingPath(first.key));
    // The crash date is a whole second and still carries ".0", and the creation time is 1.5 s
    // later. Times are stored as seconds with a fraction.
    EXPECT_TRUE(written.startsWith(R"({"attempts":1,"crashDate":1765584000.0,"createdAt":1765584001.5,"disposition":"automatic","key":")"));
    EXPECT_TRUE(written.endsWith(R"(,"prompts":2})"));
}

TEST_F(CrashReportLocalStoreTest, handledKeysAreKeptForNinetyDays)
{
    const PendingCrashReport r = report(T);
    store.writePendingReport(r);
    // Marking as handled also deletes the pending file, so a report is not both waiting and done.
    store.markHandled(r.key, T);
    EXPECT_FALSE(store.hasPendingReport(r.key));
    EXPECT_TRUE(store.isHandled(r.key, T));
    // Exactly at the limit it stays; a second later it is ignored.
    EXPECT_TRUE(store.isHandled(r.key, T.addSecs(7776000)));
    EXPECT_FALSE(store.isHandled(r.key, T.addSecs(7776001)));

    // markHandled prunes what is older than the limit; a missing pending file is fine.
    const QString other = QString(32, QLatin1Char('b'));
    // At this moment the first key is 7776001 s old, one second over the limit. Writing the new
    // key drops it from the file, whereas isHandled above merely ignored it.
    store.markHandled(other, T.addSecs(7776001));
    const QByteArray handled = readStoreFile(path("handled.json"));
    EXPECT_FALSE(handled.contains(r.key.toLatin1()));
    EXPECT_TRUE(handled.contains(other.toLatin1()));

    // A damaged file is replaced by a map with the new key only.
    writeStoreFile(path("handled.json"), "[");
    // A file that cannot be parsed counts as holding no keys. The keys it once had are lost, so
    // the next write starts a new map.
    EXPECT_FALSE(store.isHandled(other, T));
    store.markHandled(r.key, T);
    EXPECT_EQ(readStoreFile(path("handled.json")), "{\"" + r.key.toLatin1() + "\":1765584000.0}");
}

TEST_F(CrashReportLocalStoreTest, whatStandsInAFilesPlaceIsNeitherWaitedOnNorReadPastTheLimit)
{
    const PendingCrashReport kept = report(T);
    const PendingCrashReport hostile = report(T.addSecs(5));
    // The items are built around the store's own size limit, so the test follows if that limit
    // changes.
    const qint64 limit = CrashReportLocalStore::maximumFileSize;
    // Each would read as valid if it were read.
    const auto sessions = hostileItems(limit, R"({"appBuild":"1","appVersion":"1","endedCleanly":true,"startedAt":1})");
    const auto pendings = hostileItems(limit, QByteArray::fromStdString(hostile.toJSON().dump()));
    const auto handled = hostileItems(limit, "{\"" + hostile.key.toLatin1() + "\":1765584000.0}");
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        const char* what = sessions[i].what;
        // Each item gets a folder of its own, so what one round leaves behind cannot affect the
        // next.
        const QString itemFolder = dir.filePath(QString::number(i));
        QDir().mkpath(itemFolder + "/pending");
        ASSERT_TRUE(sessions[i].make(itemFolder + "/session.json")) << what;
        ASSERT_TRUE(pendings[i].make(itemFolder + "/pending/" + hostile.key + ".json")) << what;
        ASSERT_TRUE(handled[i].make(itemFolder + "/handled.json")) << what;
        CrashReportLocalStore hostileStore(itemFolder);
        // A genuine report beside the hostile one shows that the listing skips the bad entry and
        // carries on, and does not give up on the folder.
        hostileStore.writePendingReport(kept);

        // Optionals let a call that never ran be told from one that returned a value: left empty,
        // they fail the comparisons below.
        std::optional<PreviousTermination> previous;
        QList<PendingCrashReport> pending;
        std::optional<bool> wasHandled;
        EXPECT_TRUE(readsWithoutWaiting(itemFolder, [&] {
            previous = hostileStore.startSession("2", "2", T);
            pending = hostileStore.pendingReports();
            wasHandled = hostileStore.isHandled(hostile.key, T);
        })) << what;
        EXPECT_EQ(previous, PreviousTermination::none) << what;
        EXPECT_EQ(pending, QList<PendingCrashReport>{kept}) << what;
        EXPECT_EQ(wasHandled, false) << what;
    }
}

// Unlike the listing, which leaves damaged files where they are, this clears the whole folder,
// broken.json included. The keys of the readable reports must be recorded as handled, or the same
// crashes would be taken as new when delivered again.
TEST_F(CrashReportLocalStoreTest, removeAllPendingHandlesEveryReportAndRemovesTheFolder)
{
    const PendingCrashReport a = report(T);
    const PendingCrashReport b = report(T.addSecs(1));
    store.writePendingReport(a);
    store.writePendingReport(b);
    writeStoreFile(path("pending/broken.json"), "x");
    store.removeAllPending(T);
    EXPECT_FALSE(QFileInfo::exists(path("pending")));
    EXPECT_TRUE(store.isHandled(a.key, T));
    EXPECT_TRUE(store.isHandled(b.key, T));
}

} // namespace
} // namespace quorvel
