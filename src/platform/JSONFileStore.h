#pragma once

#include "platform/JSONStoreBackup.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace quorvel {

// A JSON document kept in one file, read whole once and rewritten whole (pretty-printed, keys
// sorted, a final newline, atomically) after every change.
//
// The unreadable-copy rule: a file that is there but cannot be read, or that does not decode and
// whose bytes could be kept in no backup beside it, is never replaced, so that nothing is lost
// unseen; a file that does not decode is otherwise kept as
// "<name>.unreadable-<time stamp>.<extension>" and the store starts empty.
class JSONFileStore {
public:
    enum class LoadProblem { none, fileUnreadable, backupFailed };
    enum class WriteFailure { refused, encodingFailed, writeFailed };

    using Backup = std::function<JSONStoreBackup::BackupOutcome(const QString& storeFilePath, const QByteArray& bytes,
                                                                const QDateTime& now)>;
    using Clock = std::function<QDateTime()>;
    using Log = const QLoggingCategory& (*)();

    // Deeper documents are refused unread: nothing a store writes comes near it, and encoding or
    // comparing a value recurses once per level.
    static constexpr int maximumDepth = 512;

    // `name` ("Scenario library") is for the log only. The platform's backup when `backup` is empty.
    JSONFileStore(QString filePath, QString name, Log log, Backup backup = {});

    const QString& filePath() const { return m_filePath; }
    LoadProblem loadProblem() const { return m_loadProblem; }

    // Reads and decodes the file. Nothing, with no problem, when it is absent or empty. Temporary
    // files of saves that were cut short ("<name>.AbC123") are removed first.
    template <typename Decoded, typename Decode>
    std::optional<Decoded> read(Decode decode, const Clock& now)
    {
        const std::optional<QByteArray> bytes = readBytes();
        if (!bytes || bytes->isEmpty())
            return std::nullopt;
        std::optional<Decoded> decoded = decode(*bytes);
        if (!decoded)
            keepUndecodable(*bytes, now());
        return decoded;
    }

    // Refused while there is a load problem.
    std::expected<void, WriteFailure> write(const nlohmann::json& document) const;

    // The document, or nothing for bytes that are not JSON or nest deeper than maximumDepth (told
    // before parsing, without recursion).
    static std::optional<nlohmann::json> parse(const QByteArray& bytes);

    // What every stored item names, whatever its version: its id and schema version.
    struct ItemEnvelope {
        QUuid id;
        std::int64_t schemaVersion = 0;
    };
    static std::optional<ItemEnvelope> envelope(const nlohmann::json& item);
    // An item this version could not read, as it was kept; nothing when none was kept under the id.
    static std::optional<nlohmann::json> keptItem(const QHash<QUuid, QByteArray>& keptItems, const QUuid& id);
    // The index of the first entry with the id, or -1.
    template <typename Entry>
    static qsizetype firstIndex(const QList<Entry>& entries, const QUuid& id)
    {
        for (qsizetype index = 0; index < entries.size(); ++index)
            if (entries[index].id() == id)
                return index;
        return -1;
    }

private:
    std::optional<QByteArray> readBytes();
    void keepUndecodable(const QByteArray& bytes, const QDateTime& now);

    QString m_filePath;
    QString m_name;
    Log m_log;
    Backup m_backup;
    LoadProblem m_loadProblem = LoadProblem::none;
};

} // namespace quorvel
