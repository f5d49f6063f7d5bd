/*
 * Builds the tool's push buttons, which are owned by the parent widget.
 */
#include "tools/controls/ControlsPieces.h"

#include <QFrame>

namespace quorvel::ControlsPieces {

QPushButton* button(const QString& title, std::function<void()> action, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    button->setFont(Theme::font(TextStyle::body));
    button->setAutoDefault(false);
    // With the button as context, the connection and its action go when the button does. An empty
    // action makes the click do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

} // namespace quorvel::ControlsPieces
