/*
 * Reads whole files and JSON documents, reporting a failed read or parse as an empty optional.
 * readJsonFile parses what readFile returns, and jsonText picks string members out of the result.
 */
#include "JsonFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::standin {

std::optional<std::string> readFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::string bytes;
    // Opening a folder read-only can succeed, so it has to be turned away here.
    bool ok = ::fstat(fd, &info) == 0 && !S_ISDIR(info.st_mode);
    char buffer[65536];
    // An interrupted read is tried again; any other error drops the bytes gathered so far.
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, static_cast<size_t>(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            ok = false;
    }
    ::close(fd);
    return ok ? std::optional(std::move(bytes)) : std::nullopt;
}

std::optional<nlohmann::ordered_json> readJsonFile(const std::string& path)
{
    const auto bytes = readFile(path);
    if (!bytes)
        return std::nullopt;
    // With exceptions off, a syntax error, which includes an empty file, yields a discarded value.
    auto json = nlohmann::ordered_json::parse(*bytes, nullptr, false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

std::string jsonText(const nlohmann::ordered_json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace quorvel::standin
