/*
 * Turns crash records left by earlier runs into documents, then reads the documents into inputs
 * for delivery. collect() does both passes over the folder; subscribe() runs it, hands a non-empty
 * result to the delivery callback and then installs the capture for this run. A file that is read
 * in full leaves its place: it is converted, consumed or set aside. A file that readWhole() gives
 * nothing for stays and is tried again next time.
 */
#include "telemetry/CrashDiagnosticsReceiver.h"

#include "platform/FileHelpers.h"
#include "platform/JSONFile.h"
#include "telemetry/CrashDiagnosticDocument.h"
#include "telemetry/TelemetryLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvel {
namespace {

// Without blocking and within the size limit; anything but a regular file is left alone.
std::optional<QByteArray> readWhole(const QString& path)
{
    const auto read = FileHelpers::readStoreFile(path, CrashDiagnosticsReceiver::maximumFileSize);
    if (!read) {
        qCWarning(telemetryLog).noquote() << "Left an unreadable crash diagnostic alone:" << read.error().message();
        return std::nullopt;
    }
    // The read worked but brought no content: skipped without a log line, unlike the failure
    // above.
    if (!*read)
        return std::nullopt;
    return std::move(**read);
}

void setAside(const QString& path)
{
    const QString aside = path + QStringLiteral(".unreadable");
    // QFile::rename() does not overwrite, so an older file set aside under the same name has to go
    // first.
    QFile::remove(aside);
    // The new suffix takes the file out of both name filters: "a.json" becomes
    // "a.json.unreadable". If the rename fails, the file is deleted so that it does not come up
    // again in each run.
    if (!QFile::rename(path, aside))
        QFile::remove(path);
    qCWarning(telemetryLog) << "Set aside an unreadable crash diagnostic:" << QFileInfo(path).fileName();
}

QStringList filesWithSuffix(const QDir& folder, const QString& suffix)
{
    return folder.entryList({QStringLiteral("*.") + suffix}, QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

CrashDiagnosticsReceiver::CrashDiagnosticsReceiver(Options options) : m_options(std::move(options)) { }

CrashDiagnosticsReceiver::~CrashDiagnosticsReceiver()
{
    // Undoes the capture only if this object installed it.
    if (m_capturing)
        CrashSignalCapture::uninstall();
}

QList<CrashDiagnosticInput> CrashDiagnosticsReceiver::collect(const QString& folderPath, const QString& ownRecord)
{
    const QDir folder(folderPath);
    // Records of earlier runs become documents; an empty one is a run that did not crash.
    for (const QString& name : filesWithSuffix(folder, QStringLiteral("record"))) {
        const QString path = folder.filePath(name);
        // Leaves this run's own record alone; it may still be empty and would otherwise be deleted
        // as a run without a crash. The comparison is by text, so ownRecord must be spelled as
        // folder.filePath() spells it.
        if (path == ownRecord)
            continue;
        const std::optional<QByteArray> bytes = readWhole(path);
        if (!bytes)
            continue;
        if (bytes->isEmpty()) {
            QFile::remove(path);
            continue;
        }
        const std::optional<nlohmann::json> document = crashDiagnosticDocument(*bytes);
        if (!document) {
            setAside(path);
            continue;
        }
        // Only the last suffix is replaced: "a.b.record" becomes "a.b.json".
        writeJSONFile(*document, folder.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".json")), folderPath);
        QFile::remove(path);
    }

    QList<CrashDiagnosticInput> inputs;
    // Listed after the first pass, so documents just made from records are read in the same call.
    for (const QString& name : filesWithSuffix(folder, QStringLiteral("json"))) {
        const QString path = folder.filePath(name);
        const std::optional<QByteArray> bytes = readWhole(path);
        if (!bytes)
            continue;
        const std::optional<QList<CrashDiagnosticInput>> read = CrashDiagnosticDocument::read(*bytes);
        if (!read) {
            setAside(path);
            continue;
        }
        inputs += *read;
        QFile::remove(path);
    }
    return inputs;
}

void CrashDiagnosticsReceiver::subscribe()
{
    // The files behind these inputs are already removed when collect() returns, so the delivery
    // below is their only one.
    const QList<CrashDiagnosticInput> inputs = collect(m_options.folder, CrashSignalCapture::recordPath());
    if (!inputs.isEmpty() && m_options.deliver)
        m_options.deliver(std::make_shared<const CrashDiagnosticBatch>(CrashDiagnosticBatch{inputs}));
    // The flag keeps a second subscribe() from installing again; after an install that returned
    // false, the next call tries once more.
    if (m_options.capture && !m_capturing)
        m_capturing = CrashSignalCapture::install(m_options.folder, *m_options.capture);
}

} // namespace quorvel
