#include "ui-kit/QuorvelActionButton.h"

#include "ui-kit/ButtonFace.h"
#include "ui-kit/PanelStyle.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QEvent>

namespace quorvel {

QuorvelActionButton::QuorvelActionButton(const QString& title, std::optional<QString> systemImage,
                                         QuorvelActionRole role, std::function<void()> action, QWidget* parent)
    : QPushButton(title, parent), m_systemImage(std::move(systemImage)), m_role(role), m_action(std::move(action))
{
    setAccessibleName(title);
    setFont(Theme::font(TextStyle::body));
    if (m_role == QuorvelActionRole::destructive)
        PanelStyle::markDestructive(this);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    applyLook();
}

QColor QuorvelActionButton::labelColor() const
{
    return palette().color(QPalette::Active, QPalette::ButtonText);
}

void QuorvelActionButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        applyLook();
}

void QuorvelActionButton::paintEvent(QPaintEvent* event)
{
    // The style would lighten an accent face until white no longer reads on it: a primary one
    // draws its own face. A destructive one is the style's, as every destructive button is.
    if (m_role == QuorvelActionRole::primary && isEnabled())
        paintButtonFace(*this, palette().color(QPalette::Active, QPalette::Highlight),
                        palette().color(QPalette::Active, QPalette::HighlightedText));
    else
        QPushButton::paintEvent(event);
}

void QuorvelActionButton::applyLook()
{
    // Setting the palette raises a PaletteChange of its own.
    if (m_applyingLook)
        return;
    m_applyingLook = true;
    QPalette look = parentWidget() ? parentWidget()->palette() : QPalette();
    QColor label = look.color(QPalette::Active, QPalette::ButtonText);
    switch (m_role) {
    case QuorvelActionRole::primary:
        if (isEnabled()) {
            look.setColor(QPalette::Button, look.color(QPalette::Active, QPalette::Highlight));
            label = look.color(QPalette::Active, QPalette::HighlightedText);
        }
        break;
    case QuorvelActionRole::secondary:
        break;
    case QuorvelActionRole::destructive:
        // The red the style draws every destructive title in.
        label = Theme::withOpacity(PanelStyle::destructiveInk(look), isEnabled() ? 1.0 : 0.4);
        break;
    }
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        if (m_role == QuorvelActionRole::primary && !isEnabled())
            break; // a disabled primary keeps the style's own disabled look
        if (m_role == QuorvelActionRole::secondary && group == QPalette::Disabled)
            break; // and so does a disabled secondary one
        look.setColor(group, QPalette::ButtonText, label);
    }
    setPalette(look);
    if (m_systemImage)
        setIcon(SymbolTable::icon(*m_systemImage, 14, label));
    m_applyingLook = false;
}

} // namespace quorvel

#include "moc_QuorvelActionButton.cpp"
