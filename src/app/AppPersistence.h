#pragma once

#include <QString>

#include <memory>

namespace quorvel {

class UserDefaults;
// Supplied by the Quick Input tool and the platform's pasteboard; absent until they exist.
class QuickInputSecretStoring;
class MacPasteboardAccessing;

// The persistence roots handed to the environment and to crash reporting.
struct AppPersistence {
    std::shared_ptr<UserDefaults> defaults;
    // Application Support/Quorvel; nothing is created until a store writes below it.
    QString supportDirectory;
    std::shared_ptr<QuickInputSecretStoring> quickInputSecrets;
    std::shared_ptr<MacPasteboardAccessing> macPasteboard;

    // The program's own: ~/.config/Quorvel/Quorvel.plist and the support folder.
    static AppPersistence standard();
};

} // namespace quorvel
