#include "platform/JSONFileStore.h"

#include "platform/FileHelpers.h"
#include "platform/StoreLeftovers.h"
#include "platform/UUIDText.h"

#include <QFileInfo>

#include <limits>

namespace quorvel {
namespace {

bool nestsDeeperThan(const QByteArray& bytes, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

JSONFileStore::JSONFileStore(QString filePath, QString name, Log log, Backup backup)
    : m_filePath(std::move(filePath)),
      m_name(std::move(name)),
      m_log(log),
      m_backup(backup ? std::move(backup) : Backup(&JSONStoreBackup::backUpUnreadableFileReporting))
{ }

std::optional<nlohmann::json> JSONFileStore::parse(const QByteArray& bytes)
{
    if (nestsDeeperThan(bytes, maximumDepth))
        return std::nullopt;
    nlohmann::json document =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return std::nullopt;
    return document;
}

std::optional<JSONFileStore::ItemEnvelope> JSONFileStore::envelope(const nlohmann::json& item)
{
    const auto id = item.find("id");
    const auto version = item.find("schemaVersion");
    if (id == item.end() || version == item.end() || !id->is_string() || !version->is_number_integer())
        return std::nullopt;
    const std::optional<QUuid> uuid = parseUUIDText(id->get_ref<const std::string&>());
    if (!uuid)
        return std::nullopt;
    if (version->is_number_unsigned()
        && version->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return ItemEnvelope{*uuid, version->get<std::int64_t>()};
}

std::optional<nlohmann::json> JSONFileStore::keptItem(const QHash<QUuid, QByteArray>& keptItems, const QUuid& id)
{
    const auto raw = keptItems.constFind(id);
    if (raw == keptItems.cend())
        return std::nullopt;
    return parse(*raw);
}

std::optional<QByteArray> JSONFileStore::readBytes()
{
    m_loadProblem = LoadProblem::none;
    const QFileInfo file(m_filePath);
    removeStoreLeftovers(file.path(), [name = file.fileName()](const QString& entry) {
        return StoreLeftover::isSaveTemporary(entry, name);
    });
    auto read = FileHelpers::readStoreFile(m_filePath);
    if (!read) {
        m_loadProblem = LoadProblem::fileUnreadable;
        qCWarning(m_log).noquote() << m_name << "unreadable:" << read.error().message();
        return std::nullopt;
    }
    return std::move(*read);
}

void JSONFileStore::keepUndecodable(const QByteArray& bytes, const QDateTime& now)
{
    const auto outcome = m_backup(m_filePath, bytes, now);
    if (outcome.disposition == JSONStoreBackup::BackupOutcome::Disposition::failed)
        m_loadProblem = LoadProblem::backupFailed;
    qCWarning(m_log).noquote() << m_name << "did not decode; backup:" << outcome.path.value_or(QString());
}

std::expected<void, JSONFileStore::WriteFailure> JSONFileStore::write(const nlohmann::json& document) const
{
    // A file whose content was never read or kept aside is not replaced.
    if (m_loadProblem != LoadProblem::none)
        return std::unexpected(WriteFailure::refused);
    QByteArray bytes;
    try {
        bytes = QByteArray::fromStdString(document.dump(2)); // nlohmann::json keeps keys sorted at every level
    } catch (const nlohmann::json::exception& error) {
        qCWarning(m_log).noquote() << m_name << "not encoded:" << error.what();
        return std::unexpected(WriteFailure::encodingFailed);
    }
    bytes.append('\n');
    if (!FileHelpers::makeFolders(QFileInfo(m_filePath).path())) {
        qCWarning(m_log).noquote() << "Couldn't make the folder of" << m_filePath;
        return std::unexpected(WriteFailure::writeFailed);
    }
    if (auto written = FileHelpers::writeAtomically(m_filePath, bytes); !written) {
        qCWarning(m_log).noquote() << "Couldn't write" << m_filePath << ":" << written.error().message();
        return std::unexpected(WriteFailure::writeFailed);
    }
    return {};
}

} // namespace quorvel
