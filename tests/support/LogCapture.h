/*
 * Collects log messages by standing in as Qt's process-wide message handler, a plain function, so
 * what it shares with the object is static. The constructor sets the category and empties the list
 * before it installs the handler; the destructor puts the previous one back.
 */
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <mutex>

namespace quorvel::test {

// The messages of one logging category, at every level, while it lives (one at a time).
class LogCapture {
public:
    explicit LogCapture(const char* category)
    {
        std::lock_guard guard(lock());
        s_category = category;
        s_messages.clear();
        // A category "net" gives the rule "net.debug=true", which replaces rules from earlier
        // calls.
        QLoggingCategory::setFilterRules(QStringLiteral("%1.debug=true").arg(QLatin1String(category)));
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages() const
    {
        std::lock_guard guard(lock());
        return s_messages;
    }
    QString all() const { return messages().join(QLatin1Char('\n')); }

private:
    static std::mutex& lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    // Runs on whichever thread logs, hence the lock; messages of other categories are dropped, not
    // passed to s_previous.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        std::lock_guard guard(lock());
        if (context.category && s_category == context.category)
            s_messages << message;
    }

    static inline QByteArray s_category;
    static inline QStringList s_messages;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace quorvel::test
