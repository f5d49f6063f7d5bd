#include "app/AppPersistence.h"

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
    persistence.supportDirectory = dataRoot + QStringLiteral("/Quorvel");
    return persistence;
}

} // namespace quorvel
