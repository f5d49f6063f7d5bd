/*
 * Loads SQLite at run time and uses it to describe a database file's tables and views and to read
 * pages of their rows. inspect, countRows and rows each go through open, which picks the file in
 * place or a private copy, and give back plain values after their Connection is gone. Statements
 * live only inside Connection's methods, so each is finalized before the handle closes. One
 * deadline, set when the Connection is built, covers all its statements; the progress handler
 * checks it while they run. open has to find the library before anything calls sqlite().
 */
#include "tools/data-inspector/SQLiteInspector.h"

#include "platform/LibraryFunction.h"
#include "platform/TruncatedErrorMessage.h"
#include "tools/data-inspector/DataInspectorFormat.h"

#include "platform/BackgroundWork.h"
#include "platform/FileDescriptors.h"
#include "platform/StandardFolders.h"
#include "platform/WorkFolders.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// The SQLite functions the inspector calls, from the library opened when a database is first
// inspected: linked, libsqlite3 was loaded at every launch for a view most sessions never open. It
// stays loaded for the life of the process.
struct SQLiteLibrary {
    // Typed from the declarations in sqlite3.h, so each call through a pointer is checked like a
    // direct one, while decltype alone creates no link-time reference to the library.
    decltype(&sqlite3_open_v2) openV2 = nullptr;
    decltype(&sqlite3_close) close = nullptr;
    decltype(&sqlite3_errmsg) errmsg = nullptr;
    decltype(&sqlite3_prepare_v2) prepareV2 = nullptr;
    decltype(&sqlite3_finalize) finalize = nullptr;
    decltype(&sqlite3_step) step = nullptr;
    decltype(&sqlite3_column_text) columnText = nullptr;
    decltype(&sqlite3_column_bytes) columnBytes = nullptr;
    decltype(&sqlite3_column_int64) columnInt64 = nullptr;
    decltype(&sqlite3_column_double) columnDouble = nullptr;
    decltype(&sqlite3_column_blob) columnBlob = nullptr;
    decltype(&sqlite3_column_type) columnType = nullptr;
    decltype(&sqlite3_column_count) columnCount = nullptr;
    decltype(&sqlite3_bind_int) bindInt = nullptr;
    decltype(&sqlite3_bind_int64) bindInt64 = nullptr;
    decltype(&sqlite3_progress_handler) progressHandler = nullptr;
    decltype(&sqlite3_db_readonly) dbReadonly = nullptr;
    decltype(&sqlite3_busy_timeout) busyTimeout = nullptr;
};

// All or nothing: the chain stops at the first function that cannot be resolved and the whole
// library counts as unavailable, so no caller meets a null pointer in the table.
std::expected<SQLiteLibrary, QString> openSQLiteLibrary()
{
    SQLiteLibrary library;
    // RTLD_NOW binds the library's own references here, so a broken one fails at this point
    // instead of in the middle of a later call. RTLD_LOCAL keeps its symbols out of the lookup of
    // libraries loaded afterwards.
    void* handle = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle || !resolveLibraryFunction(handle, "sqlite3_open_v2", library.openV2)
        || !resolveLibraryFunction(handle, "sqlite3_close", library.close)
        || !resolveLibraryFunction(handle, "sqlite3_errmsg", library.errmsg)
        || !resolveLibraryFunction(handle, "sqlite3_prepare_v2", library.prepareV2)
        || !resolveLibraryFunction(handle, "sqlite3_finalize", library.finalize)
        || !resolveLibraryFunction(handle, "sqlite3_step", library.step)
        || !resolveLibraryFunction(handle, "sqlite3_column_text", library.columnText)
        || !resolveLibraryFunction(handle, "sqlite3_column_bytes", library.columnBytes)
        || !resolveLibraryFunction(handle, "sqlite3_column_int64", library.columnInt64)
        || !resolveLibraryFunction(handle, "sqlite3_column_double", library.columnDouble)
        || !resolveLibraryFunction(handle, "sqlite3_column_blob", library.columnBlob)
        || !resolveLibraryFunction(handle, "sqlite3_column_type", library.columnType)
        || !resolveLibraryFunction(handle, "sqlite3_column_count", library.columnCount)
        || !resolveLibraryFunction(handle, "sqlite3_bind_int", library.bindInt)
        || !resolveLibraryFunction(handle, "sqlite3_bind_int64", library.bindInt64)
        || !resolveLibraryFunction(handle, "sqlite3_progress_handler", library.progressHandler)
        || !resolveLibraryFunction(handle, "sqlite3_db_readonly", library.dbReadonly)
        || !resolveLibraryFunction(handle, "sqlite3_busy_timeout", library.busyTimeout)) {
        // dlerror gives the latest failure once and then clears it, so it is read a single time
        // and kept. It may be null, hence the fixed text.
        const char* reason = dlerror();
        return std::unexpected(reason ? QString::fromLocal8Bit(reason) : QStringLiteral("libsqlite3 is unavailable"));
    }
    return library;
}

// Opened on the first call from any thread; later calls return the same.
const std::expected<SQLiteLibrary, QString>& sqliteLibrary()
{
    // C++ runs a local static's initializer once, with other threads waiting for it. A failure is
    // kept as well: a library that was missing on the first call is not looked for again in this
    // process.
    static const std::expected<SQLiteLibrary, QString> library = openSQLiteLibrary();
    return library;
}

// Only once a connection exists, which needs the library.
const SQLiteLibrary& sqlite()
{
    // Dereferencing an expected that holds an error is undefined, so this is valid only after
    // sqliteLibrary() was seen to succeed, as open checks before its first call.
    return *sqliteLibrary();
}

// Text from the library ends at its first zero byte; ill-formed UTF-8 becomes U+FFFD.
QString libraryText(const unsigned char* text)
{
    // Copies the text, so the result outlives SQLite's buffer. A null pointer, which is what an
    // SQL NULL gives, becomes a null QString.
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

QString seconds(std::chrono::milliseconds duration)
{
    // At most six significant digits without trailing zeros: 10000 ms gives "10", 1500 ms gives
    // "1.5".
    return QString::number(double(duration.count()) / 1000.0, 'g', 6);
}

// Past the statement's time limit, or the program is quitting, or nobody waits for the rows.
int progressHandler(void* context)
{
    static const std::stop_token quitting = BackgroundWork::quitting();
    const auto* connection = static_cast<const SQLiteInspector::Connection*>(context);
    // A non-zero result makes SQLite abandon the running statement with SQLITE_INTERRUPT. That
    // code does not say which of the three reasons applied; stepFailure asks the deadline again to
    // find out.
    return connection->isPastDeadline() || connection->isStopRequested() || quitting.stop_requested() ? 1 : 0;
}

// SQLite runs the progress handler every this many virtual machine instructions, at the next
// jump. A view's row may take only a few instructions however long each runs, so the deadline is
// looked at about once a row.
constexpr int progressInterval = 10;

// A text cell up to its first zero byte; one longer than the grid shows keeps only its size, so a
// page of huge texts holds no more than their sizes.
SQLiteInspector::CellValue textCell(sqlite3_stmt* statement, int column)
{
    using CellValue = SQLiteInspector::CellValue;
    // The text is asked for before its size: this call may convert the value to UTF-8, and the
    // size must be that of the converted bytes.
    const unsigned char* text = sqlite().columnText(statement, column);
    const qsizetype size = sqlite().columnBytes(statement, column);
    if (!text)
        return CellValue{QString()};
    // One byte past the limit is enough to decide, so a huge text is not scanned whole. With the
    // limit of 4096, a 5000-byte text with a zero at byte 10 is kept as 10 bytes; with no zero
    // among its first 4097 bytes its length stays 5000 and it becomes LongText{5000}. A text of
    // exactly 4096 bytes is kept.
    const qsizetype looked = std::min(size, SQLiteInspector::textLimit + 1);
    const void* zero = std::memchr(text, 0, std::size_t(looked));
    const qsizetype length = zero ? static_cast<const unsigned char*>(zero) - text : size;
    if (length > SQLiteInspector::textLimit)
        return CellValue{CellValue::LongText{size}};
    return CellValue{QString::fromUtf8(reinterpret_cast<const char*>(text), length)};
}

} // namespace

// MARK: statements

class SQLiteInspector::Connection::Statement {
public:
    // Takes ownership of the statement, which is finalized when this object goes. That has to
    // happen before the connection closes, because sqlite3_close refuses while a statement is
    // outstanding.
    explicit Statement(sqlite3_stmt* statement) : m_statement(statement) { }
    // The source is left null and finalizing null does nothing, so a statement returned through
    // std::expected is finalized exactly once.
    Statement(Statement&& other) noexcept : m_statement(std::exchange(other.m_statement, nullptr)) { }
    Statement& operator=(Statement&&) = delete;
    ~Statement() { sqlite().finalize(m_statement); }

    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement;
};

// Takes ownership of the handle and of the copy's folder. The time limit starts running here, so
// the time open spent on making a copy is not charged to the statements.
SQLiteInspector::Connection::Connection(sqlite3* handle, std::chrono::milliseconds statementTimeLimit,
                                        QString copyFolder, std::stop_token stop)
    : m_handle(handle), m_copyFolder(std::move(copyFolder)), m_timeLimit(statementTimeLimit),
      m_deadline(std::chrono::steady_clock::now() + statementTimeLimit), m_stop(std::move(stop))
{
    // SQLite keeps this raw pointer and passes it back as the handler's context, so the object
    // must stay at one address. The deleted copy operations also rule out moving, and open builds
    // it on the heap.
    sqlite().progressHandler(m_handle, progressInterval, &progressHandler, this);
}

SQLiteInspector::Connection::~Connection()
{
    // Closed before the folder is removed, so that SQLite ends its work on the copy's files while
    // they are still in place.
    sqlite().close(m_handle);
    if (!m_copyFolder.isEmpty())
        WorkFolders::remove(m_copyFolder);
}

bool SQLiteInspector::Connection::isPastDeadline() const
{
    // The steady clock only goes forward, so setting the system time neither shortens nor extends
    // the limit.
    return std::chrono::steady_clock::now() >= m_deadline;
}

QString SQLiteInspector::Connection::lastMessage() const
{
    // SQLite keeps one message per connection, about its most recent call, so this must run before
    // anything else is called on the handle.
    return truncatedErrorMessage(libraryText(reinterpret_cast<const unsigned char*>(sqlite().errmsg(m_handle))));
}

// Compiles one statement; the caller owns it. SQL text built from a name needs quotedIdentifier
// first, since table names cannot be bound as parameters.
std::expected<SQLiteInspector::Connection::Statement, DataInspectorError>
SQLiteInspector::Connection::prepare(const QString& text)
{
    sqlite3_stmt* statement = nullptr;
    // A length of -1 means the text runs to its terminating zero. The temporary UTF-8 bytes last
    // until the end of this full expression, which is as long as SQLite needs them.
    const int code = sqlite().prepareV2(m_handle, text.toUtf8().constData(), -1, &statement, nullptr);
    if (code != SQLITE_OK) {
        // After a failure the statement is null and this does nothing, so the message stepFailure
        // reads is still the one from preparing.
        sqlite().finalize(statement);
        return std::unexpected(stepFailure(code));
    }
    return Statement(statement);
}

// Turns a result code into the error shown, for preparing as well as stepping. Extended codes
// carry the primary one in their low eight bits: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
// SQLITE_BUSY.
DataInspectorError SQLiteInspector::Connection::stepFailure(int code) const
{
    // Reading the schema can meet the writer's lock too, already while preparing.
    const int primary = code & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return DataInspectorError::SQLiteBusy{};
    // An interrupt before the deadline came from a stop request or from quitting, so it falls
    // through to SQLite's own message instead of blaming the time limit.
    if (primary == SQLITE_INTERRUPT && isPastDeadline())
        return DataInspectorError::SQLiteQueryFailed{
            QStringLiteral("It was stopped after running for %1 seconds.").arg(seconds(m_timeLimit))};
    return DataInspectorError::SQLiteQueryFailed{lastMessage()};
}

std::optional<QString> SQLiteInspector::Connection::scalarText(const QString& statementText)
{
    auto statement = prepare(statementText);
    if (!statement || sqlite().step(statement->get()) != SQLITE_ROW)
        return std::nullopt;
    const unsigned char* text = sqlite().columnText(statement->get(), 0);
    if (!text)
        return std::nullopt;
    // Copied before the statement is finalized on return, which ends the life of SQLite's buffer.
    return libraryText(text);
}

std::expected<QList<std::pair<QString, bool>>, DataInspectorError> SQLiteInspector::Connection::listObjects()
{
    auto statement = prepare(QStringLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table','view') "
                                            "AND name NOT LIKE 'sqlite_%' ORDER BY name;"));
    if (!statement)
        return std::unexpected(statement.error());
    QList<std::pair<QString, bool>> objects;
    int code = SQLITE_ROW;
    while ((code = sqlite().step(statement->get())) == SQLITE_ROW) {
        const unsigned char* type = sqlite().columnText(statement->get(), 1);
        objects.append({libraryText(sqlite().columnText(statement->get(), 0)), type && libraryText(type) == u"view"});
    }
    // The loop ends on any code but a row. Only SQLITE_DONE means the list is complete; after
    // another code the part already read is dropped rather than passed off as everything.
    if (code != SQLITE_DONE)
        return std::unexpected(stepFailure(code));
    return objects;
}

std::expected<QList<SQLiteInspector::ColumnInfo>, DataInspectorError>
SQLiteInspector::Connection::columns(const QString& table)
{
    auto statement = prepare(QStringLiteral("PRAGMA table_info(") + quotedIdentifier(table) + QStringLiteral(");"));
    if (!statement)
        return std::unexpected(statement.error());
    QList<ColumnInfo> columns;
    while (sqlite().step(statement->get()) == SQLITE_ROW) {
        // The key column holds 0 outside the key and otherwise the position counted from 1, so the
        // second column of a two-column key has 2 and is marked as well.
        columns.append({
            .name = libraryText(sqlite().columnText(statement->get(), 1)),
            .declaredType = libraryText(sqlite().columnText(statement->get(), 2)),
            .isPrimaryKey = sqlite().columnInt64(statement->get(), 5) != 0,
        });
    }
    return columns;
}

std::expected<std::int64_t, DataInspectorError> SQLiteInspector::Connection::rowCount(const QString& table)
{
    auto statement = prepare(QStringLiteral("SELECT COUNT(*) FROM ") + quotedIdentifier(table) + u';');
    if (!statement)
        return std::unexpected(statement.error());
    // An aggregate without GROUP BY gives one row even for an empty table, so getting none means
    // that the step failed or was interrupted.
    if (sqlite().step(statement->get()) != SQLITE_ROW)
        return 0;
    return sqlite().columnInt64(statement->get(), 0);
}

std::expected<SQLiteInspector::Page, DataInspectorError>
SQLiteInspector::Connection::rows(const QString& table, std::int64_t offset, int limit)
{
    auto statement =
        prepare(QStringLiteral("SELECT * FROM ") + quotedIdentifier(table) + QStringLiteral(" LIMIT ? OFFSET ?;"));
    if (!statement)
        return std::unexpected(statement.error());
    sqlite3_stmt* s = statement->get();
    // Parameters are numbered from 1. The clamp turns a limit of 0 or -5 into 1 and one of 1000
    // into 200; without it a negative LIMIT would mean no limit to SQLite.
    sqlite().bindInt(s, 1, std::clamp(limit, 1, maximumPageSize));
    // Bound whole, so an offset beyond 32 bits is never cut into another page.
    sqlite().bindInt64(s, 2, offset);

    Page page;
    int code = SQLITE_ROW;
    // To reach the offset SQLite steps over the rows before it, so a page far into a large table
    // takes longer and uses more of the time limit.
    while ((code = sqlite().step(s)) == SQLITE_ROW) {
        const int count = sqlite().columnCount(s);
        Row row;
        row.reserve(count);
        for (int column = 0; column < count; ++column) {
            // The type is asked before any value is read, because reading a value may convert it,
            // after which the reported type is undefined. It is asked for each cell: SQLite lets
            // the rows of one column hold different types.
            switch (sqlite().columnType(s, column)) {
            case SQLITE_INTEGER:
                row.append(CellValue{std::int64_t(sqlite().columnInt64(s, column))});
                break;
            case SQLITE_FLOAT:
                row.append(CellValue{sqlite().columnDouble(s, column)});
                break;
            case SQLITE_TEXT:
                row.append(textCell(s, column));
                break;
            case SQLITE_BLOB: {
                // Like text, the bytes come before their size. A blob of length zero gives a null
                // pointer, and its preview then stays empty with a size of 0.
                const void* bytes = sqlite().columnBlob(s, column);
                const int size = sqlite().columnBytes(s, column);
                CellValue::Blob blob{.preview = {}, .fullSize = size};
                // Copies out of SQLite's buffer, which the next step invalidates. A blob of 10000
                // bytes leaves a 4096-byte preview and a fullSize of 10000.
                if (bytes && size >= 1)
                    blob.preview =
                        QByteArray(static_cast<const char*>(bytes), std::min<qsizetype>(size, blobPreviewLimit));
                row.append(CellValue{std::move(blob)});
                break;
            }
            default:
                row.append(CellValue{CellValue::Null{}});
                break;
            }
        }
        page.append(std::move(row));
    }
    // A page cut short by a lock or the deadline is an error, never a shorter page that could be
    // taken for the end of the table.
    if (code != SQLITE_DONE)
        return std::unexpected(stepFailure(code));
    return page;
}

// MARK: operations

namespace {

DataInspectorError openFailure(int errorNumber)
{
    return DataInspectorError::SQLiteOpenFailed{truncatedErrorMessage(InspectedFile::errorText(errorNumber))};
}

DataInspectorError openFailure(const DescriptorError& error)
{
    // An error without a number would otherwise be described as error 0, which means success;
    // EINVAL stands in for it.
    return openFailure(error.errorNumber != 0 ? error.errorNumber : EINVAL);
}

// Bytes 18 and 19 of the header, the write and read versions, are 2 in write-ahead-log mode.
bool usesWriteAheadLog(const InspectedFile& file)
{
    // Opened relative to the folder's descriptor and without following a link. O_NONBLOCK keeps a
    // named pipe under this name from blocking the open, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd =
        ::openat(file.folder(), file.name().constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Failing to open counts as no write-ahead log, which leads open on to SQLite, whose own
    // attempt then reports the error.
    if (fd < 0)
        return false;
    char header[20] = {};
    const ssize_t count = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    // A file shorter than 20 bytes, an empty one included, has no complete header here and counts
    // as not using the log.
    return count == ssize_t(sizeof header) && (header[18] == 2 || header[19] == 2);
}

// Anything at all under the name, a link included; an entry that cannot be looked at counts.
bool hasEntry(const InspectedFile& file, const QByteArray& name)
{
    struct stat status { };
    // Only ENOENT proves absence. For a log that cannot be examined, copyForReading therefore
    // tries to copy it and fails, rather than quietly leaving out what it holds.
    return ::fstatat(file.folder(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Copies one regular file of the container's folder, not following a link, into `to`.
std::expected<void, DataInspectorError> copyEntry(const FileDescriptor& from, const QByteArray& name,
                                                  const FileDescriptor& to, const QByteArray& copyName)
{
    auto source = FileDescriptors::openFileAt(from, name);
    if (!source)
        return std::unexpected(openFailure(source.error()));
    // Measured on the open descriptor, not by name, so the size belongs to the very file being
    // copied even if the name is given to another one meanwhile.
    const auto identity = FileDescriptors::identityOf(*source);
    if (identity && identity->size > maximumInspectedFileSize)
        return std::unexpected(openFailure(EFBIG));
    auto copy = FileDescriptors::createFile(to, copyName);
    if (!copy)
        return std::unexpected(openFailure(copy.error()));
    if (auto copied = FileDescriptors::copyContents(*source, *copy); !copied)
        return std::unexpected(openFailure(copied.error()));
    return {};
}

// The database and its log, when there is one, in a new private folder.
std::expected<QString, DataInspectorError> copyForReading(const InspectedFile& file, const QString& copyName)
{
    const auto folder = WorkFolders::makeTemporary(QStringLiteral("Quorvel-Inspect-"));
    if (!folder)
        return std::unexpected(DataInspectorError::SQLiteOpenFailed{truncatedErrorMessage(folder.error())});
    // Removes the half-filled folder on each early return below; dismissed once both files are in
    // place and the caller takes the folder over.
    auto removing = qScopeGuard([path = *folder] { WorkFolders::remove(path); });
    const auto to = FileDescriptors::openFolder(*folder);
    if (!to)
        return std::unexpected(openFailure(to.error()));
    // A duplicate gives `from` a descriptor separate from the one the file holds. A failed fcntl
    // returns -1, with the reason in errno.
    const FileDescriptor from(::fcntl(file.folder(), F_DUPFD_CLOEXEC, 0));
    if (!from)
        return std::unexpected(openFailure(errno));
    const QByteArray name = QFile::encodeName(copyName);
    if (auto copied = copyEntry(from, file.name(), *to, name); !copied)
        return std::unexpected(copied.error());
    // Committed changes may still be only in the log, so the copy needs it. SQLite finds a log by
    // the database's name, which makes it "database.sqlite-wal" here. The "-shm" index is not
    // copied: SQLite rebuilds it from the log.
    if (hasEntry(file, file.name() + "-wal")) {
        if (auto copied = copyEntry(from, file.name() + "-wal", *to, name + "-wal"); !copied)
            return std::unexpected(copied.error());
    }
    removing.dismiss();
    return *folder;
}

} // namespace

std::expected<std::unique_ptr<SQLiteInspector::Connection>, DataInspectorError>
SQLiteInspector::open(const InspectedFile& file, std::chrono::milliseconds statementTimeLimit, std::stop_token stop)
{
    auto path = file.currentPath();
    if (!path)
        return std::unexpected(openFailure(path.error()));
    // Without its writer's "-wal" and "-shm" beside it, a write-ahead-log database is read from a
    // copy: reading it in place would leave both files in the container.
    QString copyFolder;
    // Both companions must exist for reading in place: a database with a "-wal" but no "-shm" is
    // copied too. In any other journal mode the file is read where it is.
    if (usesWriteAheadLog(file) && !(hasEntry(file, file.name() + "-wal") && hasEntry(file, file.name() + "-shm"))) {
        static const QString copyName = QStringLiteral("database.sqlite");
        auto copied = copyForReading(file, copyName);
        if (!copied)
            return std::unexpected(copied.error());
        copyFolder = *copied;
        path = copyFolder + u'/' + copyName;
    }
    // Covers the returns between here and the Connection taking the folder over; with no copy made
    // the folder name is empty and nothing is removed.
    auto removingCopy = qScopeGuard([&copyFolder] {
        if (!copyFolder.isEmpty())
            WorkFolders::remove(copyFolder);
    });
    // A plain file name, never a URI: whatever the name holds, it names only this file. The path
    // holds no link, and SQLite refuses one that appears in it meanwhile.
    if (const auto& library = sqliteLibrary(); !library)
        return std::unexpected(DataInspectorError::SQLiteOpenFailed{truncatedErrorMessage(library.error())});
    sqlite3* handle = nullptr;
    const int code = sqlite().openV2(QFile::encodeName(*path).constData(), &handle,
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, as the holder of the message.
        // The text is copied before the close below destroys it, and closing a null handle does
        // nothing.
        const QString message = handle ? libraryText(reinterpret_cast<const unsigned char*>(sqlite().errmsg(handle)))
                                       : QStringLiteral("couldn't open");
        sqlite().close(handle);
        return std::unexpected(DataInspectorError::SQLiteOpenFailed{truncatedErrorMessage(message)});
    }
    if (!handle)
        return std::unexpected(DataInspectorError::SQLiteOpenFailed{QStringLiteral("couldn't open")});
    // The answer is 1 for read-only, 0 for writable and -1 for an unknown database name; anything
    // but 1 is refused.
    if (sqlite().dbReadonly(handle, "main") != 1) {
        sqlite().close(handle);
        return std::unexpected(DataInspectorError::SQLiteOpenFailed{QStringLiteral("connection was not read-only")});
    }
    // A statement that meets a lock retries for up to 2000 ms before it gives SQLITE_BUSY, which
    // stepFailure turns into SQLiteBusy.
    sqlite().busyTimeout(handle, busyTimeoutMilliseconds);
    removingCopy.dismiss();
    return std::make_unique<Connection>(handle, statementTimeLimit, copyFolder, std::move(stop));
}

namespace {

// Goes through the list twice and fills the counts in place, so the list keeps its order. For a
// view A and a table B, B is counted first although A comes before it.
void countEach(SQLiteInspector::Connection& db, QList<SQLiteInspector::TableInfo>& tables)
{
    // All counts share the connection's time limit. A table's is quick, a view's may never end:
    // tables first, so that the views' time cannot cost them their counts.
    for (const bool views : {false, true})
        for (SQLiteInspector::TableInfo& info : tables)
            if (info.isView == views)
                info.rowCount = db.rowCount(info.name).value_or(0);
}

} // namespace

std::expected<SQLiteInspector::Database, DataInspectorError>
SQLiteInspector::inspect(const InspectedFile& file, std::chrono::milliseconds statementTimeLimit, Counting counting)
{
    // No stop token is passed, so only the time limit or the program's quitting can interrupt this
    // connection's statements.
    auto connection = open(file, statementTimeLimit);
    if (!connection)
        return std::unexpected(connection.error());
    Connection& db = **connection;

    Database database{.tables = {},
                      .journalMode =
                          db.scalarText(QStringLiteral("PRAGMA journal_mode;")).value_or(QStringLiteral("unknown"))};
    const auto objects = db.listObjects();
    if (!objects)
        return std::unexpected(objects.error());
    // The names were read in full beforehand, so no listing statement is still open while the
    // columns are read.
    for (const auto& [name, isView] : *objects) {
        auto columns = db.columns(name);
        if (!columns)
            return std::unexpected(columns.error());
        // The count is set to absent explicitly because the field defaults to 0, which would look
        // like a counted, empty table when counting is deferred.
        database.tables.append(
            {.name = name, .isView = isView, .columns = std::move(*columns), .rowCount = std::nullopt});
    }
    if (counting == Counting::counted)
        countEach(db, database.tables);
    return database;
}

// If the database cannot be opened the list is left untouched; otherwise each entry's count is
// overwritten. A table dropped since the list was made can no longer be prepared and gets 0.
std::expected<void, DataInspectorError> SQLiteInspector::countRows(const InspectedFile& file,
                                                                   QList<TableInfo>& tables,
                                                                   std::chrono::milliseconds statementTimeLimit,
                                                                   std::stop_token stop)
{
    auto connection = open(file, statementTimeLimit, std::move(stop));
    if (!connection)
        return std::unexpected(connection.error());
    countEach(**connection, tables);
    return {};
}

std::expected<SQLiteInspector::Page, DataInspectorError>
SQLiteInspector::rows(const InspectedFile& file, const QString& table, std::int64_t offset, int limit,
                      std::chrono::milliseconds statementTimeLimit)
{
    // Each page has a connection of its own and sees the database as it is at that moment, so rows
    // the app adds or deletes between two calls can shift what an offset points at.
    auto connection = open(file, statementTimeLimit);
    if (!connection)
        return std::unexpected(connection.error());
    return (*connection)->rows(table, offset, limit);
}

QList<SQLiteInspector::TableInfo> SQLiteInspector::filterTables(const QList<TableInfo>& tables, const QString& query)
{
    if (query.isEmpty())
        return tables;
    const QString needle = query.toLower();
    QList<TableInfo> kept;
    for (const TableInfo& table : tables) {
        // Columns are looked at only when the table's own name does not match. The query "ID"
        // keeps a table "Orders" that has a column "userId", with all its columns and not just the
        // matching one.
        const bool matches = table.name.toLower().contains(needle)
            || std::any_of(table.columns.begin(), table.columns.end(),
                           [&](const ColumnInfo& column) { return column.name.toLower().contains(needle); });
        if (matches)
            kept.append(table);
    }
    return kept;
}

QString SQLiteInspector::quotedIdentifier(const QString& name)
{
    QString quoted = name;
    // Doubling keeps an inner quote from ending the identifier: a"b becomes "a""b", which SQLite
    // reads back as the original name. Pass raw names only, since quoting twice would name
    // something else.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace quorvel
