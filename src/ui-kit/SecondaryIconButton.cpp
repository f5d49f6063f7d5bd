/*
 * Sets up a flat, icon-only tool button that scales with the text size and runs a stored callback
 * when clicked. The role decides the symbol's color: red for destructive, the secondary text color
 * otherwise.
 */
#include "ui-kit/SecondaryIconButton.h"

#include "ui-kit/SymbolTable.h"
#include "ui-kit/TextRoom.h"
#include "ui-kit/Theme.h"

namespace quorvel {

SecondaryIconButton::SecondaryIconButton(const QString& systemImage, const QString& label, QuorvelActionRole role,
                                         std::function<void()> action, QWidget* parent)
    : QToolButton(parent), m_systemImage(systemImage), m_role(role), m_action(std::move(action))
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // As large as the application's font makes the text beside it, never smaller than at the default.
    const int box = Theme::roomForText(18);
    const int symbol = Theme::roomForText(14);
    setFixedSize(box, box);
    setIconSize(QSize(symbol, symbol));
    // symbolColor() reads m_role, which the initializer list has already set by this point.
    setIcon(SymbolTable::icon(systemImage, symbol, symbolColor()));
    setToolTip(label);
    setAccessibleName(label);
    connect(this, &QToolButton::clicked, this, [this] {
        // An empty callback is allowed and makes the click do nothing; calling an empty
        // std::function would throw.
        if (m_action)
            m_action();
    });
}

QColor SecondaryIconButton::symbolColor() const
{
    return m_role == QuorvelActionRole::destructive ? Theme::color(NamedColor::red, palette())
                                                    : Theme::color(HierarchicalStyle::secondary, palette());
}

} // namespace quorvel

#include "moc_SecondaryIconButton.cpp"
