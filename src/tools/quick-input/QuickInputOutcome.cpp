/*
 * Words the result of a Quick Input action, testing the possible cases in turn and leaving a
 * failure's text to the error it carries.
 */
#include "tools/quick-input/QuickInputOutcome.h"
#include "platform/ShownName.h"

namespace quorvel {

// A default outcome is a Copied with empty label and names, so it is not a failure and error()
// gives null.
QuickInputOutcome::QuickInputOutcome() : CaseValue(Copied{}) { }

QString QuickInputOutcome::message() const
{
    if (const auto* copied = as<Copied>()) {
        const QString start = copied->label + QStringLiteral(" copied to ") + shownName(copied->simulatorName)
            + QStringLiteral("'s clipboard \u2014 ");
        return start
            + (copied->isSecret
                   ? QStringLiteral("the Simulator clipboard now contains a secret. Paste it, then Clear.")
                   : QStringLiteral("paste into the focused field"));
    }
    if (const auto* cleared = as<Cleared>())
        return shownName(cleared->simulatorName) + QStringLiteral("'s clipboard cleared");
    if (const auto* skipped = as<ClearSkipped>())
        return shownName(skipped->simulatorName)
            + QStringLiteral("'s clipboard changed since Quorvel copied \u2014 left untouched");
    // Failed is the only case left here, so the pointer is used unchecked; a new case needs its
    // own branch above.
    return as<Failed>()->error.message();
}

} // namespace quorvel
