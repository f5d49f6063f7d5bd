#include "palette/CommandRecentsStore.h"

#include "palette/PaletteLog.h"
#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace quorvel {
namespace {

const QDateTime& referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

} // namespace

double CommandRecentsStore::secondsSinceReferenceDate(const QDateTime& date)
{
    return double(referenceDate().msecsTo(date)) / 1000.0;
}

QDateTime CommandRecentsStore::dateFromReferenceSeconds(double seconds)
{
    return referenceDate().addMSecs(std::llround(seconds * 1000.0));
}

QList<CommandRecentEntry> CommandRecentsStore::load() const
{
    if (!m_defaults)
        return {};
    const auto stored = m_defaults->data(key());
    if (!stored || !*stored)
        return {};
    const nlohmann::json json = nlohmann::json::parse(stored->value().toStdString(), nullptr, false);
    if (!json.is_array())
        return {};
    QList<CommandRecentEntry> entries;
    for (const nlohmann::json& element : json) {
        if (!element.is_object())
            return {};
        const auto id = element.find("actionID");
        const auto date = element.find("recordedAt");
        if (id == element.end() || !id->is_string() || date == element.end() || !date->is_number())
            return {};
        const double seconds = date->get<double>();
        if (!std::isfinite(seconds))
            return {};
        entries << CommandRecentEntry{QString::fromStdString(id->get<std::string>()),
                                      dateFromReferenceSeconds(seconds)};
    }
    return entries;
}

void CommandRecentsStore::record(const QString& actionID) const
{
    QList<CommandRecentEntry> entries = load();
    entries.removeIf([&](const CommandRecentEntry& entry) { return entry.actionID == actionID; });
    entries.prepend({actionID, m_now()});
    if (entries.size() > limit)
        entries.resize(limit);
    save(entries);
}

void CommandRecentsStore::save(const QList<CommandRecentEntry>& entries) const
{
    if (!m_defaults)
        return;
    nlohmann::json json = nlohmann::json::array();
    for (const CommandRecentEntry& entry : entries)
        json.push_back(
            {{"actionID", entry.actionID.toStdString()}, {"recordedAt", secondsSinceReferenceDate(entry.recordedAt)}});
    std::string bytes;
    try {
        bytes = json.dump();
    } catch (const nlohmann::json::exception& error) {
        // The old value stays.
        qCWarning(paletteLog) << "Recent commands not encoded:" << error.what();
        return;
    }
    const auto written = m_defaults->setData(key(), QByteArray::fromStdString(bytes));
    if (!written)
        qCWarning(paletteLog) << "Recent commands not saved:" << written.error().message();
}

} // namespace quorvel
