#pragma once

#include "tools/screenshot-sessions/SimulatorDisplaySource.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace quorvel {

// The display source over `simctl io <udid> screenshot`: observations as small JPEGs masked
// black outside the screen shape, captures as plain PNGs, and the screen shape itself as a PNG's
// alpha channel, fetched once per capture size. Its files live in a private observation folder
// of this run, made on first use.
class SimctlDisplaySource : public SimulatorDisplaySource {
public:
    // Every simulator command of the source ends after this long.
    static constexpr double commandTimeout = 15.0;
    // Folders of earlier runs older than this are removed at launch.
    static constexpr double staleFolderAge = 86400.0;

    // Without a folder the source uses a new one below observationRoot(). Nothing is created here.
    explicit SimctlDisplaySource(SimctlRunner run,
                                 std::optional<QString> observationDirectory = std::nullopt,
                                 double commandLimit = commandTimeout);

    const QString& observationDirectory() const { return m_observationDirectory; }

    QCoro::Task<std::expected<VisualFrame, DisplaySourceError>> observeFrame(QString udid,
                                                                             std::stop_token stop) override;
    QCoro::Task<std::expected<void, DisplaySourceError>> captureScreenshot(QString udid, QString file,
                                                                           std::stop_token stop) override;
    QCoro::Task<std::optional<VisualFrame>> comparisonFrame(QString file, QString udid, std::stop_token stop) override;
    void removeObservationDirectory() override;

    // The cached screen shape of captures of that pixel size ("390x844").
    std::optional<DisplayMask> cachedMask(const QString& key) const;

    // <private temporary root>/SessionObservation; empty when the private root is unusable.
    static QString observationRoot();
    // The launch clean-up: removes UUID-named entries of `root` last changed more than a day
    // before `now`. Entries are judged by lstat and never followed; anything else stays.
    static void removeStaleObservationDirectories(const QDateTime& now, const QString& root = observationRoot());

private:
    struct MaskCache {
        mutable std::mutex lock;
        QMap<QString, DisplayMask> masks;
    };

    SimctlRunner m_run;
    QString m_observationDirectory;
    bool m_belowPrivateRoot = false; // the private root is checked before the folder is made
    std::shared_ptr<MaskCache> m_masks = std::make_shared<MaskCache>();
};

} // namespace quorvel
