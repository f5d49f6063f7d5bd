#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace quorvel {

// One copy of the program per settings file: two copies would overwrite each other's settings.
// The first copy holds a lock in the user's runtime folder and listens on a local socket beside
// it; a later copy finds the lock taken, asks the first to show itself through the socket and
// ends. A lock left by a copy that died goes with its process; a socket it left is replaced.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` tells programs apart that may run side by side (keyFor gives it for a settings file);
    // `runtimeFolder` is where the lock and the socket live, the XDG runtime folder when empty.
    explicit SingleInstance(const QString& key, QString runtimeFolder = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "quorvel-" and a digest of the settings file's path.
    static QString keyFor(const QString& settingsFilePath);

    // True when this is the first copy: it now holds the lock and answers later copies.
    bool claim();
    // From a later copy: asks the first one to show itself, waiting at most `timeoutMs` for it to
    // answer (it may be starting up still). Blocking. True when it answered.
    bool askRunningCopyToShow(int timeoutMs = 3000);

    QString socketPath() const { return m_base + QStringLiteral(".socket"); }
    QString lockPath() const { return m_base + QStringLiteral(".lock"); }
    // Whether waiting connections are being taken in now; false while out of descriptors.
    bool isListening() const;

signals:
    // Another copy was started and asked this one to show itself.
    void showRequested();

private:
    bool listen();
    void answer();
    void pauseListening(int error);

    QString m_base;
    int m_lock = -1;
    int m_listener = -1;
    QSocketNotifier* m_listening = nullptr;
    // While descriptors run short the waiting connection cannot be taken, and the notifier would
    // report it again at once; listening pauses for this long, doubling up to a limit.
    int m_retryMs = 0;
};

} // namespace quorvel
