#pragma once

#include "tools/capture/ScreenshotCapture.h"
#include "tools/capture/ScreenshotError.h"

#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"

#include <QSize>
#include <QString>

#include <QCoroTask>

#include <expected>
#include <functional>
#include <optional>

namespace quorvel {

// Takes one screenshot of a booted simulator with `simctl io <udid> screenshot <file>` into a
// private temporary folder and checks that a readable image arrived. Saving and copying the file
// elsewhere is the export service's work.
class ScreenshotCaptureService {
public:
    // Without a folder the service makes up its own, new for each program run, and owns it:
    // only then is it removed at quit. The folder is emptied here either way.
    explicit ScreenshotCaptureService(SimctlRunner run, std::optional<QString> temporaryDirectory = std::nullopt);

    const QString& temporaryDirectory() const { return m_temporaryDirectory; }
    bool ownsTemporaryDirectory() const { return m_ownsTemporaryDirectory; }

    // `isBooted` false fails at once with simulatorNotBooted.
    QCoro::Task<std::expected<ScreenshotCapture, ScreenshotError>> capture(QString simulatorUDID, QString simulatorName,
                                                                           bool isBooted) const;

    // Makes sure the temporary folder exists; fails with the reason.
    std::expected<void, QString> prepareTemporaryDirectory() const;
    // Removes one file; a failure is ignored.
    void removeTemporaryFile(const QUrl& file) const;
    // Removes the whole folder when the service owns it (at quit); failures are ignored.
    void removeTemporaryDirectory() const;

    // The image's pixel size when both sides are at least 1, else nothing.
    static std::optional<QSize> imagePixelSize(const QString& path);

    // When a capture is taken; tests fix it.
    std::function<QDateTime()> now = [] {
        return QDateTime::currentDateTime();
    };

private:
    SimctlRunner m_run;
    QString m_temporaryDirectory;
    bool m_ownsTemporaryDirectory = false;
};

} // namespace quorvel
