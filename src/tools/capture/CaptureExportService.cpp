/*
 * Copies a capture to its final place in two stages: the bytes go into a new partial in the
 * target's folder, then a rename gives it the final name. Sharing the folder matters, because a
 * rename cannot cross file systems. save() looks for a free name and refuses to replace, while
 * saveAs() replaces what is there. Helpers report failures as plain text, which both methods wrap
 * in the kind's own error. Once a partial exists, each failure path tries to remove it.
 */
#include "tools/capture/CaptureExportService.h"

#include "platform/SplitFileName.h"

#include "platform/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {
namespace {

QString systemReason(int number)
{
    return QString::fromLocal8Bit(std::strerror(number));
}

// Full paths: the capture's own file has a generated name that tells the user nothing, and the
// destination's folder alone does not say which file is missing.
QString writeFailure(const QString& target, int number)
{
    return QStringLiteral("“%1” could not be written: %2.").arg(target, systemReason(number));
}

QString readFailure(const QString& source, int number)
{
    return QStringLiteral("“%1” could not be read: %2.").arg(source, systemReason(number));
}

// write() may take fewer bytes than asked, so the loop goes on from where it stopped: of 65536
// bytes with 40000 written, the pointer moves on by 40000 and 25536 remain. An interrupted call is
// repeated unchanged. On false, errno still holds the reason for the caller.
bool writeAll(int fd, const char* bytes, ssize_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        length -= written;
    }
    return true;
}

// A partial copy beside its target, noted in the journal while it is there.
struct Partial {
    QString path;
    // Travels with the path so that the note lasts beyond the copy, until the caller's Partial
    // goes away after the rename or removal.
    std::optional<PartialCopyJournal::Entry> noted;
};

// A copy of `source` under a new partial's name in `target`'s folder (mode 0666 less the umask, as
// any new file). The caller renames it into place.
std::expected<Partial, QString> copyBeside(const QString& source, const QString& target,
                                           const std::optional<PartialCopyJournal>& journal)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return std::unexpected(readFailure(source, errno));
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray name = PartialCopyJournal::newPartialName();
    // Noted before the file is created: a crash in between leaves a note without a file, not a
    // file that nothing knows of.
    auto noted = PartialCopyJournal::note(journal ? &*journal : nullptr, folder, name);
    if (!noted) {
        ::close(in);
        return std::unexpected(QStringLiteral("“%1” could not be written: %2").arg(target, noted.error()));
    }
    const QString partial = folder + u'/' + QFile::decodeName(name);
    // O_EXCL makes the open fail if the name is already taken, so the copy never writes into an
    // existing file.
    const int out = ::open(QFile::encodeName(partial).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out < 0) {
        // Saved first, because close() may overwrite errno.
        const int number = errno;
        ::close(in);
        return std::unexpected(writeFailure(target, number));
    }
    char buffer[1 << 16];
    int failure = 0;
    bool readFailed = false;
    for (;;) {
        const ssize_t count = ::read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            failure = errno;
            readFailed = true;
            break;
        }
        if (count == 0)
            break;
        if (!writeAll(out, buffer, count)) {
            failure = errno;
            break;
        }
    }
    ::close(in);
    // close() can be the first to report a write error, so it counts as a failure too. An earlier
    // failure is kept, as it is the actual cause.
    if (::close(out) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(QFile::encodeName(partial).constData());
        // The message names the file at fault: the source after a failed read, otherwise the
        // target. The partial's own name is not shown.
        return std::unexpected(readFailed ? readFailure(source, failure) : writeFailure(target, failure));
    }
    return Partial{partial, std::move(*noted)};
}

// A path whose kind cannot be determined counts as missing.
bool exists(const QString& path)
{
    return FileHelpers::fileKind(path).value_or(FileKind::Missing) != FileKind::Missing;
}

} // namespace

template <typename Kind>
std::expected<QUrl, typename Kind::Error> CaptureExportService<Kind>::save(const QUrl& source, const QUrl& folder,
                                                                           const QString& name) const
{
    const QString sourcePath = source.toLocalFile();
    if (!exists(sourcePath))
        return std::unexpected(Kind::saveFailed(Kind::missingSourceReason()));
    const QDir directory(folder.toLocalFile());
    const auto [stem, extension] = splitFileName(name);
    QString candidate = directory.filePath(name);
    // The plain name is tried first and numbering starts at 2: with "Shot.png" and "Shot 2.png"
    // taken, the result is "Shot 3.png". A name without an extension becomes "Shot 2", with no
    // trailing dot.
    for (int number = 2; exists(candidate); ++number) {
        QString numbered = stem + u' ' + QString::number(number);
        if (!extension.isEmpty())
            numbered += u'.' + extension;
        candidate = directory.filePath(numbered);
    }
    const auto partial = copyBeside(sourcePath, candidate, journal);
    if (!partial)
        return std::unexpected(Kind::saveFailed(partial.error()));
    // A name taken since the look above is not replaced: the save fails instead.
    if (auto moved = FileHelpers::moveWithoutReplacing(partial->path, candidate); !moved) {
        QFile::remove(partial->path);
        // A name clash keeps the file error's own text; other errors are worded from their system
        // number, with the full target path.
        const FileError& error = moved.error();
        return std::unexpected(Kind::saveFailed(error.code == FileError::Code::AlreadyExists
                                                    ? error.message()
                                                    : writeFailure(candidate, error.errorNumber)));
    }
    return QUrl::fromLocalFile(candidate);
}

template <typename Kind>
std::expected<QUrl, typename Kind::Error> CaptureExportService<Kind>::saveAs(const QUrl& source,
                                                                             const QUrl& destination) const
{
    const QString sourcePath = source.toLocalFile();
    if (!exists(sourcePath))
        return std::unexpected(Kind::saveFailed(Kind::missingSourceReason()));
    const QString target = destination.toLocalFile();
    // The source is read to its end before the rename, so choosing the source itself as the
    // destination still gives a whole file.
    const auto partial = copyBeside(sourcePath, target, journal);
    if (!partial)
        return std::unexpected(Kind::saveFailed(partial.error()));
    // rename(2) swaps the copy in at once; until then the old file stays whole.
    if (::rename(QFile::encodeName(partial->path).constData(), QFile::encodeName(target).constData()) != 0) {
        // Kept before the removal below, which may change errno.
        const int number = errno;
        QFile::remove(partial->path);
        return std::unexpected(Kind::saveFailed(writeFailure(target, number)));
    }
    return destination;
}

template <typename Kind>
QString CaptureExportService<Kind>::sanitizedName(const QString& simulatorName)
{
    static const QRegularExpression separators(QStringLiteral("[/:]"));
    QString name = simulatorName;
    // Trimming comes after the replacement: " Lab/2: " becomes " Lab-2- " and then "Lab-2-". A
    // name of just "/" gives "-", so the fallback is for empty or blank names only.
    name.replace(separators, QStringLiteral("-"));
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Simulator") : name;
}

template <typename Kind>
QString CaptureExportService<Kind>::timestamp(const QDateTime& date)
{
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
}

template <typename Kind>
QString CaptureExportService<Kind>::savedName(const QString& simulatorName, const QDateTime& date)
{
    // Only the simulator's name needs cleaning; the timestamp uses dots in the time and so adds no
    // "/" or ":".
    return sanitizedName(simulatorName) + QStringLiteral(" - ") + timestamp(date) + u'.' + Kind::fileExtension();
}

// The template bodies are in this file, so a further kind needs a line here and an extern one in
// the header.
template class CaptureExportService<ScreenshotCaptureKind>;
template class CaptureExportService<RecordingCaptureKind>;

} // namespace quorvel
