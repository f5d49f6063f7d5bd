#pragma once

#include "tools/capture/CaptureKind.h"

#include "platform/PartialCopyJournal.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <expected>
#include <optional>

namespace quorvel {

// Copies a capture out of its temporary folder: into the save folder under a free name, or to a
// file the user chose. Saved files are independent copies. Every copy is written to a partial
// beside its target and then renamed into place, so a failed copy leaves no half file and never
// harms a file that was there; the partial is noted in the journal (when there is one), so that a
// crash leaves it only until the next launch.
template <typename Kind>
class CaptureExportService {
public:
    using Error = typename Kind::Error;

    std::optional<PartialCopyJournal> journal{};

    // Copies `source` into `folder` as `name`, or as "<stem> 2.<ext>", "<stem> 3.<ext>"… when that
    // is taken; never replaces a file. The new file's URL.
    std::expected<QUrl, Error> save(const QUrl& source, const QUrl& folder, const QString& name) const;
    // Copies `source` to `destination`, replacing a file there.
    std::expected<QUrl, Error> saveAs(const QUrl& source, const QUrl& destination) const;

    // A simulator name fit for a file name: "/" and ":" become "-", white space trimmed, "Simulator"
    // when nothing is left.
    static QString sanitizedName(const QString& simulatorName);
    // "yyyy-MM-dd HH.mm.ss" in local time, whatever the user's locale.
    static QString timestamp(const QDateTime& date);
    // "<cleaned name> - <timestamp>.<ext>": the saved name and the save panel's suggestion.
    static QString savedName(const QString& simulatorName, const QDateTime& date);
};

using ScreenshotExportService = CaptureExportService<ScreenshotCaptureKind>;
using RecordingExportService = CaptureExportService<RecordingCaptureKind>;

extern template class CaptureExportService<ScreenshotCaptureKind>;
extern template class CaptureExportService<RecordingCaptureKind>;

} // namespace quorvel
