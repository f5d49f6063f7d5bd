#pragma once

#include "tools/capture/CaptureKind.h"

#include <QString>
#include <QUrl>

#include <expected>

namespace quorvel {

class UserDefaults;

// Where saved captures of one kind go: the folder the user chose (its path stored in the user
// defaults), else "Quorvel" in the user's Pictures or Movies folder.
template <typename Kind>
class CaptureDestinationStore {
public:
    using Error = typename Kind::Error;

    explicit CaptureDestinationStore(UserDefaults* defaults) : m_defaults(defaults) { }

    UserDefaults* defaults() const { return m_defaults; }

    // The folder; whether it exists is not looked at.
    QUrl destinationURL() const;
    // The folder after making sure it exists as a folder; destinationUnavailable otherwise.
    std::expected<QUrl, Error> ensureDestination() const;
    // What the folder chooser stores; a failed write is logged.
    void setDestinationPath(const QString& path) const;

private:
    UserDefaults* m_defaults;
};

using ScreenshotDestinationStore = CaptureDestinationStore<ScreenshotCaptureKind>;
using RecordingDestinationStore = CaptureDestinationStore<RecordingCaptureKind>;

extern template class CaptureDestinationStore<ScreenshotCaptureKind>;
extern template class CaptureDestinationStore<RecordingCaptureKind>;

} // namespace quorvel
