#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace quorvel {

// Turns SIGTERM and SIGINT (a session ending, Ctrl+C in a terminal) into a signal on the main
// thread, so that the program quits through its normal termination sequence.
class TerminationSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignalNotifier(QObject* parent = nullptr);
    ~TerminationSignalNotifier() override;

signals:
    void terminationRequested();

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace quorvel
