#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>

namespace quorvel {

// The file operations of a reset from the installed build: copying the installed .app aside into a
// new "Quorvel-Reset-<UUID>" folder of the staging root, keeping such a copy past a crash, and
// removing it again. All are synchronous, keep no state but the root they captured, and may run on
// any thread.
struct AppDataFileOperations {
    // The copy's URL, or why there is none (nothing is left behind then, unless its removal failed).
    using StageResult = std::expected<QUrl, QString>;

    std::function<StageResult(const QUrl& installedApp)> stageBundle;
    // Removes the staging folder holding a copy; anything else (a chosen .app, a look-alike folder
    // elsewhere) is left alone. Never reports.
    std::function<void(const QUrl& staged)> discardStagedBundle;

    // Keeps a staged copy past a crash of this run, with a note of what it is for: its app is about
    // to be removed, and the copy is then the one build to install it again from. A launch after a
    // crash leaves such a copy where it is (see takeKeptBundles) until it is discarded.
    std::function<std::expected<void, QString>(const QUrl& staged, const QByteArray& note)> keepStagedBundle;
    struct KeptBundle {
        QUrl bundle;
        QByteArray note;
    };
    // The copies that runs which have ended kept, with their notes; this run holds them from now
    // on. Blocking.
    std::function<QList<KeptBundle>()> takeKeptBundles;

    // The standard operations, made once on first use: staging below the program's private temporary
    // root as it is at that moment.
    static const AppDataFileOperations& live();
    // Staging below `root`, which is created (mode 0700) when missing and checked to be our own private
    // folder before every copy.
    static AppDataFileOperations inRoot(const QString& root);

    // "Quorvel-Reset-"
    static QString folderPrefix() { return QStringLiteral("Quorvel-Reset-"); }
};

} // namespace quorvel
