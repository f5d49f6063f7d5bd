/*
 * Turns each failure case into the sentence shown to the user. Most texts are fixed; the others
 * are built from, or simply are, what the case carries.
 */
#include "tools/user-defaults/UserDefaultsError.h"

#include "platform/Overloaded.h"

namespace quorvel {

QString UserDefaultsError::message() const
{
    using E = UserDefaultsError;
    // There is no catch-all handler, so a case added to the variant does not compile until it is
    // given a sentence here. The two cases with a message of their own return it unchanged, which
    // means whoever creates them must supply text fit to be read by the user.
    return std::visit(
        Overloaded{
            [](const E::AppNotInstalled& e) {
                // For "com.example.app" this reads "com.example.app isn't installed on this
                // Simulator."
                return e.bundleIdentifier + QStringLiteral(" isn't installed on this Simulator.");
            },
            [](const E::InvalidValue& e) { return e.message; },
            [](const E::CommandFailed& e) { return e.message; },
            [](const E::InvalidTarget&) { return QStringLiteral("No Simulator or app was given."); },
            [](const E::SimulatorNotBooted&) { return QStringLiteral("The Simulator isn't booted."); },
            [](const E::KeyNotFound&) { return QStringLiteral("That key no longer exists."); },
            [](const E::EmptyKey&) { return QStringLiteral("Enter a key name."); },
            [](const E::KeyExists&) { return QStringLiteral("A key with that name already exists."); },
            [](const E::ValueTooLarge&) { return QStringLiteral("That value is too large to write from Quorvel."); },
            [](const E::UnsupportedValue&) { return QStringLiteral("Quorvel can't write that kind of value."); },
            [](const E::Unreadable&) { return QStringLiteral("The app's preferences couldn't be read."); },
            [](const E::StaleTarget&) {
                return QStringLiteral("The Simulator or app changed \u2014 refresh first.");
            },
            [](const E::MutationInProgress&) {
                return QStringLiteral("Another tool is changing this Simulator's apps right now.");
            },
            [](const E::NotVerified&) {
                return QStringLiteral("The change was written, but the app's preferences now hold something else.");
            },
        },
        value);
}

} // namespace quorvel
