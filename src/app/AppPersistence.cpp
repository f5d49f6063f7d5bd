/*
 * Builds the persistence roots of a normal run: shared stores for the defaults, secrets and
 * clipboard, and the path of the support folder.
 */
#include "app/AppPersistence.h"

#include "platform/KeychainQuickInputSecretStore.h"
#include "platform/MacPasteboardAccessing.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvel {

AppPersistence AppPersistence::standard()
{
    AppPersistence persistence;
    persistence.defaults = std::make_shared<UserDefaults>();
    QString dataRoot = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataRoot.isEmpty()) // no home to derive it from: the XDG default
        dataRoot = QDir::homePath() + QStringLiteral("/.local/share");
    // Only the path is put together here: a data root of /home/me/.local/share gives
    // /home/me/.local/share/Quorvel.
    persistence.supportDirectory = dataRoot + QStringLiteral("/Quorvel");
    persistence.quickInputSecrets = std::make_shared<KeychainQuickInputSecretStore>(quickInputSecretService);
    persistence.macPasteboard = std::make_shared<GeneralMacPasteboard>();
    return persistence;
}

} // namespace quorvel
