#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace quorvel::standin {

// File helpers of the stand-in. Every write that replaces a record goes through a temporary
// sibling and rename(2), so a reader never sees half a file. Paths are UTF-8.
namespace FileSystem {

bool writeAtomically(const std::string& path, const std::string& bytes);
// As writeAtomically, the file created with these permissions (0600 for what is private).
bool writeAtomically(const std::string& path, const std::string& bytes, mode_t permissions);
std::optional<std::string> read(const std::string& path);
std::optional<nlohmann::ordered_json> readJson(const std::string& path);
bool writeJson(const std::string& path, const nlohmann::ordered_json& value);
// Appends to a file, created if need be.
bool append(const std::string& path, const std::string& bytes);

// Copies a file or a folder tree (links are copied as links). The target must not exist.
bool copyItem(const std::string& source, const std::string& target);
// As copyItem, through a hidden sibling renamed into place; nothing is left on failure.
bool copyItemAtomically(const std::string& source, const std::string& target);
// Removes a file or folder tree; true when nothing is left.
bool removeItem(const std::string& path);
// Moves an item out of sight first, then removes it, so it disappears at once for readers.
bool retireItem(const std::string& path);
bool makeFolder(const std::string& path);
bool moveItem(const std::string& from, const std::string& to); // rename(2)

// What the path names, links followed (stat); nothing when it does not exist.
std::optional<struct stat> statOf(const std::string& path);
bool isDirectory(const std::string& path); // lstat: a link to a folder is no folder
bool exists(const std::string& path);      // lstat

// The names in a folder but "." and "..", sorted by name; hidden ones only when asked for.
std::vector<std::string> entries(const std::string& folder, bool hidden);

// Path arithmetic on the text alone, as the real tool's paths are compared.
std::string cleanPath(const std::string& path);    // no ".", "..", doubled or trailing "/"
std::string absolutePath(const std::string& path); // against the working folder, cleaned
std::string fileName(const std::string& path);     // after the last "/"
std::string folderOf(const std::string& path);     // the absolute path of the folder holding it
std::string suffix(const std::string& path);       // the file name's after its last ".", else empty

// An upper-case UUID in its 36-character form, as the real tool names containers.
std::string newUuid();
bool isUuid(const std::string& text);

// "file://" + the percent-encoded path (+ "/" for folders), as the real tool prints URLs.
std::string fileUrl(const std::string& path, bool folder);

// The time now in UTC, as "2024-06-03T09:30:00.123Z".
std::string isoNow();

} // namespace FileSystem
} // namespace quorvel::standin
