#pragma once

#include "telemetry/EphemeralNetworkSession.h"
#include "telemetry/SoftwareUpdateConfiguration.h"
#include "telemetry/UpdateFeed.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <variant>

namespace quorvel {

// Why a check or a download came to nothing; message() is what the update window says.
struct SoftwareUpdateError {
    enum class Code {
        feedUnreachable, // detail: the network's description
        feedStatus, // status
        malformedFeed, // detail: the reader's reason
        downloadFailed, // detail
        downloadStatus, // status
        wrongLength, // expected, actual (actual above expected: it was cut off there)
        badSignature,
        saveFailed, // detail
    };
    Code code = Code::feedUnreachable;
    QString detail{};
    int status = 0;
    qint64 expected = 0;
    qint64 actual = 0;

    bool operator==(const SoftwareUpdateError&) const = default;
    QString message() const;
};

// Reads the update feed and downloads a release: fetched over HTTPS into the private temporary
// folder, its length and Ed25519 signature checked, then moved, never replacing anything, into
// the Downloads folder and revealed there. Nothing is ever opened, run or installed; a download
// that fails a check is deleted. Main thread only.
class SoftwareUpdateModel : public QObject {
    Q_OBJECT
public:
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Checking {
        bool operator==(const Checking&) const = default;
    };
    struct UpToDate {
        bool operator==(const UpToDate&) const = default;
    };
    struct Available {
        UpdateFeedItem item;
        bool operator==(const Available&) const = default;
    };
    struct Downloading {
        UpdateFeedItem item;
        qint64 received = 0;
        bool operator==(const Downloading&) const = default;
    };
    struct Saved {
        UpdateFeedItem item;
        QString path;
        bool operator==(const Saved&) const = default;
    };
    struct Failed {
        SoftwareUpdateError error;
        bool operator==(const Failed&) const = default;
    };
    using State = std::variant<Idle, Checking, UpToDate, Available, Downloading, Saved, Failed>;

    struct Options {
        SoftwareUpdateConfiguration configuration{};
        QString currentVersion{};
        QString currentBuild{};
        // Tests trust their own server's certificate through this; see EphemeralNetworkSession.
        QString trustedCertificatesFile{};
        // Where a verified download goes; the XDG Download folder in the program.
        std::function<QString()> downloadsFolder{};
        // Shows a saved download in the file manager.
        std::function<void(const QString& path)> reveal{};
        // A download that keeps trickling in is given up after this long in all.
        std::chrono::milliseconds downloadTimeLimit = std::chrono::hours(1);
    };

    explicit SoftwareUpdateModel(Options options, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    const QString& currentVersion() const { return m_options.currentVersion; }
    const QString& currentBuild() const { return m_options.currentBuild; }
    // A check or a download is running.
    bool isBusy() const;

    // Reads the feed: UpToDate, Available (a build newer than ours) or Failed. Nothing while busy.
    QCoro::Task<void> check();
    // Downloads the release that Available names. Nothing in any other state.
    QCoro::Task<void> download();

signals:
    void stateChanged();

private:
    void setState(State state);

    Options m_options;
    EphemeralNetworkSession m_feedSession;
    EphemeralNetworkSession m_downloadSession;
    State m_state;
};

} // namespace quorvel
