#pragma once

#include <QString>

#include <memory>

namespace quorvel {

class UserDefaults;
class QuickInputSecretStoring;
class MacPasteboardAccessing;

// The persistence roots handed to the environment and to crash reporting.
struct AppPersistence {
    std::shared_ptr<UserDefaults> defaults;
    // Application Support/Quorvel; nothing is created until a store writes below it.
    QString supportDirectory;
    std::shared_ptr<QuickInputSecretStoring> quickInputSecrets;
    std::shared_ptr<MacPasteboardAccessing> macPasteboard;

    // The Secret Service attribute "service" of Quick Input's secrets.
    static inline const QString quickInputSecretService = QStringLiteral("me.brandelmoxtrine.Quorvel.quick-input");

    // The program's own: ~/.config/Quorvel/Quorvel.plist, the support folder, the desktop's Secret
    // Service and its clipboard.
    static AppPersistence standard();
};

} // namespace quorvel
