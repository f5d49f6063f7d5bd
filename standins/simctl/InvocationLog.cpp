#include "InvocationLog.h"

#include "FileSystem.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel::standin {

bool InvocationLog::append(const std::string& path, const Strings& arguments)
{
    nlohmann::ordered_json line;
    line["time"] = FileSystem::isoNow();
    line["pid"] = static_cast<std::int64_t>(::getpid());
    line["argv"] = arguments;
    // Invalid UTF-8 in an argument must not make the log unreadable.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

    // One write(2) on an O_APPEND descriptor, so lines of concurrent invocations never interleave.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

} // namespace quorvel::standin
