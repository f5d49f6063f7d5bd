/*
 * Maps the current status case to its spoken sentence through std::visit, with one overload per
 * case, so a case added without a text here fails to compile.
 */
#include "tools/screenshot-sessions/AutoCaptureStatus.h"

#include <cmath>

namespace quorvel {

QString AutoCaptureStatus::spokenText() const
{
    struct Text {
        QString operator()(const Settling& settling) const
        {
            // Rounds down to whole tens, so small progress steps leave the sentence unchanged:
            // 0.37 gives floor(3.7) * 10 = 30, and 1.0 gives 100.
            const auto tens = static_cast<long long>(std::floor(settling.progress * 10)) * 10;
            return QStringLiteral("Waiting for screen to settle, %1 percent").arg(tens);
        }
        QString operator()(const Watching&) const { return QStringLiteral("Watching for changes"); }
        QString operator()(const Changing&) const { return QStringLiteral("Screen changing"); }
        QString operator()(const Capturing&) const { return QStringLiteral("Capturing"); }
        QString operator()(const Captured&) const { return QStringLiteral("Captured"); }
        QString operator()(const AlreadyCaptured&) const { return QStringLiteral("Already captured, not saved again"); }
    };
    return std::visit(Text{}, value);
}

} // namespace quorvel
