#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <random>

class QWidget;

namespace quorvel::test {

// Random input for a window and everything it opens: clicks on visible enabled widgets, key
// presses, typed text, context menus, wheel turns, pauses, and closing the other windows. Dialogs
// are answered like any window, by clicks and keys; a file dialog is answered at once, with a file
// of the fixture folder or a name in the output folder, or cancelled, so no random walk reaches
// the real file system.
//
// Each action is written to the log, a line each and flushed, before it runs, so a crash or hang
// leaves its cause as the last line. Each step schedules the next before it acts: a dialog's or
// menu's own event loop keeps the input coming.
class Monkey : public QObject {
public:
    struct Options {
        quint64 seed = 1;
        int actions = 300;
        QString logPath;
        // Files offered to open dialogs; save dialogs write into the output folder.
        QString fixtureFolder;
        QString outputFolder;
        // Never closed.
        QPointer<QWidget> host;
    };

    Monkey(Options options, std::function<void()> finished);

    void start();
    int performed() const { return m_performed; }

private:
    enum class Action { click, clickButton, doubleClick, contextMenu, key, type, wheel, pause, closeWindow };

    void step();
    bool windDown();
    void answerFileDialog(QWidget* modal);
    QList<QWidget*> candidates() const;
    QWidget* pick(const QList<QWidget*>& widgets, bool buttonsOnly);
    void perform(Action action, QWidget* target);
    void log(const QString& line);
    int roll(int bound) { return int(m_random() % std::uint64_t(bound)); }

    Options m_options;
    std::function<void()> m_finished;
    std::mt19937_64 m_random;
    QFile m_log;
    int m_performed = 0;
    int m_windDownSteps = 0;
    bool m_done = false;
};

// Takes the links that would open in another program, so none does during a run.
class UrlSink : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl&) { }
};

} // namespace quorvel::test
