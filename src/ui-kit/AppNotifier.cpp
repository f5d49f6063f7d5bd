/*
 * Builds the one shared notifier on the first call.
 */
#include "ui-kit/AppNotifier.h"

namespace quorvel {

AppNotifier& AppNotifier::shared()
{
    static AppNotifier notifier;
    return notifier;
}

} // namespace quorvel

#include "moc_AppNotifier.cpp"
