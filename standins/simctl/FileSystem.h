#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace quorvel::standin {

// File helpers of the stand-in. Every write that replaces a record goes through a temporary
// sibling and rename(2), so a reader never sees half a file.
namespace FileSystem {

bool writeAtomically(const QString& path, const QByteArray& bytes);
// As writeAtomically, the file created with these permissions (0600 for what is private).
bool writeAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions);
std::optional<QByteArray> read(const QString& path);
std::optional<nlohmann::ordered_json> readJson(const QString& path);
bool writeJson(const QString& path, const nlohmann::ordered_json& value);

// Copies a file or a folder tree (links are copied as links). The target must not exist.
bool copyItem(const QString& source, const QString& target);
// As copyItem, through a hidden sibling renamed into place; nothing is left on failure.
bool copyItemAtomically(const QString& source, const QString& target);
// Removes a file or folder tree; true when nothing is left.
bool removeItem(const QString& path);
// Moves an item out of sight first, then removes it, so it disappears at once for readers.
bool retireItem(const QString& path);
bool makeFolder(const QString& path);

bool isDirectory(const QString& path); // lstat: a link to a folder is no folder
bool exists(const QString& path);      // lstat

// An upper-case UUID in its 36-character form, as the real tool names containers.
QString newUuid();
bool isUuid(const QString& text);

// "file://" + the percent-encoded path (+ "/" for folders), as the real tool prints URLs.
QString fileUrl(const QString& path, bool folder);

QString isoNow();

} // namespace FileSystem
} // namespace quorvel::standin
