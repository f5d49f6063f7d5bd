#include "FileSystem.h"

#include "JsonFile.h"
#include "Random.h"
#include "Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::standin::FileSystem {

namespace {

// lstat describes a link itself, so a dangling link still counts as present to exists() and
// removeItem().
bool lstatOf(const std::string& path, struct stat& info) { return ::lstat(path.c_str(), &info) == 0; }

bool writeAll(int fd, std::string_view bytes)
{
    // write(2) may take fewer bytes than offered, so the view shrinks by what was taken: 10 bytes
    // with 4 accepted leave 6 for the next round.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // An interrupted call wrote nothing and is repeated. A result of 0 counts as a failure
        // below, or the loop could spin for ever.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Copies a regular file's bytes and permissions; fails when the target exists.
bool copyFile(const std::string& source, const std::string& target)
{
    std::error_code error;
    // The error_code overload turns a failure into false instead of an exception, and
    // copy_options::none is what refuses an existing target.
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, error) && !error;
}

} // namespace

bool writeAtomically(const std::string& path, const std::string& bytes)
{
    return writeAtomically(path, bytes, 0666);
}

bool writeAtomically(const std::string& path, const std::string& bytes, mode_t permissions)
{
    const std::string folder = folderOf(path);
    if (!makeFolder(folder))
        return false;
    // The temporary file sits in the target's own folder because rename(2) cannot cross file
    // systems. The UUID keeps concurrent writers apart, and O_EXCL refuses a name already taken.
    const std::string temporary = folder + "/." + fileName(path) + ".tmp-" + newUuid();
    // The permissions apply as the file is created (less the umask), so it is never readable by others.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (fd < 0)
        return false;
    // The bytes are flushed before the rename, so the final name is not put on a file whose
    // contents are still unwritten.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    // On failure the old file at path stays as it was and only the temporary one is removed.
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> read(const std::string& path) { return readFile(path); }

std::optional<nlohmann::ordered_json> readJson(const std::string& path) { return readJsonFile(path); }

bool writeJson(const std::string& path, const nlohmann::ordered_json& value)
{
    return writeAtomically(path, value.dump(2) + "\n");
}

bool append(const std::string& path, const std::string& bytes)
{
    // Writes in place, with no temporary file or fsync. After a failure, part of the bytes may
    // already be in the file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    ::close(fd);
    return written;
}

bool copyItem(const std::string& source, const std::string& target)
{
    struct stat info {};
    if (!lstatOf(source, info) || exists(target))
        return false;
    if (S_ISLNK(info.st_mode)) {
        // readlink adds no terminator; the zeroed buffer with its last byte held back supplies
        // one. The link text is copied as it stands, so a relative link resolves from its new
        // place.
        std::array<char, 4096> buffer {};
        const auto length = ::readlink(source.c_str(), buffer.data(), buffer.size() - 1);
        return length >= 0 && ::symlink(buffer.data(), target.c_str()) == 0;
    }
    if (S_ISREG(info.st_mode))
        return copyFile(source, target);
    // What is neither link, file nor folder, such as a FIFO, fails the copy. New folders get 0777
    // less the umask, not the source's mode.
    if (!S_ISDIR(info.st_mode) || ::mkdir(target.c_str(), 0777) != 0)
        return false;
    // Hidden names are included. The first failure ends the walk and leaves what was copied so
    // far, which copyItemAtomically() then clears away.
    for (const std::string& name : entries(source, true)) {
        if (!copyItem(source + "/" + name, target + "/" + name))
            return false;
    }
    return true;
}

bool copyItemAtomically(const std::string& source, const std::string& target)
{
    const std::string partial = folderOf(target) + "/.partial-" + newUuid();
    // The target is checked after the copy, just before the rename, because rename(2) would
    // replace an existing file without a word.
    if (copyItem(source, partial) && !exists(target) && ::rename(partial.c_str(), target.c_str()) == 0)
        return true;
    removeItem(partial);
    return false;
}

bool removeItem(const std::string& path)
{
    struct stat info {};
    // A missing item counts as removed; another lstat error does not.
    if (!lstatOf(path, info))
        return errno == ENOENT;
    // Under lstat a link to a folder is no directory, so it goes to unlink below and the folder it
    // points to stays.
    if (S_ISDIR(info.st_mode)) {
        std::error_code error;
        std::filesystem::remove_all(path, error);
        return !error && !exists(path);
    }
    return ::unlink(path.c_str()) == 0;
}

bool retireItem(const std::string& path)
{
    if (!exists(path))
        return true;
    const std::string retired = folderOf(path) + "/.retired-" + newUuid();
    if (::rename(path.c_str(), retired.c_str()) != 0)
        return false;
    // The item has already left its path, so the answer is true even if something stays behind
    // under the hidden name.
    removeItem(retired);
    return true;
}

bool makeFolder(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat info {};
    // stat follows links, so a link to a folder is accepted, while a file in that place is a
    // failure.
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // This second look decides, not the error code, so a folder that another process made in the
    // meantime counts as success.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool moveItem(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

std::optional<struct stat> statOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info;
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return lstatOf(path, info) && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path)
{
    struct stat info {};
    return lstatOf(path, info);
}

std::vector<std::string> entries(const std::string& folder, bool hidden)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives the same empty list as an empty one.
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || (!hidden && name.starts_with('.')))
            continue;
        names.emplace_back(name);
    }
    ::closedir(directory);
    // readdir promises no order; sorting makes listings and tree copies repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Links are not resolved and nothing need exist. "/a/./b//../c/" keeps a and b, drops b at "..",
// and ends as "/a/c".
std::string cleanPath(const std::string& path)
{
    const bool absolute = path.starts_with('/');
    std::string_view rest = path;
    std::vector<std::string> kept;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            // With nothing left to remove, a relative path keeps the "..", so "../../x" stays as
            // it is, while "/../a" becomes "/a".
            if (!kept.empty() && kept.back() != "..")
                kept.pop_back();
            else if (!absolute)
                kept.emplace_back(part);
            continue;
        }
        kept.emplace_back(part);
    }
    const std::string joined = Text::join(kept, "/");
    if (absolute)
        return "/" + joined;
    return joined.empty() ? std::string(".") : joined;
}

std::string absolutePath(const std::string& path)
{
    if (path.starts_with('/'))
        return cleanPath(path);
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    return cleanPath(current + "/" + path);
}

std::string fileName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const std::string absolute = absolutePath(path);
    // The absolute path has at least its leading "/", so rfind finds one. "/a/b" gives "/a"; "/a"
    // and "/" both give "/".
    const size_t slash = absolute.rfind('/');
    return slash == 0 ? std::string("/") : absolute.substr(0, slash);
}

std::string suffix(const std::string& path)
{
    // Searching the file name alone keeps dots in folder names out of it. "a.tar.gz" gives "gz",
    // ".plist" gives "plist".
    const std::string name = fileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string newUuid()
{
    std::array<unsigned char, 16> bytes {};
    for (size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t word = Random::next64();
        for (size_t j = 0; j < 8; ++j)
            bytes[i + j] = static_cast<unsigned char>(word >> (8 * j));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 make groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// Checks the form only: either letter case passes, and the version and variant digits are not
// looked at.
bool isUuid(const std::string& text)
{
    static const std::string_view shape = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (shape[i] == '-' ? c != '-' : !hex)
            return false;
    }
    return true;
}

std::string fileUrl(const std::string& path, bool folder)
{
    static const std::string_view unreserved = "-._~/";
    std::string url = "file://";
    for (const char byte : path) {
        // Without the unsigned type, bytes above 0x7F could format as more than two digits. "é"
        // becomes "%C3%A9" from its two UTF-8 bytes, and a space "%20".
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || unreserved.find(char(c)) != std::string_view::npos) {
            url += char(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    if (folder && !url.ends_with('/'))
        url += '/';
    return url;
}

std::string isoNow()
{
    using namespace std::chrono;
    // One clock reading supplies both parts, so they agree: 1500 ms splits into second 1 and
    // ".500".
    const auto millis = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis % 1000));
    return text;
}

} // namespace quorvel::standin::FileSystem
