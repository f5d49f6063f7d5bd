#pragma once

#include <QObject>

namespace quorvel {

// The program's own notifications, as signals on one application-wide object.
class AppNotifier : public QObject {
    Q_OBJECT
public:
    static AppNotifier& shared();

    // "QuorvelReceivedExternalDrop": a dropped file URL was received by a drop target.
    void postReceivedExternalDrop() { emit receivedExternalDrop(); }

signals:
    void receivedExternalDrop();

private:
    AppNotifier() = default;
};

} // namespace quorvel
