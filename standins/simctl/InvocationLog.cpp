#include "InvocationLog.h"

#include "FileSystem.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::standin {

bool InvocationLog::append(const QString& path, const QStringList& arguments)
{
    nlohmann::ordered_json line;
    line["time"] = FileSystem::isoNow().toStdString();
    line["pid"] = static_cast<qint64>(::getpid());
    auto argv = nlohmann::ordered_json::array();
    for (const QString& argument : arguments)
        argv.push_back(argument.toStdString());
    line["argv"] = argv;
    // Invalid UTF-8 in an argument must not make the log unreadable.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";

    // One write(2) on an O_APPEND descriptor, so lines of concurrent invocations never interleave.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

} // namespace quorvel::standin
