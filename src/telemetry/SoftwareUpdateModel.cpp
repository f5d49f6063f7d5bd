/*
 * Looks in the feed for a newer build and downloads the release it found, with one state variable
 * telling how far it has come. check goes through Checking to UpToDate, Available or Failed;
 * download starts only from Available and goes through Downloading to Saved or Failed. Both are
 * coroutines that wait for the network on the main thread and hand parsing, signature checking and
 * file moving to the background. After each wait they look at a QPointer before touching members,
 * since the model may have been destroyed meanwhile.
 */
#include "telemetry/SoftwareUpdateModel.h"

#include "platform/BackgroundWork.h"
#include "platform/FileHelpers.h"
#include "platform/Observed.h"
#include "platform/StandardFolders.h"
#include "platform/WorkFolders.h"
#include "telemetry/TelemetryLog.h"
#include "telemetry/UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>

#include <QCoroSignal>

#include <expected>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// The feed is small and answers quickly; a download may take long but must keep moving, and ends
// at its time limit however slowly it moves.
constexpr std::chrono::milliseconds feedIdleTimeout = 15s;
constexpr std::chrono::milliseconds feedTotalTimeout = 60s;
constexpr std::chrono::milliseconds downloadIdleTimeout = 30s;

// "name.tar.gz" numbered n is "name 2.tar.gz"; n = 1 is the name itself.
QString numberedName(const QString& fileName, int n)
{
    if (n == 1)
        return fileName;
    qsizetype dot = fileName.lastIndexOf(u'.');
    const qsizetype tar = fileName.lastIndexOf(QStringLiteral(".tar."));
    // A ".tar." counts only when it holds the last two dots. In "a.tar.gz" the last dot is at 5
    // and the one before it at 1, where ".tar." starts, so the number goes in at 1: "a 2.tar.gz".
    // "a.tar.b.gz" becomes "a.tar.b 2.gz".
    if (tar > 0 && tar == fileName.lastIndexOf(u'.', dot - 1))
        dot = tar;
    // With no dot, or only a leading one as in ".profile", the number goes at the end.
    if (dot <= 0)
        return fileName + u' ' + QString::number(n);
    return fileName.left(dot) + u' ' + QString::number(n) + fileName.mid(dot);
}

// Moves the file into the folder under its own name, or the first numbered one that is free;
// never replaces anything. Across file systems it is copied into the folder first.
std::expected<QString, QString> moveIntoFolder(QString source, const QString& folder, const QString& fileName)
{
    if (!QDir().mkpath(folder))
        return std::unexpected(QStringLiteral("the folder ") + folder + QStringLiteral(" can't be created"));
    QString copied;
    // A name is tried by moving to it, not by asking first whether it is free, so a file that
    // appears in between is not overwritten but leads to the next number.
    for (int n = 1; n < 1000; ++n) {
        const QString target = QDir(folder).filePath(numberedName(fileName, n));
        const auto moved = FileHelpers::moveWithoutReplacing(source, target);
        if (moved)
            return target;
        if (moved.error().code == FileError::Code::AlreadyExists)
            continue;
        // Happens once at most: when even the copy inside the folder meets this error, copied is
        // no longer empty and the error is returned below.
        if (moved.error().code == FileError::Code::CrossDevice && copied.isEmpty()) {
            QTemporaryFile temporary(QDir(folder).filePath(QStringLiteral(".Quorvel-update-XXXXXX")));
            // The copy has to outlive this block. From here on the function removes it on each
            // failure, and a successful move takes it away.
            temporary.setAutoRemove(false);
            QFile original(source);
            if (!temporary.open() || !original.open(QIODevice::ReadOnly))
                return std::unexpected(QStringLiteral("it can't be copied into ") + folder);
            bool written = true;
            while (written && !original.atEnd()) {
                const QByteArray chunk = original.read(1 << 20);
                written = temporary.write(chunk) == chunk.size();
            }
            copied = temporary.fileName();
            if (!written || !temporary.flush()) {
                QFile::remove(copied);
                return std::unexpected(QStringLiteral("it can't be copied into ") + folder);
            }
            // The original stays where it is; the caller's folder guard removes it.
            source = copied;
            --n; // the same name again, now from inside the folder
            continue;
        }
        if (!copied.isEmpty())
            QFile::remove(copied);
        return std::unexpected(moved.error().message());
    }
    if (!copied.isEmpty())
        QFile::remove(copied);
    return std::unexpected(QStringLiteral("no free name was found in ") + folder);
}

// Removes the private download folder whatever way the download ends.
struct TemporaryFolderGuard {
    QString path;
    ~TemporaryFolderGuard()
    {
        if (!path.isEmpty())
            WorkFolders::remove(path);
    }
};

} // namespace

QString SoftwareUpdateError::message() const
{
    // Details are put inside a sentence, so a detail such as "it is too large" has no capital and
    // no full stop.
    switch (code) {
    case Code::feedUnreachable:
        return QStringLiteral("The update server couldn't be reached (") + detail + QStringLiteral(").");
    case Code::feedStatus:
        return QStringLiteral("The update server answered with status ") + QString::number(status) + u'.';
    case Code::malformedFeed:
        return QStringLiteral("The update feed can't be read: ") + detail + u'.';
    case Code::downloadFailed:
        return QStringLiteral("The update couldn't be downloaded (") + detail + QStringLiteral("). Nothing was kept.");
    case Code::downloadStatus:
        return QStringLiteral("The download server answered with status ") + QString::number(status)
            + QStringLiteral(". Nothing was kept.");
    case Code::wrongLength:
        // Here actual is only the count at which the download was stopped, not the file's real
        // size, so the text leaves it out.
        if (actual > expected)
            return QStringLiteral("The download is longer than the ") + QString::number(expected)
                + QStringLiteral(" bytes the feed announced. Nothing was kept.");
        return QStringLiteral("The download has ") + QString::number(actual) + QStringLiteral(" bytes, not the ")
            + QString::number(expected) + QStringLiteral(" the feed announced. Nothing was kept.");
    case Code::badSignature:
        return QStringLiteral(
            "The download's signature doesn't match Quorvel's signing key. Nothing was kept, nothing was opened.");
    case Code::saveFailed:
        return QStringLiteral("The update couldn't be saved: ") + detail + QStringLiteral(". Nothing was kept.");
    }
    return {};
}

// The sessions are built from m_options, not from the parameter, which has been moved from by
// then. m_options must therefore stay declared before them.
SoftwareUpdateModel::SoftwareUpdateModel(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)),
      m_feedSession({.idleTimeout = feedIdleTimeout,
                     .totalTimeout = feedTotalTimeout,
                     .trustedCertificatesFile = m_options.trustedCertificatesFile}),
      m_downloadSession({.idleTimeout = downloadIdleTimeout,
                         .totalTimeout = m_options.downloadTimeLimit,
                         .trustedCertificatesFile = m_options.trustedCertificatesFile})
{
}

bool SoftwareUpdateModel::isBusy() const
{
    return std::holds_alternative<Checking>(m_state) || std::holds_alternative<Downloading>(m_state);
}

void SoftwareUpdateModel::setState(State state)
{
    setObserved(this, m_state, std::move(state), &SoftwareUpdateModel::stateChanged);
}

QCoro::Task<void> SoftwareUpdateModel::check()
{
    if (isBusy())
        co_return;
    // Set before the first wait, so that a second call finds the model busy and returns.
    setState(Checking{});
    const QPointer<SoftwareUpdateModel> self(this);
    const QString currentBuild = m_options.currentBuild;
    // A copy in the coroutine's own frame, so that the session doesn't depend on the model during
    // the wait.
    const EphemeralNetworkSession session = m_feedSession;
    const ExchangeHandle reply = session.get(m_options.configuration.feedURL);
    QByteArray body;
    bool tooLarge = false;
    // body and tooLarge live in the coroutine's frame, which stays in place while it is suspended.
    // With the exchange as its own context, the connection ends with it, so the raw pointer can't
    // outlast the object.
    QObject::connect(reply.get(), &NetworkExchange::readyRead, reply.get(), [&body, &tooLarge, raw = reply.get()] {
        body += raw->readAll();
        // Checked as the bytes arrive, so that an endless answer can't fill the memory. The flag
        // is set before abort, in case abort ends the exchange at once.
        if (body.size() > UpdateFeed::maxFeedBytes && !tooLarge) {
            tooLarge = true;
            raw->abort();
        }
    });
    // An exchange that has already finished won't signal it again, and waiting for that would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &NetworkExchange::finished);
    if (!self)
        co_return;
    // Takes whatever no readyRead has picked up.
    body += reply->readAll();

    // Comes before the network's own error, because the abort above may look like one.
    if (tooLarge) {
        setState(Failed{{.code = SoftwareUpdateError::Code::malformedFeed, .detail = QStringLiteral("it is too large")}});
        co_return;
    }
    if (reply->failedBelowHttp()) {
        setState(Failed{{.code = SoftwareUpdateError::Code::feedUnreachable, .detail = reply->errorString()}});
        co_return;
    }
    const std::optional<int> status = reply->status();
    if (!status || *status < 200 || *status > 299) {
        setState(Failed{{.code = SoftwareUpdateError::Code::feedStatus, .status = status.value_or(0)}});
        co_return;
    }
    // Whoever serves the feed chooses what it holds: it is read off the main thread.
    using Items = std::expected<QList<UpdateFeedItem>, UpdateFeedError>;
    // The lambda holds its own copy of body, so the background thread doesn't reach into this
    // coroutine's frame.
    auto parsing = runInBackground<Items>([body] { return UpdateFeed::parse(body); });
    const Items items = co_await parsing;
    if (!self)
        co_return;
    if (!items) {
        setState(Failed{{.code = SoftwareUpdateError::Code::malformedFeed, .detail = items.error().reason}});
        co_return;
    }
    const std::optional<UpdateFeedItem> newest = UpdateFeed::newest(*items);
    // Builds decide, not version texts. No newest item, or one equal to or older than ours, counts
    // as up to date.
    if (newest && UpdateFeed::compareBuilds(newest->build, currentBuild) > 0)
        setState(Available{*newest});
    else
        setState(UpToDate{});
}

QCoro::Task<void> SoftwareUpdateModel::download()
{
    const auto* available = std::get_if<Available>(&m_state);
    if (!available)
        co_return;
    // A copy, because the setState below replaces the Available that the pointer leads into.
    const UpdateFeedItem item = available->item;
    const QPointer<SoftwareUpdateModel> self(this);
    // Uses this without asking self, so it may be called only before the first wait or after self
    // has been checked.
    const auto fail = [this](SoftwareUpdateError error) {
        qCInfo(telemetryLog).noquote() << "Update download:" << error.message();
        setState(Failed{std::move(error)});
    };
    setState(Downloading{item, 0});

    const auto folder = WorkFolders::makeTemporary(QStringLiteral("Quorvel-Update-"));
    if (!folder) {
        fail({.code = SoftwareUpdateError::Code::saveFailed, .detail = folder.error()});
        co_return;
    }
    // Declared before the file, so it is destroyed after it: the file is closed by the time its
    // folder goes.
    const TemporaryFolderGuard guard{*folder};
    const QString partial = QDir(*folder).filePath(item.fileName());
    QFile file(partial);
    // NewOnly fails when the name is already taken, so the bytes go only into a file created here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        fail({.code = SoftwareUpdateError::Code::saveFailed, .detail = file.errorString()});
        co_return;
    }

    const EphemeralNetworkSession session = m_downloadSession;
    const ExchangeHandle reply = session.get(item.enclosureURL);
    qint64 received = 0;
    bool tooLong = false;
    bool writeFailed = false;
    QObject::connect(reply.get(), &NetworkExchange::readyRead, reply.get(), [&, raw = reply.get()] {
        const QByteArray chunk = raw->readAll();
        received += chunk.size();
        // Counted before writing, so no more than the announced length reaches the disk. With 1000
        // bytes announced and 900 received, a chunk of 200 makes 1100 and is dropped whole.
        if (received > item.length) {
            tooLong = true;
            raw->abort();
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            writeFailed = true;
            raw->abort();
            return;
        }
        // The exchange can go on after the model is gone; then only the progress is left out.
        if (self)
            self->setState(Downloading{item, received});
    });
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &NetworkExchange::finished);
    // Writes out what is still buffered, as the background work opens the file anew by its path.
    file.close();
    if (!self)
        co_return;

    // Our own two reasons come first, since the abort they caused may also show as a network
    // failure.
    if (tooLong) {
        fail({.code = SoftwareUpdateError::Code::wrongLength, .expected = item.length, .actual = received});
        co_return;
    }
    if (writeFailed) {
        fail({.code = SoftwareUpdateError::Code::saveFailed, .detail = file.errorString()});
        co_return;
    }
    if (reply->failedBelowHttp()) {
        fail({.code = SoftwareUpdateError::Code::downloadFailed, .detail = reply->errorString()});
        co_return;
    }
    const std::optional<int> status = reply->status();
    if (!status || *status < 200 || *status > 299) {
        fail({.code = SoftwareUpdateError::Code::downloadStatus, .status = status.value_or(0)});
        co_return;
    }
    // Only a download that is too short gets here; one that is too long was caught above.
    if (received != item.length) {
        fail({.code = SoftwareUpdateError::Code::wrongLength, .expected = item.length, .actual = received});
        co_return;
    }

    // Checking and moving read and copy the whole file: off the main thread.
    const QByteArray publicKey = m_options.configuration.publicKeyBytes();
    // Asked for here, on the main thread. The background work gets copies and never touches the
    // model, which may be destroyed while it runs.
    const QString downloads = m_options.downloadsFolder ? m_options.downloadsFolder() : QString();
    // Starts out as refused: a return before the signature check leaves signatureMatches false,
    // and nothing is saved.
    struct Outcome {
        bool signatureMatches = false;
        std::expected<QString, QString> saved = std::unexpected(QString());
    };
    auto checking = runInBackground<Outcome>([partial, item, publicKey, downloads]() -> Outcome {
        Outcome outcome;
        QFile written(partial);
        if (!written.open(QIODevice::ReadOnly))
            return outcome;
        // Mapped, so that a large file needn't be read into a buffer of its own. An empty file
        // can't be mapped and counts as refused.
        uchar* bytes = written.size() > 0 ? written.map(0, written.size()) : nullptr;
        if (!bytes)
            return outcome;
        outcome.signatureMatches = verifyEd25519Signature(
            QByteArrayView(reinterpret_cast<const char*>(bytes), written.size()), item.signature, publicKey);
        written.unmap(bytes);
        written.close();
        // The Downloads folder is not touched before this point, so an unverified file never
        // appears there.
        if (!outcome.signatureMatches)
            return outcome;
        if (downloads.isEmpty()) {
            outcome.saved = std::unexpected(QStringLiteral("there is no Downloads folder"));
            return outcome;
        }
        outcome.saved = moveIntoFolder(partial, downloads, item.fileName());
        return outcome;
    });
    const Outcome outcome = co_await checking;
    if (!self)
        co_return;
    if (!outcome.signatureMatches) {
        fail({.code = SoftwareUpdateError::Code::badSignature});
        co_return;
    }
    if (!outcome.saved) {
        fail({.code = SoftwareUpdateError::Code::saveFailed, .detail = outcome.saved.error()});
        co_return;
    }
    setState(Saved{item, *outcome.saved});
    if (m_options.reveal)
        m_options.reveal(*outcome.saved);
}

} // namespace quorvel

#include "moc_SoftwareUpdateModel.cpp"
