#pragma once

#include <QString>
#include <QTemporaryDir>

#include <QCoroTask>

#include <QStringList>

#include <ostream>

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(", ").toStdString() << ']';
}

namespace quorvel::test {

// Runs a coroutine to completion on the test's event loop.
template <typename T>
auto await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

// A temporary folder that fails the test loudly when it cannot be made.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// Writes bytes to a file, creating its parent folders.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// The permission bits of a path, not following a link; 0xFFFF when there is nothing to read.
unsigned modeOf(const QString& path);

} // namespace quorvel::test
