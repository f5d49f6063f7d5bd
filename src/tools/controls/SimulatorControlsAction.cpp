/*
 * Turns one action into the argument list for simctl. Two small builders make the shared
 * beginnings for ui and status_bar, and a visit picks the case. The list holds separate arguments,
 * so nothing here quotes or joins them.
 */
#include "tools/controls/SimulatorControlsAction.h"

#include "platform/Overloaded.h"

namespace quorvel {

QStringList SimulatorControlsAction::arguments(const QString& simulatorUDID) const
{
    using A = SimulatorControlsAction;
    const QString simctl = QStringLiteral("simctl");
    // Gives the reading form, such as simctl, ui, the UDID, "appearance". The setting cases append
    // one more argument.
    const auto ui = [&](const char* setting) {
        return QStringList{simctl, QStringLiteral("ui"), simulatorUDID, QString::fromLatin1(setting)};
    };
    // Serves only clear and list; an override builds its whole command line itself.
    const auto statusBar = [&](const char* verb) {
        return QStringList{simctl, QStringLiteral("status_bar"), simulatorUDID, QString::fromLatin1(verb)};
    };
    // Every case needs a matching lambda and all must return the same type, or this does not
    // compile. Switching contrast on gives simctl, ui, the UDID, "increase_contrast", "enabled".
    return std::visit(Overloaded{
                          [&](const A::SetAppearance& a) { return ui("appearance") << rawValue(a.appearance); },
                          [&](const A::SetIncreaseContrast& a) {
                              return ui("increase_contrast")
                                  << (a.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
                          },
                          [&](const A::SetContentSize& a) { return ui("content_size") << rawValue(a.size); },
                          [&](const A::StepContentSize& a) { return ui("content_size") << rawValue(a.step); },
                          [&](const A::ApplyStatusBarOverride& a) { return a.override.arguments(simulatorUDID); },
                          [&](const A::QueryAppearance&) { return ui("appearance"); },
                          [&](const A::QueryIncreaseContrast&) { return ui("increase_contrast"); },
                          [&](const A::QueryContentSize&) { return ui("content_size"); },
                          [&](const A::ClearStatusBarOverrides&) { return statusBar("clear"); },
                          [&](const A::QueryStatusBarOverrides&) { return statusBar("list"); },
                      },
                      value);
}

} // namespace quorvel
