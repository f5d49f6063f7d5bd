#pragma once

#include "tools/data-inspector/DataInspectorError.h"
#include "tools/data-inspector/InspectedFile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

struct sqlite3;

namespace quorvel {

// Reads an app's SQLite database without ever being able to change it: describes its tables and
// views and reads one page of rows at a time. Every operation opens its own strictly read-only
// connection and closes it before it returns; the app may be writing meanwhile, so locks are
// waited on for a bounded time and every operation stops at a time limit, which makes a view
// that never ends an error instead of a hang. Blocking: callers run it off the main thread.
class SQLiteInspector {
public:
    SQLiteInspector() = delete;

    struct ColumnInfo {
        QString name;
        QString declaredType; // as written in the schema; empty when none
        bool isPrimaryKey = false;
        bool operator==(const ColumnInfo&) const = default;
    };

    struct TableInfo {
        QString name;
        bool isView = false;
        QList<ColumnInfo> columns; // in the order of the definition
        // Absent until counted: counting reads every page of a table.
        std::optional<std::int64_t> rowCount = 0;
        bool operator==(const TableInfo&) const = default;
    };

    struct Database {
        QList<TableInfo> tables; // tables and views, by name
        QString journalMode; // "unknown" when it cannot be read
        bool operator==(const Database&) const = default;
    };

    // The value of one cell. A blob keeps at most the first 4096 bytes as its preview; a text
    // longer than 4096 bytes keeps only its size.
    struct CellValue {
        struct Blob {
            QByteArray preview;
            std::int64_t fullSize = 0;
            bool operator==(const Blob&) const = default;
        };
        struct Null {
            bool operator==(const Null&) const = default;
        };
        // A text too long to keep for the grid: its size in UTF-8 bytes.
        struct LongText {
            std::int64_t fullSize = 0;
            bool operator==(const LongText&) const = default;
        };
        using Storage = std::variant<std::int64_t, double, QString, Blob, Null, LongText>;
        Storage value;
        bool operator==(const CellValue&) const = default;
    };
    using Row = QList<CellValue>;
    using Page = QList<Row>;

    static constexpr int maximumPageSize = 200;
    static constexpr qsizetype blobPreviewLimit = 4096;
    static constexpr qsizetype textLimit = 4096;
    static constexpr int busyTimeoutMilliseconds = 2000;
    // Far longer than any operation on a database small enough to inspect needs.
    static constexpr std::chrono::milliseconds defaultStatementTimeLimit{10000};

    // An open read-only connection for one operation; closed when it goes away. Its statements
    // together get the time limit from its opening: past it, or once `stop` is requested, each one
    // stops within a row or so.
    class Connection {
    public:
        // `copyFolder`, when given, holds a copy of the database made for this connection; it is
        // removed with the connection.
        Connection(sqlite3* handle, std::chrono::milliseconds statementTimeLimit, QString copyFolder = {},
                   std::stop_token stop = {});
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        ~Connection();

        sqlite3* handle() const { return m_handle; }

        // Column 0 of the first row, or nothing, whatever went wrong.
        std::optional<QString> scalarText(const QString& statement);
        // The tables and views, by name, each with whether it is a view.
        std::expected<QList<std::pair<QString, bool>>, DataInspectorError> listObjects();
        // The columns read before the first step that gives no row; only a statement that
        // cannot be prepared fails.
        std::expected<QList<ColumnInfo>, DataInspectorError> columns(const QString& table);
        // COUNT(*); 0 when no row comes. Only a statement that cannot be prepared fails.
        std::expected<std::int64_t, DataInspectorError> rowCount(const QString& table);
        // The page statement's rows.
        std::expected<Page, DataInspectorError> rows(const QString& table, std::int64_t offset, int limit);

        // Called by SQLite while a statement runs; true stops it.
        bool isPastDeadline() const;
        bool isStopRequested() const { return m_stop.stop_requested(); }

    private:
        class Statement;
        std::expected<Statement, DataInspectorError> prepare(const QString& text);
        DataInspectorError stepFailure(int code) const;
        QString lastMessage() const;

        sqlite3* m_handle;
        QString m_copyFolder;
        std::chrono::milliseconds m_timeLimit;
        std::chrono::steady_clock::time_point m_deadline;
        std::stop_token m_stop;
    };

    // Opens the file strictly read only. Its path is handed to SQLite as a plain file name, never
    // as a URI, so "?", "#" or "%" in a name cannot make it open anything else, and links are
    // refused. sqliteOpenFailed when the library refuses or the connection would not be read-only.
    // A reader of a write-ahead-log database makes the "-wal" and "-shm" files beside it when they
    // are missing, and cannot remove them: such a database is read in place only while both are
    // there (its writer has it open), else from a private copy of it and of its log, so that the
    // container stays as it was.
    static std::expected<std::unique_ptr<Connection>, DataInspectorError>
    open(const InspectedFile& file, std::chrono::milliseconds statementTimeLimit = defaultStatementTimeLimit,
         std::stop_token stop = {});

    // Whether inspect counts the rows.
    enum class Counting { counted, deferred };

    // The journal mode and every table and view (names beginning with "sqlite" and one more
    // character left out) with its columns and, unless deferred, its row count (see countRows);
    // a column listing that fails fails the whole description. Deferred, the counts are absent and
    // nothing but the schema is read.
    static std::expected<Database, DataInspectorError>
    inspect(const InspectedFile& file, std::chrono::milliseconds statementTimeLimit = defaultStatementTimeLimit,
            Counting counting = Counting::counted);

    // The row count of each of the tables, in one connection. A count that fails, runs out of
    // time or is stopped is 0. Tables are counted before views, so that slow views use up the
    // time limit only for one another.
    static std::expected<void, DataInspectorError>
    countRows(const InspectedFile& file, QList<TableInfo>& tables,
              std::chrono::milliseconds statementTimeLimit = defaultStatementTimeLimit, std::stop_token stop = {});

    // At most `limit` rows (clamped to 1…200) of a table or view from `offset` on, in the order
    // the database gives them.
    static std::expected<Page, DataInspectorError>
    rows(const InspectedFile& file, const QString& table, std::int64_t offset, int limit,
         std::chrono::milliseconds statementTimeLimit = defaultStatementTimeLimit);

    // The tables whose name, or one of whose column names, contains the query, compared in lower
    // case, in the order given; all of them for an empty query.
    static QList<TableInfo> filterTables(const QList<TableInfo>& tables, const QString& query);

    // A name as a quoted SQL identifier: in double quotes, inner double quotes doubled.
    static QString quotedIdentifier(const QString& name);
};

} // namespace quorvel
