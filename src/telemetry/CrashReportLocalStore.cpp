/*
 * Keeps crash-reporting state on disk as small JSON files: a marker for the current session, one
 * file per waiting report and a map of handled keys to times. Nothing is cached, so a query reads
 * its file afresh and a change writes the whole file back. startSession has to run before anything
 * else writes the marker, because the old marker is the only evidence of how the last run ended.
 * Report keys tie the rest together: pendingPath turns a key into a file name, and markHandled
 * moves a key from the pending folder to the handled map.
 */
#include "telemetry/CrashReportLocalStore.h"

#include "platform/FileHelpers.h"
#include "platform/JSONFile.h"
#include "platform/StoreLeftovers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// Without blocking and within the size limit: a pipe, a device or a folder in a file's place
// reads as no file.
std::optional<nlohmann::json> readJSON(const QString& path)
{
    const auto read = FileHelpers::readStoreFile(path, CrashReportLocalStore::maximumFileSize);
    // The result is nested, and either level being empty counts as no document here.
    if (!read || !*read)
        return std::nullopt;
    const QByteArray& bytes = **read;
    // The null argument is the parser callback and false turns exceptions off, so damaged or empty
    // text comes back as a discarded value instead of throwing.
    nlohmann::json json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

// The bound keeps the conversion within qint64: 1.0e13 seconds are 1.0e16 milliseconds, far below
// its limit of about 9.2e18. Rounding rather than cutting keeps a millisecond that the double
// holds as slightly less.
std::optional<QDateTime> dateFromSeconds(const nlohmann::json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double seconds = value.get<double>();
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1.0e13)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
}

void writeTo(const nlohmann::json& value, const QString& path)
{
    writeJSONFile(value, path, QFileInfo(path).absolutePath());
}

} // namespace

std::optional<CrashReportLocalStore::SessionMarker> CrashReportLocalStore::readSessionMarker() const
{
    const std::optional<nlohmann::json> json = readJSON(QDir(m_directory).filePath(QStringLiteral("session.json")));
    if (!json || !json->is_object())
        return std::nullopt;
    const auto version = json->find("appVersion");
    const auto build = json->find("appBuild");
    const auto started = json->find("startedAt");
    const auto ended = json->find("endedCleanly");
    // startedAt is checked only for presence, as dateFromSeconds refuses a value that is no
    // number. One missing or mistyped member voids the whole marker; extra members are ignored.
    if (version == json->end() || !version->is_string() || build == json->end() || !build->is_string()
        || started == json->end() || ended == json->end() || !ended->is_boolean())
        return std::nullopt;
    const std::optional<QDateTime> startedAt = dateFromSeconds(*started);
    if (!startedAt)
        return std::nullopt;
    return SessionMarker{
        .appVersion = QString::fromStdString(version->get<std::string>()),
        .appBuild = QString::fromStdString(build->get<std::string>()),
        .startedAt = *startedAt,
        .endedCleanly = ended->get<bool>(),
    };
}

void CrashReportLocalStore::writeSessionMarker(const SessionMarker& marker) const
{
    writeTo(nlohmann::json{{"appVersion", marker.appVersion.toStdString()},
                           {"appBuild", marker.appBuild.toStdString()},
                           {"startedAt", jsonSecondsSince1970(marker.startedAt)},
                           {"endedCleanly", marker.endedCleanly}},
            QDir(m_directory).filePath(QStringLiteral("session.json")));
}

PreviousTermination CrashReportLocalStore::startSession(const QString& appVersion, const QString& appBuild,
                                                        const QDateTime& startedAt) const
{
    removeLeftovers();
    // Must precede the write below, which stores endedCleanly as false. A run that never reaches
    // markSessionEndedCleanly leaves that false behind, so the next start returns unexpected; a
    // missing or unreadable marker gives none.
    const std::optional<SessionMarker> previous = readSessionMarker();
    const PreviousTermination result = !previous ? PreviousTermination::none
                                       : previous->endedCleanly ? PreviousTermination::clean
                                                                : PreviousTermination::unexpected;
    writeSessionMarker({.appVersion = appVersion, .appBuild = appBuild, .startedAt = startedAt, .endedCleanly = false});
    return result;
}

void CrashReportLocalStore::markSessionEndedCleanly() const
{
    // The marker is read and written back, so version, build and start time stay as they were
    // stored.
    std::optional<SessionMarker> marker = readSessionMarker();
    if (!marker)
        return;
    marker->endedCleanly = true;
    writeSessionMarker(*marker);
}

void CrashReportLocalStore::removeLeftovers() const
{
    // The writer's temporaries, ".<name>.<UUID>", of writes cut short.
    removeStoreLeftovers(m_directory, [](const QString& name) {
        return StoreLeftover::isJSONFileTemporary(name, QStringLiteral("session.json"))
            || StoreLeftover::isJSONFileTemporary(name, QStringLiteral("handled.json"));
    });
    removeStoreLeftovers(pendingFolder(), [](const QString& name) {
        // For ".K.json.U" the last dot is the one before U, so file becomes "K.json" and K is
        // checked as a key. The ".json" test must come before chopped(5), which needs at least
        // five characters.
        const qsizetype end = name.lastIndexOf(u'.');
        const QString file = name.mid(1, end - 1);
        return end > 1 && file.endsWith(QStringLiteral(".json")) && isReportKey(file.chopped(5))
            && StoreLeftover::isJSONFileTemporary(name, file);
    });
}

QString CrashReportLocalStore::pendingFolder() const
{
    return QDir(m_directory).filePath(QStringLiteral("pending"));
}

std::optional<QString> CrashReportLocalStore::pendingPath(const QString& key) const
{
    // Only a proper key names a file, so no key reaches outside "pending".
    if (!isReportKey(key))
        return std::nullopt;
    return QDir(pendingFolder()).filePath(key + QStringLiteral(".json"));
}

QList<PendingCrashReport> CrashReportLocalStore::pendingReports() const
{
    QList<PendingCrashReport> reports;
    const QDir folder(pendingFolder());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& name : names) {
        // A writer's temporary such as ".K.json.U" has the suffix U and is passed over.
        if (QFileInfo(name).suffix() != QLatin1String("json"))
            continue;
        const std::optional<nlohmann::json> json = readJSON(folder.filePath(name));
        std::optional<PendingCrashReport> report = json ? PendingCrashReport::fromJSON(*json) : std::nullopt;
        if (report && isReportKey(report->key))
            reports.push_back(std::move(*report));
    }
    // Reports with equal crash dates keep the order of the folder listing, which is unsorted.
    std::stable_sort(reports.begin(), reports.end(),
                     [](const PendingCrashReport& a, const PendingCrashReport& b) { return a.crashDate < b.crashDate; });
    return reports;
}

bool CrashReportLocalStore::hasPendingReport(const QString& key) const
{
    const std::optional<QString> path = pendingPath(key);
    return path && QFileInfo::exists(*path);
}

void CrashReportLocalStore::writePendingReport(const PendingCrashReport& report) const
{
    // A report with an improper key has no path, so nothing is written and the caller is not told.
    if (const std::optional<QString> path = pendingPath(report.key))
        writeTo(report.toJSON(), *path);
}

std::map<std::string, double> CrashReportLocalStore::handledMap() const
{
    std::map<std::string, double> map;
    const std::optional<nlohmann::json> json = readJSON(QDir(m_directory).filePath(QStringLiteral("handled.json")));
    if (!json || !json->is_object())
        return map;
    for (const auto& [key, value] : json->items()) {
        // One value that is no number discards the whole map, and the next markHandled then writes
        // a file with its own key alone.
        if (!value.is_number())
            return {};
        map[key] = value.get<double>();
    }
    return map;
}

bool CrashReportLocalStore::isHandled(const QString& key, const QDateTime& now) const
{
    // A key handled at 1,000,000,000 still counts at 1,007,776,000, where the limit equals its
    // time, and no longer one second later.
    const double limit = jsonSecondsSince1970(now) - handledRetentionSeconds;
    const auto map = handledMap();
    const auto it = map.find(key.toStdString());
    return it != map.end() && it->second >= limit;
}

void CrashReportLocalStore::markHandled(const QString& key, const QDateTime& now) const
{
    // An improper key removes no file, yet it is still recorded below.
    if (const std::optional<QString> path = pendingPath(key))
        QFile::remove(*path);
    const double seconds = jsonSecondsSince1970(now);
    std::map<std::string, double> map = handledMap();
    // The cutoff matches the one in isHandled, so an entry dropped here is one that isHandled
    // would already deny at this time. Pruning on each write keeps the file from growing without
    // end.
    std::erase_if(map, [&](const auto& entry) { return entry.second < seconds - handledRetentionSeconds; });
    map[key.toStdString()] = seconds;
    writeTo(nlohmann::json(map), QDir(m_directory).filePath(QStringLiteral("handled.json")));
}

void CrashReportLocalStore::removeAllPending(const QDateTime& now) const
{
    // The loop runs over a list already read, so deleting files meanwhile does not disturb it.
    // Files that did not decode get no handled entry but still go with the folder.
    for (const PendingCrashReport& report : pendingReports())
        markHandled(report.key, now);
    QDir(pendingFolder()).removeRecursively();
}

QString CrashReportLocalStore::reportKey(const QDateTime& crashDate, const QString& signature)
{
    // Whole seconds toward zero.
    const qint64 seconds = crashDate.toMSecsSinceEpoch() / 1000;
    // Milliseconds are gone by now, so crash times of 1700000000.2 and 1700000000.9 with one
    // signature share a key. The 16 bytes kept give 32 hexadecimal characters.
    const QByteArray text = "local-v1|" + QByteArray::number(seconds) + '|' + signature.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).left(16).toHex());
}

} // namespace quorvel
