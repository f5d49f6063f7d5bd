#pragma once

#include <QObject>
#include <QString>

namespace quorvel {

// Selects the item in the desktop's file manager (org.freedesktop.FileManager1.ShowItems over the
// session bus); where no file manager answers, opens the folder that holds it instead. Returns at
// once: the answer comes later on the main thread. When neither happens, RevealProblems says so.
void revealInFileManager(const QString& path);

// Opens the folder itself in the desktop's file manager; when nothing opens it, RevealProblems says
// so before this returns.
void openFolderInFileManager(const QString& folder);

// Where a reveal that showed nothing is told, so that the panel that asked can say it: the file
// manager and the folder's handler answer long after the panel's action has returned.
class RevealProblems : public QObject {
    Q_OBJECT
public:
    static RevealProblems& shared();

    // The sentence a panel shows when nothing could show `path`.
    static QString message(const QString& path);

signals:
    void failed(const QString& path, const QString& message);

private:
    RevealProblems() = default;
};

} // namespace quorvel
