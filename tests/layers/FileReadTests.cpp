// No file is read with a plain QFile, a standard stream or a reader opened by path: a named pipe in
// a file's place blocks such a read for good, and a link to a device fills memory. Files the
// program does not write itself go through the platform's store reader (non-blocking, regular
// files only, size-limited). The few reads that stay are listed below, each with its reason.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace fileReadRule {
namespace {

// The macro has to be a string literal, since it is joined to "/src" at compile time. The sources
// are read while the test runs, so the tree must still be at that path then.
const QString sourceRoot = QStringLiteral(QUORVEL_SOURCE_DIR "/src");

// "<path below src/>: <what reads>" and why it may.
const QHash<QString, QString>& allowedReads()
{
    // A key must equal what the test below builds: the variable's name for a QFile, the matched
    // type for the other readers. Renaming `written` in SoftwareUpdateModel.cpp therefore means
    // renaming its entry, and one entry covers every read under that name in its file.
    static const QHash<QString, QString> allowed{
        {"telemetry/SoftwareUpdateModel.cpp: written",
         "the update it downloaded itself into its private folder, checked off the main thread"},
        {"telemetry/SoftwareUpdateModel.cpp: original",
         "the same download, copied off the main thread when the Downloads folder is on another disk"},
        {"tools/screenshot-sessions/ScreenshotSessionStore.cpp: reader",
         "a descriptor it opened itself, non-blocking, checked to be a regular file within the size limit"},
        {"tools/screenshot-sessions/DisplayMask.cpp: QImageReader",
         "the mask simctl wrote into the program's private temporary folder, decoded off the main thread"},
        {"tools/screenshot-sessions/VisualFrame.cpp: QImageReader",
         "the frames simctl wrote into the program's private temporary folder, decoded off the main thread"},
        {"tools/screenshot-sessions/ScreenshotThumbnailCache.cpp: QImageReader",
         "the session's own saved pictures, decoded on the cache's worker threads"},
        {"tools/capture/ScreenshotPreviewView.cpp: QImageReader",
         "the capture simctl wrote into the program's private temporary folder, decoded off the main thread"},
        {"tools/capture/ScreenshotCaptureService.cpp: QImageReader",
         "the size from the header of the capture simctl just wrote into the private temporary folder"},
    };
    return allowed;
}

QString withoutComment(const QString& line)
{
    // A line that is all comment gives 0 and becomes an empty string, which no pattern matches; -1
    // means there is no comment and the line is kept whole.
    const qsizetype comment = line.indexOf(QStringLiteral("//"));
    return comment < 0 ? line : line.left(comment);
}

// Every read of a file by name or by a file object in `text`: "<what reads>" for each line.
QList<std::pair<int, QString>> fileReads(const QString& text)
{
    // Takes the variable's name from a declaration: `QFile file(path)` gives `file`. The type must
    // be followed by a name, so `#include <QFile>` gives nothing.
    static const QRegularExpression fileObject(QStringLiteral(R"(\b(?:QFile|QTemporaryFile)\s+(\w+)\s*[({;])"));
    static const QRegularExpression byName(
        QStringLiteral(R"(\b(std::ifstream|std::fstream|std::basic_ifstream|fopen|QSettings)\b)"));
    // A reader given a path, not a device (`QImageReader reader(&buffer)` reads memory).
    static const QRegularExpression readerByPath(QStringLiteral(R"(\b(QImageReader)\s+\w+\s*\(\s*[^&)\s])"));
    // Applied to the arguments of open() only. ReadWrite counts because it reads too; WriteOnly
    // does not match, so a file that is only written passes.
    static const QRegularExpression readMode(QStringLiteral(R"((QIODevice|QFile|QFileDevice)::(ReadOnly|ReadWrite))"));

    const QStringList lines = text.split(u'\n');
    // Names are gathered from the whole text before any use is looked for, so a declaration may
    // stand below the use. They are matched without regard to scope.
    QSet<QString> fileObjects;
    for (const QString& line : lines) {
        for (auto found = fileObject.globalMatch(withoutComment(line)); found.hasNext();)
            fileObjects.insert(found.next().captured(1));
    }
    QList<std::pair<int, QString>> reads;
    for (int number = 0; number < lines.size(); ++number) {
        const QString line = withoutComment(lines[number]);
        for (const QString& name : fileObjects) {
            const QRegularExpression use(QStringLiteral(R"(\b%1\s*(?:\.|->)\s*(open|readAll|readLine|map)\s*\(([^)]*))")
                                             .arg(QRegularExpression::escape(name)));
            // In `t.open() || !in.open(QIODevice::ReadOnly)`, `t` matches with empty arguments, so
            // it has no read mode and is not reported, while `in` is. The calls readAll, readLine
            // and map count whatever their arguments.
            const auto match = use.match(line);
            if (match.hasMatch() && (match.captured(1) != u"open" || readMode.match(match.captured(2)).hasMatch()))
                reads.append({number + 1, name});
        }
        if (const auto match = byName.match(line); match.hasMatch())
            reads.append({number + 1, match.captured(1)});
        // The pattern also excludes whitespace as the first character of the argument. Otherwise
        // it could back up in `reader( &buffer)`, take the blank for the argument and report a
        // read from memory.
        if (const auto match = readerByPath.match(line); match.hasMatch())
            reads.append({number + 1, match.captured(1)});
    }
    return reads;
}

// A pattern that stopped matching would only make the next test find fewer offenders, so the
// patterns are tried here on sources that must be reported and on near misses that must not.
TEST(FileReads, TheCheckFindsEveryKindOfPlainRead)
{
    const struct {
        const char* source;
        QStringList reads;
    } cases[] = {
        {"QFile file(path);\nif (!file.open(QIODevice::ReadOnly))\n    return;", {"file"}},
        {"QFile f{path};\nf.open(QFile::ReadWrite);", {"f"}},
        {"QTemporaryFile t;\nQFile in(p);\nif (!t.open() || !in.open(QIODevice::ReadOnly))", {"in"}},
        {"QFile file;\nfile.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle);", {"file"}},
        {"QFile out(path);\nout.open(QIODevice::WriteOnly | QIODevice::NewOnly);", {}},
        {"QBuffer buffer;\nbuffer.open(QIODevice::ReadOnly);", {}},
        {"std::ifstream in(path);", {"std::ifstream"}},
        {"FILE* f = fopen(path, \"r\");", {"fopen"}},
        {"QImageReader reader(path);", {"QImageReader"}},
        {"QImageReader reader(&buffer);", {}},
        {"QSettings settings(path, QSettings::IniFormat);", {"QSettings"}},
        {"// QFile file(path); file.open(QIODevice::ReadOnly);", {}},
        {"const auto bytes = FileHelpers::readStoreFile(path);", {}},
    };
    for (const auto& c : cases) {
        QStringList found;
        for (const auto& read : fileReads(QString::fromUtf8(c.source)))
            found.append(read.second);
        // Only names and their order are compared, not line numbers. Each case expects one read at
        // most, so the unordered set of names in fileReads() cannot change the result.
        EXPECT_EQ(found, c.reads) << c.source;
    }
}

TEST(FileReads, EveryFileIsReadThroughTheStoreReaderOrListedWithItsReason)
{
    // Collected over the whole tree and reported in one failure, so a single run shows every read
    // that needs attention.
    QStringList offenders;
    QSet<QString> used;
    QDirIterator it(sourceRoot, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        // The extra 1 drops the slash after the root: ".../src/tools/capture/X.cpp" becomes
        // "tools/capture/X.cpp", the form the keys of the list have.
        const QString relative = path.mid(sourceRoot.size() + 1);
        for (const auto& [line, what] : fileReads(QString::fromUtf8(file.readAll()))) {
            const QString key = relative + QStringLiteral(": ") + what;
            if (allowedReads().contains(key))
                used.insert(key);
            else
                offenders.append(relative + u':' + QString::number(line) + QStringLiteral(" reads with ") + what);
        }
    }
    // An iterator over a missing folder yields nothing, and no files would mean no offenders.
    // Stopping here also keeps the loop below from calling every listed read stale.
    ASSERT_GT(files, 100) << "the source tree was not found";
    EXPECT_TRUE(offenders.isEmpty()) << "read these through FileHelpers::readStoreFile, off the main thread when "
                                        "large, or list them with a reason:\n"
                                     << offenders.join(u'\n').toStdString();
    // A listed read that is gone leaves no exception behind for the next one.
    for (auto allowed = allowedReads().cbegin(); allowed != allowedReads().cend(); ++allowed)
        EXPECT_TRUE(used.contains(allowed.key()))
            << "no longer read, remove from the list: " << allowed.key().toStdString();
}

} // namespace
} // namespace fileReadRule
