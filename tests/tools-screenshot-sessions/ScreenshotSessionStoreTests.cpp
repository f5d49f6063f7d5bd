/*
 * Checks how sessions are kept on disk: the start-up load with its repairs, staging and committing
 * a capture, deletion, and export to a folder. The tests use real files in a temporary folder:
 * put() lays out a session, a store or exporter method works on it, and onDisk() reads the
 * document back for comparison with what the method returned. The store is handed a session and
 * returns the changed one, so a later call has to be given the returned value. The load cases form
 * a table in which an entry prepares the root and names what must be there or gone afterwards.
 */
#include "tools/screenshot-sessions/ScreenshotSessionDocument.h"
#include "tools/screenshot-sessions/ScreenshotSessionExporter.h"
#include "tools/screenshot-sessions/ScreenshotSessionStore.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace quorvel {
namespace {

using test::modeOf;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The file name is derived from the new id, so two captures do not collide even with equal
// sequence numbers. The fingerprint is the same throughout, as these tests do not compare
// pictures.
ScreenshotSessionCapture makeCapture(int sequence, double capturedAt, std::optional<QString> displayName = {})
{
    ScreenshotSessionCapture capture;
    capture.id = QUuid::createUuid();
    capture.sequence = sequence;
    capture.capturedAt = {capturedAt};
    capture.fileName = canonicalUUIDText(capture.id) + QStringLiteral(".png");
    capture.pixelWidth = 390;
    capture.pixelHeight = 844;
    capture.displayName = std::move(displayName);
    capture.perceptualFingerprint = QStringLiteral("0000000000000000");
    return capture;
}

// Times follow from createdAt: makeSession(1000, 3) has captures at 1001, 1002 and 1003 and ends
// at 1100. With ended false the end stays empty, which is how a session cut off in the middle
// looks on disk.
ScreenshotSession makeSession(double createdAt, int captureCount = 0, bool ended = true)
{
    ScreenshotSession session;
    session.id = QUuid::createUuid();
    session.createdAt = {createdAt};
    if (ended)
        session.endedAt = SessionDate{createdAt + 100};
    session.device = {.udid = QStringLiteral("UDID-1"), .name = QStringLiteral("iPhone 15")};
    session.captureSpeed = ScreenshotSessionCaptureSpeed::balanced;
    for (int i = 1; i <= captureCount; ++i)
        session.captures.append(makeCapture(i, createdAt + i));
    return session;
}

class StoreFixture : public ::testing::Test {
public:
    TempDir temp;
    // Declared after temp, whose path it needs. The capacity callback is left empty, so no test
    // here may depend on free space being asked through it.
    ScreenshotSessionStore store{.rootDirectory = temp.filePath("ScreenshotSessions"), .captureLimit = 300, .capacity = {}};

    QString root() const { return store.rootDirectory; }
    // The name is appended as it stands, so it may hold a subpath or climb out: "../victim.png" is
    // a file beside the root.
    QString entry(const QString& name) const { return root() + u'/' + name; }
    bool exists(const QString& name) const { return QFileInfo::exists(entry(name)); }

    // A session folder under `name` (its id by default) with its document and capture files.
    void put(const ScreenshotSession& session, std::optional<QString> name = {})
    {
        // A name other than the id gives a folder that disagrees with its document, which several
        // load cases need.
        const QString folder = entry(name.value_or(canonicalUUIDText(session.id)));
        // Relies on writeFile to create the missing parent folders, the root included, since
        // nothing has made them at this point.
        writeFile(folder + "/session.json", ScreenshotSessionDocument::encode(session));
        QDir().mkpath(folder + "/captures");
        // The content contains the file's own name, so a test can tell which capture a copied file
        // came from.
        for (const ScreenshotSessionCapture& capture : session.captures)
            writeFile(folder + "/captures/" + capture.fileName, "png bytes of " + capture.fileName.toUtf8());
    }
    // Looks the document up by id alone, so an outdated copy of the session will do as the
    // argument. A document that cannot be decoded gives nothing, which then differs from the
    // loaded session.
    std::optional<ScreenshotSession> onDisk(const ScreenshotSession& session) const
    {
        auto decoded = ScreenshotSessionDocument::decode(
            readFile(store.sessionFolder(session.id) + "/session.json"));
        return decoded ? std::optional(*decoded) : std::nullopt;
    }
};

// MARK: the start-up load, one fixture folder per case

struct LoadCase {
    // Also used as part of the test's name, so only letters, digits and underscores are possible.
    const char* name;
    // Lays out the root; returns the id text of the session the load must return, or nothing.
    std::function<std::optional<QString>(StoreFixture&)> layOut;
    // Entries that must be there afterwards, and entries that must not.
    QStringList present;
    // Both lists are relative to the root. Checking the old name as well as the new one tells a
    // rename from a copy.
    QStringList absent;
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class StoreLoading : public StoreFixture, public ::testing::WithParamInterface<LoadCase> { };

// Has upper-case letters on purpose: lower-casing it gives a different folder name. otherID is
// digits throughout and would not change.
const QString fixedID = QStringLiteral("ABCDEF11-2222-4333-8444-5555555555FE");
const QString otherID = QStringLiteral("99999999-2222-4333-8444-555555555555");

// The id is dereferenced unchecked, so it must be canonical UUID text.
ScreenshotSession withID(ScreenshotSession session, const QString& id)
{
    session.id = *uuidFromCanonicalText(id);
    return session;
}

// Stands below the two ids because it copies them while being built, and objects in one file are
// initialised from top to bottom. The layouts run on an empty root that already exists.
const LoadCase loadCases[] = {
    {"newestOfTwoWinsAndTheOlderGoes",
     [](StoreFixture& f) -> std::optional<QString> {
         f.put(withID(makeSession(1000), otherID));
         // Created at 2000 against 1000, so this one is returned and the other folder is deleted,
         // not set aside.
         f.put(withID(makeSession(2000), fixedID));
         return fixedID;
     },
     {fixedID},
     {otherID}},
    {"lowerCaseFolderIsSetAside",
     [](StoreFixture& f) -> std::optional<QString> {
         // The document itself is good and its id matches apart from case, so the folder's
         // spelling is the one thing that rules it out.
         f.put(withID(makeSession(1000), fixedID), fixedID.toLower());
         return std::nullopt;
     },
     {fixedID.toLower() + ".unreadable"},
     {fixedID.toLower()}},
    {"folderWithoutDocumentIsSetAside",
     [](StoreFixture& f) -> std::optional<QString> {
         QDir().mkpath(f.entry(fixedID + "/captures"));
         return std::nullopt;
     },
     {fixedID + ".unreadable"},
     {fixedID}},
    {"laterSchemaIsSetAside",
     [](StoreFixture& f) -> std::optional<QString> {
         ScreenshotSession session = withID(makeSession(1000), fixedID);
         // The version makeSession leaves in place loads in the other cases, while 2 does not.
         // Such a folder is renamed instead of deleted, so its content is kept.
         session.schemaVersion = 2;
         f.put(session);
         return std::nullopt;
     },
     {fixedID + ".unreadable"},
     {fixedID}},
    {"schemaZeroAndNegativeAreRead",
     [](StoreFixture& f) -> std::optional<QString> {
         ScreenshotSession zero = withID(makeSession(2000), fixedID);
         zero.schemaVersion = 0;
         ScreenshotSession negative = withID(makeSession(1000), otherID);
         // Only versions that are too high are refused. That this one was read shows in its folder
         // being removed as the older session; a refused one would have turned up under the
         // .unreadable name, which is listed as absent.
         negative.schemaVersion = -4;
         f.put(zero);
         f.put(negative);
         return fixedID; // both read; the older one removed
     },
     {fixedID},
     {otherID, otherID + ".unreadable"}},
    {"documentOfAnotherIDIsSetAside",
     [](StoreFixture& f) -> std::optional<QString> {
         // The document decodes, but names otherID while lying in the folder of fixedID. The two
         // must agree.
         f.put(withID(makeSession(1000), otherID), fixedID);
         return std::nullopt;
     },
     {fixedID + ".unreadable"},
     {fixedID}},
    {"undecodableDocumentIsSetAsideBesideAGoodOne",
     [](StoreFixture& f) -> std::optional<QString> {
         writeFile(f.entry(otherID + "/session.json"), "{ not json");
         f.put(withID(makeSession(1000), fixedID));
         return fixedID;
     },
     {fixedID, otherID + ".unreadable"},
     {otherID}},
    {"takenSetAsideNameLeavesTheFolderInPlace",
     [](StoreFixture& f) -> std::optional<QString> {
         writeFile(f.entry(fixedID + "/session.json"), "{}");
         // The name the folder would be moved to is occupied, and the occupant must not be
         // overwritten. The folder stays where it is and still is not loaded.
         writeFile(f.entry(fixedID + ".unreadable"), "taken");
         return std::nullopt;
     },
     {fixedID, fixedID + ".unreadable"},
     {}},
    {"strayAndHiddenEntriesAreLeftAlone",
     [](StoreFixture& f) -> std::optional<QString> {
         writeFile(f.entry("notes.txt"), "x");
         // Already set aside by an earlier load. Its name must survive unchanged, without being
         // renamed a second time or removed.
         writeFile(f.entry(otherID + ".unreadable/session.json"), "{}");
         writeFile(f.entry("." + fixedID + "/session.json"), "{}");
         return std::nullopt;
     },
     {"notes.txt", otherID + ".unreadable", "." + fixedID},
     {}},
    // A capture file name that is not one plain name makes the document unusable.
    {"captureFileNameOutsideTheFolderIsSetAside",
     [](StoreFixture& f) -> std::optional<QString> {
         ScreenshotSession session = withID(makeSession(1000, 1), fixedID);
         f.put(session);
         QByteArray bytes = readFile(f.entry(fixedID + "/session.json"));
         // Changed in the written bytes and not in the session, because put() would itself use the
         // bad name as a path when it writes the capture files.
         bytes.replace(session.captures.front().fileName.toUtf8(), "../../victim.png");
         writeFile(f.entry(fixedID + "/session.json"), bytes);
         writeFile(f.temp.filePath("victim.png"), "keep me");
         return std::nullopt;
     },
     {fixedID + ".unreadable", "../victim.png"},
     {fixedID}},
    // A document that is a link to elsewhere is not read.
    {"linkedDocumentIsSetAside",
     [](StoreFixture& f) -> std::optional<QString> {
         ScreenshotSession session = withID(makeSession(1000), fixedID);
         writeFile(f.temp.filePath("elsewhere.json"), ScreenshotSessionDocument::encode(session));
         QDir().mkpath(f.entry(fixedID));
         // The target is a valid document with the right id, so being a link is all that speaks
         // against it.
         QFile::link(f.temp.filePath("elsewhere.json"), f.entry(fixedID + "/session.json"));
         return std::nullopt;
     },
     {fixedID + ".unreadable"},
     {fixedID}},
};

TEST_P(StoreLoading, keepsTheNewestReadableSession)
{
    StoreFixture& fixture = *this;
    // Created here because a layout may add nothing but loose files; the case without a root has
    // its own test.
    QDir().mkpath(root());
    const std::optional<QString> expected = GetParam().layOut(fixture);
    const auto loaded = store.loadLatestSession(SessionDate::now());
    // Comparing optionals covers both questions at once: whether a session was loaded and which
    // one.
    EXPECT_EQ(loaded ? std::optional(canonicalUUIDText(loaded->id)) : std::nullopt, expected);
    for (const QString& name : GetParam().present)
        EXPECT_TRUE(exists(name)) << name.toStdString();
    for (const QString& name : GetParam().absent)
        EXPECT_FALSE(exists(name)) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Folders, StoreLoading, ::testing::ValuesIn(loadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFixture, withoutARootTheLoadFindsNothingAndCreatesNothing)
{
    // The state at a first start. Loading must not leave an empty folder behind.
    EXPECT_FALSE(store.loadLatestSession(SessionDate::now()));
    EXPECT_FALSE(QFileInfo::exists(root()));
}

// MARK: repair

TEST_F(StoreFixture, anOpenSessionIsClosedAsInterruptedAtItsLastCapture)
{
    ScreenshotSession session = makeSession(1000, 0, false);
    // The last capture is at 1060, so the repaired session ends at 1060 and not at the time of
    // loading, which may be much later.
    session.captures = {makeCapture(1, 1005), makeCapture(2, 1060)};
    put(session);
    const auto loaded = store.loadLatestSession(SessionDate::now());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->endedAt, SessionDate{1060});
    EXPECT_TRUE(loaded->wasInterrupted);
    EXPECT_EQ(onDisk(session), loaded); // saved

    // Newer than the first session, 3000 against 1000, so this load picks it. With no capture to
    // go by, the end falls back to the creation time.
    ScreenshotSession empty = makeSession(3000, 0, false);
    put(empty);
    const auto emptyLoaded = store.loadLatestSession(SessionDate::now());
    ASSERT_TRUE(emptyLoaded);
    EXPECT_EQ(emptyLoaded->endedAt, SessionDate{3000});
    EXPECT_TRUE(emptyLoaded->wasInterrupted);
}

TEST_F(StoreFixture, repairDropsMissingFilesRemovesStrayOnesAndTheStagingFolder)
{
    // Already ended, so the repair below concerns files only and must not mark the session as
    // interrupted.
    ScreenshotSession session = makeSession(1000, 3);
    put(session);
    const QString captures = store.capturesFolder(session.id);
    // The second of three captures loses its file while the document still lists it.
    QFile::remove(captures + u'/' + session.captures[1].fileName);
    writeFile(captures + "/stray.png", "x");
    writeFile(captures + "/.hidden", "x");
    writeFile(store.incomingFolder(session.id) + "/staged.png", "x");

    const auto loaded = store.loadLatestSession(SessionDate::now());
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->captures.size(), 2);
    EXPECT_EQ(loaded->captures[0], session.captures[0]);
    // The former third capture is now second in the list but equal in every field, so its sequence
    // number stays 3: repair does not renumber.
    EXPECT_EQ(loaded->captures[1], session.captures[2]);
    EXPECT_FALSE(loaded->wasInterrupted);
    // Hidden entries are asked for explicitly; otherwise a leftover .hidden file would go
    // unnoticed. Two files remain, one for each capture kept.
    EXPECT_EQ(QDir(captures).entryList(QDir::Files | QDir::Hidden).size(), 2);
    EXPECT_FALSE(QFileInfo::exists(store.incomingFolder(session.id)));
    // The repaired list was saved too, so the next load does not have to repair it again.
    EXPECT_EQ(onDisk(session), loaded);
}

TEST_F(StoreFixture, anIntactSessionIsNotRewritten)
{
    ScreenshotSession session = makeSession(1000, 2);
    put(session);
    // A member the document does not know would vanish with a rewrite.
    const QString document = store.sessionFolder(session.id) + "/session.json";
    QByteArray bytes = readFile(document);
    bytes.replace("\"captureMode\"", "\"note\": 1, \"captureMode\"");
    writeFile(document, bytes);
    const auto loaded = store.loadLatestSession(SessionDate::now());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, session);
    // The comparison of bytes is the real check. The session above would be equal even after a
    // rewrite, because decoding ignores the added member.
    EXPECT_EQ(readFile(document), bytes);
}

// MARK: staging, commit and deletion

TEST_F(StoreFixture, foldersAreMadePrivateAndStagingFilesAreFresh)
{
    const ScreenshotSession session = makeSession(1000);
    // Asks for the innermost folder only. Its missing parents are made on the way, and the checks
    // that follow show that they get mode 0700 as well.
    ASSERT_TRUE(ScreenshotSessionStore::createDirectory(store.capturesFolder(session.id)));
    EXPECT_EQ(modeOf(root()), 0700u);
    EXPECT_EQ(modeOf(store.sessionFolder(session.id)), 0700u);
    EXPECT_TRUE(ScreenshotSessionStore::createDirectory(root())); // already there: no error

    const auto first = store.incomingURL(session.id);
    const auto second = store.incomingURL(session.id);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(QFileInfo(*first).path(), store.incomingFolder(session.id));
    EXPECT_TRUE(uuidFromCanonicalText(QFileInfo(*first).completeBaseName()));
    EXPECT_TRUE(first->endsWith(".png"));
    EXPECT_EQ(modeOf(store.incomingFolder(session.id)), 0700u);
    // The staging folder exists now but the file does not: the call hands out a free path and
    // leaves the writing to the caller.
    EXPECT_FALSE(QFileInfo::exists(*first));

    writeFile(temp.filePath("file"), "x");
    // A plain file cannot be a parent folder, so creation must report failure.
    EXPECT_FALSE(ScreenshotSessionStore::createDirectory(temp.filePath("file/below")));
}

TEST_F(StoreFixture, aCommitMovesTheFileAppendsAndSaves)
{
    const ScreenshotSession session = makeSession(1000, 1);
    put(session);
    // Asking for the path also creates the staging folder the next line writes into.
    const QString staged = *store.incomingURL(session.id);
    writeFile(staged, "new capture");
    const ScreenshotSessionCapture capture = makeCapture(2, 1002);
    const auto committed = store.commitCapture(staged, capture, session);
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->captures.size(), 2);
    EXPECT_EQ(committed->captures.back(), capture);
    // The returned session and the saved document must agree, otherwise a restart would lose the
    // capture.
    EXPECT_EQ(onDisk(session), committed);
    EXPECT_EQ(readFile(store.capturesFolder(session.id) + u'/' + capture.fileName), "new capture");
    // The file was moved and not copied, so staging holds nothing after a commit.
    EXPECT_FALSE(QFileInfo::exists(staged));

    // Nothing staged: nothing to move.
    EXPECT_EQ(store.commitCapture(staged, makeCapture(3, 1003), *committed).error(),
              ScreenshotSessionError(ScreenshotSessionError::StorageUnavailable{}));
}

TEST_F(StoreFixture, aCommitWhoseSaveFailsLeavesNoFileInCaptures)
{
    const ScreenshotSession session = makeSession(1000);
    put(session);
    const QString document = store.sessionFolder(session.id) + "/session.json";
    QFile::remove(document);
    // A folder with something in it stands where the document belongs. A file cannot be renamed
    // over it, so the save fails while the folders around it stay writable.
    QDir().mkpath(document + "/blocked"); // the document cannot be swapped in
    const QString staged = *store.incomingURL(session.id);
    writeFile(staged, "png");
    const auto committed = store.commitCapture(staged, makeCapture(1, 1001), session);
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().message(), "Quorvel couldn't save the session's screenshots.");
    // The staged file must not remain among the captures when the document does not list it, or
    // the next load would find a stray file.
    EXPECT_TRUE(QDir(store.capturesFolder(session.id)).isEmpty());
}

TEST_F(StoreFixture, deletionSavesFirstThenRemovesTheFiles)
{
    const ScreenshotSession session = makeSession(1000, 3);
    put(session);
    const QString captures = store.capturesFolder(session.id);
    // The first and the last of three go, so the survivor shows that captures are matched by id
    // and not by position.
    const auto updated = store.deleteCaptures({session.captures[0].id, session.captures[2].id}, session);
    ASSERT_TRUE(updated);
    ASSERT_EQ(updated->captures.size(), 1);
    EXPECT_EQ(updated->captures.front(), session.captures[1]);
    EXPECT_EQ(onDisk(session), updated);
    EXPECT_EQ(QDir(captures).entryList(QDir::Files), QStringList{session.captures[1].fileName});

    // A failed save leaves every file where it was.
    const QString document = store.sessionFolder(session.id) + "/session.json";
    QFile::remove(document);
    QDir().mkpath(document + "/blocked");
    // Uses the updated session, the one that matches the disk. Saving comes before removal, so a
    // failure here costs no file; in the opposite order the document would go on listing a capture
    // whose file is gone.
    EXPECT_FALSE(store.deleteCaptures({session.captures[1].id}, *updated));
    EXPECT_EQ(QDir(captures).entryList(QDir::Files).size(), 1);
}

TEST_F(StoreFixture, freeSpaceIsAbsentWhenItCannotBeTold)
{
    const auto free = ScreenshotSessionStore::availableCapacity(temp.path());
    ASSERT_TRUE(free);
    EXPECT_GE(*free, 0);
    // A folder that does not exist gives no value instead of 0, which could not be told from a
    // full disk.
    EXPECT_FALSE(ScreenshotSessionStore::availableCapacity(temp.filePath("missing/folder")));
}

// MARK: export

class ExportFixture : public StoreFixture {
protected:
    ScreenshotSession session = makeSession(736000000, 3);
    QString destination = temp.filePath("Exports");
    // The store is a member of the base class and therefore complete by the time this is
    // initialised.
    ScreenshotSessionExporter exporter{.store = store};

    void SetUp() override
    {
        put(session);
        // The exporter creates its own folder inside the destination but not the destination
        // itself, so that has to exist first.
        QDir().mkpath(destination);
    }
};

TEST_F(ExportFixture, copiesEveryCaptureIntoANewFolderNamedAfterTheSession)
{
    // No selection means the whole session, unlike an empty set, which means no captures.
    const auto result = exporter.exportCaptures(session, std::nullopt, destination);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->folder, destination + u'/' + session.exportFolderName());
    ASSERT_EQ(result->files.size(), 3);
    EXPECT_EQ(result->files[0], result->folder + "/001.png");
    // Compares content, since the name 003.png alone would not show that the third capture was
    // copied.
    EXPECT_EQ(readFile(result->files[2]), readFile(store.capturesFolder(session.id) + u'/' + session.captures[2].fileName));

    // The second export into the same place gets " 2".
    const auto again = exporter.exportCaptures(session, QSet<QUuid>{session.captures[2].id}, destination);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->folder, destination + u'/' + session.exportFolderName() + " 2");
    EXPECT_EQ(again->files, QStringList{again->folder + "/003.png"}); // the position in the whole session

    // An empty set is a success and not an error: the new folder is still made and has nothing in
    // it.
    const auto none = exporter.exportCaptures(session, QSet<QUuid>{}, destination);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->files.isEmpty());
    EXPECT_TRUE(QDir(none->folder).isEmpty());
}

TEST_F(ExportFixture, namesThatMeetAreNumbered)
{
    // Two equal names become Home.png and Home 2.png: the first keeps its name and counting starts
    // at 2. README meets no other name and gets no number.
    session.captures[0].displayName = QStringLiteral("Home");
    session.captures[1].displayName = QStringLiteral("Home");
    session.captures[2].displayName = QStringLiteral("README");
    put(session);
    const auto result = exporter.exportCaptures(session, std::nullopt, destination);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->files, (QStringList{result->folder + "/Home.png", result->folder + "/Home 2.png",
                                          result->folder + "/README.png"}));
}

TEST_F(ExportFixture, aFailedCopyStopsWithTheCountOfThoseMade)
{
    // The first copy succeeds and the second finds no source, so the export stops with 1 of 3
    // made.
    QFile::remove(store.capturesFolder(session.id) + u'/' + session.captures[1].fileName);
    const auto result = exporter.exportCaptures(session, std::nullopt, destination);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ScreenshotSessionError(ScreenshotSessionError::ExportFailed{.exported = 1, .total = 3}));
    const QString folder = destination + u'/' + session.exportFolderName();
    // What was copied before the failure is kept, and the third capture is not attempted although
    // its file is there.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"001.png"});
}

TEST_F(ExportFixture, aDestinationThatIsNoFolderIsUnavailable)
{
    writeFile(temp.filePath("a file"), "x");
    // A missing path, a plain file and an empty path give the same message, so the user is asked
    // for another folder in each case.
    for (const QString& place : {temp.filePath("missing"), temp.filePath("a file"), QString()}) {
        const auto result = exporter.exportCaptures(session, std::nullopt, place);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), "The export folder is unavailable. Choose another folder.");
    }
}

} // namespace
} // namespace quorvel
