#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

namespace quorvel {

// The crash-report store's writer: parent folders made 0700, the store's own folder set to
// 0700, compact JSON with sorted object keys, an atomic write, the file 0600. Every failure is
// silent; a value that cannot be encoded leaves the file untouched.
void writeJSONFile(const nlohmann::json& value, const QString& filePath, const QString& storeDirectory);

template <typename T>
requires(!std::is_same_v<std::remove_cvref_t<T>, nlohmann::json>) void writeJSONFile(const T& value,
                                                                                     const QString& filePath,
                                                                                     const QString& storeDirectory)
{
    nlohmann::json encoded;
    try {
        encoded = value;
    } catch (const nlohmann::json::exception&) {
        return;
    }
    writeJSONFile(encoded, filePath, storeDirectory);
}

// Dates in these files are numbers of seconds since 1970, with their fraction.
inline double jsonSecondsSince1970(const QDateTime& date)
{
    return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace quorvel
