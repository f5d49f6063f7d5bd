#pragma once

// What the shell calls of the screenshot-session controller and its gallery window. The
// screenshot-sessions tool supplies them; until then the environment has none.

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

namespace quorvel {

class UserDefaults;

class ScreenshotSessionGalleryLink {
public:
    virtual ~ScreenshotSessionGalleryLink() = default;
    // Places the gallery clear of the given frames and brings it to the front.
    virtual void show(const QList<QRectF>& framesToKeepClear, bool activate) = 0;
};

class ScreenshotSessionsLink {
public:
    virtual ~ScreenshotSessionsLink() = default;

    virtual bool isRecording() const = 0;
    // Ends the running session as stopped and saves it; onSessionEnded runs only when notify.
    virtual void endStoppedSession(bool notify) = 0;
    virtual void setOnSessionEnded(std::function<void()> onSessionEnded) = 0;
    // Deletes the display source's observation folder; errors ignored.
    virtual void removeObservationDirectory() = 0;
    // Deletes observation folders left by earlier runs, older than a day before now.
    virtual void removeStaleObservationDirectories(const QDateTime& now) = 0;
    virtual std::unique_ptr<ScreenshotSessionGalleryLink> makeGallery(UserDefaults& defaults,
                                                                      const QString& autosaveName) = 0;
};

} // namespace quorvel
