#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace quorvel {

// The program's information property list: "Info.json" beside the executable, written by the
// build. It names the program (identifier, version, build) and its outside addresses
// (telemetry endpoints, the update feed and key, the maker's pages). A file that is missing or
// is not a JSON object counts as empty: then nothing is configured.
class ApplicationBundle {
public:
    ApplicationBundle() = default;
    ApplicationBundle(QJsonObject infoDictionary, QString executablePath);

    // The file at `infoPath`; `executablePath` is the program whose images count as the app's own.
    static ApplicationBundle load(const QString& infoPath, const QString& executablePath);
    // The running program's, read once.
    static const ApplicationBundle& main();

    const QJsonObject& infoDictionary() const { return m_infoDictionary; }
    // A text value; none when the key is missing or holds anything else.
    std::optional<QString> string(const QString& key) const;
    // "CFBundleIdentifier", when it is a text that is not empty.
    std::optional<QString> bundleIdentifier() const;
    const QString& executablePath() const { return m_executablePath; }

private:
    QJsonObject m_infoDictionary;
    QString m_executablePath;
};

} // namespace quorvel
