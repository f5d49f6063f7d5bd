// Where captures are saved and under which names: the destination stores and the export services.
#include "CaptureTestSupport.h"

#include "tools/capture/CaptureDestinationStore.h"
#include "tools/capture/CaptureExportService.h"

#include "platform/StandardFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimeZone>

#include <sys/stat.h>

namespace quorvel {
namespace {

using namespace test;

// The name becomes the test's suffix in the instantiation below, so it must be unique and hold
// only letters, digits and underscores, which is what GoogleTest accepts there.
struct NameCase {
    const char* name;
    QString simulatorName;
    QString expected;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the struct
// would appear as raw bytes. The operator has to stay in the namespace of NameCase, where
// argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const NameCase& c)
{
    return out << c.name;
}

class SanitizedName : public ::testing::TestWithParam<NameCase> { };

TEST_P(SanitizedName, CleansTheSimulatorNameForAFileName)
{
    // Each service has its own static function, so one table is run through both; a rule changed
    // in just one of them fails here.
    EXPECT_EQ(ScreenshotExportService::sanitizedName(GetParam().simulatorName), GetParam().expected);
    EXPECT_EQ(RecordingExportService::sanitizedName(GetParam().simulatorName), GetParam().expected);
}

// A separator turns into exactly one hyphen and inner spaces stay: "iPad/Pro: 13" gives "iPad-Pro-
// 13". Trimming takes tabs and newlines as well as spaces. " / " ends as "-", which is not empty,
// so the fallback "Simulator" is not used for it.
INSTANTIATE_TEST_SUITE_P(Names, SanitizedName,
                         ::testing::Values(NameCase{"plain", "iPhone 16 Pro", "iPhone 16 Pro"},
                                           NameCase{"slashAndColon", "iPad/Pro: 13", "iPad-Pro- 13"},
                                           NameCase{"eachSeparatorOneHyphen", "a//b::c", "a--b--c"},
                                           NameCase{"trimmed", "  \n iPhone\t ", "iPhone"},
                                           NameCase{"spacesOnly", "   ", "Simulator"},
                                           NameCase{"empty", "", "Simulator"}, NameCase{"separatorsStay", " / ", "-"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptureNames, UseTheTimestampIn24HourFormWithWesternDigitsWhateverTheLocale)
{
    // A default-constructed QLocale takes the current default, so this has to come before the loop
    // that changes it.
    const QLocale previous;
    // Arabic and Persian bring their own digits, and en_US a 12-hour clock, so a name formatted
    // through the default locale would differ in at least one round.
    for (const char* locale : {"en_US", "ar_EG", "fa_IR", "de_DE"}) {
        SCOPED_TRACE(locale);
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const QDateTime taken(QDate(2025, 3, 2), QTime(14, 5, 9));
        EXPECT_EQ(ScreenshotExportService::savedName("iPhone 16 Pro", taken),
                  QStringLiteral("iPhone 16 Pro - 2025-03-02 14.05.09.png"));
        // Going back 14 hours turns 14:05:09 into 00:05:09 on the same day. A 12-hour form would
        // write 12 here, so this tells the two forms apart just after midnight.
        EXPECT_EQ(RecordingExportService::savedName("iPad/Pro: 13", taken.addSecs(-14 * 3600)),
                  QStringLiteral("iPad-Pro- 13 - 2025-03-02 00.05.09.mov"));
    }
    // The default locale belongs to the whole process and later tests would inherit it. The checks
    // in the loop are EXPECTs, which do not return, so a failed one still gets here.
    QLocale::setDefault(previous);
    // A time given in another zone is written in the local one.
    const QDateTime utc(QDate(2025, 3, 2), QTime(14, 5, 9), Qt::UTC);
    // The expected text is computed rather than written out, because the local zone is that of the
    // machine running the test.
    EXPECT_EQ(ScreenshotExportService::timestamp(utc),
              QLocale::c().toString(utc.toLocalTime(), QStringLiteral("yyyy-MM-dd HH.mm.ss")));
}

class ExportFixture : public ::testing::Test {
protected:
    TempDir dir;
    ScreenshotExportService screenshots;
    RecordingExportService recordings;

    // Every call writes the same path, so a later call replaces the bytes of an earlier one. The
    // file lies in tmp, apart from the "out" folder that the tests list.
    QUrl source(const QByteArray& bytes = "fresh")
    {
        writeFile(dir.filePath("tmp/source.png"), bytes);
        return QUrl::fromLocalFile(dir.filePath("tmp/source.png"));
    }
    QUrl folder() const { return QUrl::fromLocalFile(dir.filePath("out")); }
    // Hidden files are listed too, so that a partial copy left under a dot name would be counted.
    QStringList saved() const { return QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(ExportFixture, SavingIntoTheFolderNumbersTakenNamesAndNeverReplaces)
{
    // save does not create its folder; the "save into a missing folder" case further down expects
    // a failure.
    QDir().mkpath(dir.filePath("out"));
    const QUrl from = source();
    const QString name = QStringLiteral("iPhone - 2025-03-02 14.05.09.png");
    QStringList names;
    // The same name is asked for three times, as with captures taken within one second. The first
    // save gets it as it is, the second puts " 2" before the extension and the third " 3"; there
    // is no " 1".
    for (int i = 0; i < 3; ++i) {
        const auto result = screenshots.save(from, folder(), name);
        ASSERT_TRUE(result) << result.error().message().toStdString();
        names << QFileInfo(result->toLocalFile()).fileName();
    }
    EXPECT_EQ(names, QStringList({name, "iPhone - 2025-03-02 14.05.09 2.png", "iPhone - 2025-03-02 14.05.09 3.png"}));
    EXPECT_EQ(saved().size(), 3) << "no partial copies are left behind";
    EXPECT_EQ(readFile(dir.filePath("out/" + name)), "fresh");
    EXPECT_TRUE(QFile::exists(from.toLocalFile())) << "the source stays where it is";

    // A name without extension, and a link that points nowhere, count as taken.
    ASSERT_EQ(::symlink("/nonexistent", QFile::encodeName(dir.filePath("out/notes")).constData()), 0);
    // A check that follows links would find nothing behind out/notes and take the name as free.
    // The link itself occupies it, so the copy becomes "notes 2", with the number at the very end
    // since there is no extension to put it before.
    const auto bare = recordings.save(from, folder(), "notes");
    ASSERT_TRUE(bare);
    EXPECT_EQ(QFileInfo(bare->toLocalFile()).fileName(), "notes 2");
}

TEST_F(ExportFixture, SavedCopiesGetTheUsualPermissions)
{
    QDir().mkpath(dir.filePath("out"));
    // The mask is fixed so that the expected mode does not depend on the shell: 0666 without 022
    // is 0644. It applies to the whole process, so it is put back before the ASSERT, which could
    // leave the test early.
    const mode_t previous = ::umask(022);
    const auto result = screenshots.save(source(), folder(), "a.png");
    ::umask(previous);
    ASSERT_TRUE(result);
    EXPECT_EQ(modeOf(result->toLocalFile()), 0644u);
}

TEST_F(ExportFixture, SaveAsReplacesAnExistingFileAndKeepsItWhenTheCopyFails)
{
    const QUrl target = QUrl::fromLocalFile(dir.filePath("chosen.png"));
    writeFile(target.toLocalFile(), "old");
    // Unlike save, saveAs takes the target as already agreed on: it replaces the file and returns
    // the very URL it was given instead of numbering the name.
    const auto replaced = screenshots.saveAs(source("new"), target);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(*replaced, target);
    EXPECT_EQ(readFile(target.toLocalFile()), "new");

    // A copy that fails half way (a folder opens but cannot be read): the old file is untouched and
    // nothing else is left.
    const QString unreadable = dir.filePath("tmp/folder.png");
    QDir().mkpath(unreadable);
    const auto failed = screenshots.saveAs(QUrl::fromLocalFile(unreadable), target);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message().startsWith("Save failed: ")) << failed.error().message().toStdString();
    EXPECT_EQ(readFile(target.toLocalFile()), "new");
    // The listing leaves out folders, so tmp does not appear, but takes in hidden files: a
    // temporary copy left beside the target would show up next to chosen.png.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"chosen.png"});
}

TEST_F(ExportFixture, FailuresNameTheirCause)
{
    // Each run gives back the error message, or nothing when the operation succeeds, so an
    // unexpected success is reported as "did not fail" instead of as a text mismatch.
    const struct {
        const char* name;
        std::function<std::optional<QString>()> run;
        QString expected; // the message, or its beginning when it ends in "…"
    } cases[] = {
        {"screenshot source gone",
         [&] {
             const auto r = screenshots.save(QUrl::fromLocalFile(dir.filePath("gone.png")), folder(), "a.png");
             return r ? std::nullopt : std::optional(r.error().message());
         },
         "Save failed: The captured image is no longer available."},
        {"recording source gone",
         [&] {
             const auto r = recordings.saveAs(QUrl::fromLocalFile(dir.filePath("gone.mov")),
                                              QUrl::fromLocalFile(dir.filePath("a.mov")));
             return r ? std::nullopt : std::optional(r.error().message());
         },
         "Save failed: The recording is no longer available."},
        {"save as into a missing folder",
         [&] {
             // The source exists here, so the missing parent folder is the one thing that can
             // fail. The message has to name the full target path and the system's reason.
             const auto r = screenshots.saveAs(source(), QUrl::fromLocalFile(dir.filePath("missing/a.png")));
             return r ? std::nullopt : std::optional(r.error().message());
         },
         "Save failed: “" + dir.filePath("missing/a.png") + "” could not be written: No such file or directory."},
        {"save into a missing folder",
         [&] {
             // Only the folder is passed as a URL, yet the message names the file that would have
             // been written, Shot.png inside it.
             const auto r = screenshots.save(source(), QUrl::fromLocalFile(dir.filePath("gone")), "Shot.png");
             return r ? std::nullopt : std::optional(r.error().message());
         },
         "Save failed: “" + dir.filePath("gone/Shot.png") + "” could not be written: No such file or directory."},
        {"save as onto a folder",
         [&] {
             QDir().mkpath(dir.filePath("taken.png"));
             const auto r = screenshots.saveAs(source(), QUrl::fromLocalFile(dir.filePath("taken.png")));
             return r ? std::nullopt : std::optional(r.error().message());
         },
         "Save failed: “" + dir.filePath("taken.png") + "” could not be written: …"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = c.run();
        ASSERT_TRUE(message) << "did not fail";
        // The ellipsis is a single QChar, so chopped(1) leaves the text before it as the required
        // beginning. The system's reason after that is left open.
        if (c.expected.endsWith(u'…'))
            EXPECT_TRUE(message->startsWith(c.expected.chopped(1))) << message->toStdString();
        else
            EXPECT_EQ(*message, c.expected);
    }
}

class DestinationFixture : public ::testing::Test {
protected:
    TempDir dir;
    // Both stores are given the address of this one object, so it is declared before them: members
    // are built in this order and destroyed in reverse. The property list lies in the temporary
    // folder, away from the user's own settings.
    UserDefaults defaults{dir.filePath("Quorvel.plist")};
    ScreenshotDestinationStore screenshots{&defaults};
    RecordingDestinationStore recordings{&defaults};
};

TEST_F(DestinationFixture, DefaultsToQuorvelInPicturesAndMoviesAndUsesAStoredPathUnchanged)
{
    EXPECT_EQ(screenshots.destinationURL().toLocalFile(), StandardFolders::pictures() + "/Quorvel");
    EXPECT_EQ(recordings.destinationURL().toLocalFile(), StandardFolders::movies() + "/Quorvel");

    // The key is written directly, past the store, to put an empty string where a path belongs.
    // The store must then fall back to the default folder rather than return an empty path.
    ASSERT_TRUE(defaults.setString("Quorvel.Screenshot.destinationPath", ""));
    EXPECT_EQ(screenshots.destinationURL().toLocalFile(), StandardFolders::pictures() + "/Quorvel") << "empty is unset";

    // The path has a space and does not exist yet. It must reach the defaults and come back
    // unchanged, and only the screenshot key may be touched.
    screenshots.setDestinationPath(dir.filePath("chosen/not yet"));
    EXPECT_EQ(defaults.string("Quorvel.Screenshot.destinationPath")->value_or(""), dir.filePath("chosen/not yet"));
    EXPECT_EQ(screenshots.destinationURL().toLocalFile(), dir.filePath("chosen/not yet"));
    EXPECT_FALSE(QFile::exists(dir.filePath("chosen"))) << "reading the folder creates nothing";
    EXPECT_EQ(recordings.destinationURL().toLocalFile(), StandardFolders::movies() + "/Quorvel") << "keys are apart";
}

TEST_F(DestinationFixture, EnsuringTheFolderCreatesItOrRefusesWhatIsInTheWay)
{
    recordings.setDestinationPath(dir.filePath("deep/er/Movies"));
    const auto made = recordings.ensureDestination();
    ASSERT_TRUE(made);
    EXPECT_TRUE(QFileInfo(dir.filePath("deep/er/Movies")).isDir());
    // The second call finds the folder made by the first, so ensuring has to be repeatable, for
    // instance before each save.
    EXPECT_TRUE(recordings.ensureDestination()) << "an existing folder is fine";

    writeFile(dir.filePath("file"), "x");
    // Something exists at this path, but it is a plain file, so a mere existence check would
    // wrongly accept it.
    recordings.setDestinationPath(dir.filePath("file"));
    EXPECT_EQ(recordings.ensureDestination().error(), RecordingError(RecordingError::DestinationUnavailable{}));
    // Here the obstacle is one level up: no folder can be made below a plain file. The screenshot
    // store reports it with its own wording.
    screenshots.setDestinationPath(dir.filePath("file/below"));
    EXPECT_EQ(screenshots.ensureDestination().error().message(),
              "The screenshot folder is unavailable. Choose another folder.");
}

} // namespace
} // namespace quorvel
