/*
 * Builds the symbol button that opens a row's menu, on top of the shared panel button factory.
 */
#include "tools/deep-links/DeepLinkPieces.h"

#include "ui-kit/PanelPieces.h"
#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>

namespace quorvel::DeepLinkPieces {

QToolButton* moreButton(QMenu* menu, const QString& rowName, QWidget* parent)
{
    QToolButton* button = PanelPieces::symbolButton(
        QStringLiteral("ellipsis.circle"), 14, Theme::color(HierarchicalStyle::secondary, parent->palette()),
        QStringLiteral("More actions for ") + rowName, parent, QStringLiteral("More"));
    // The default mode opens a menu only after the button is held down; this one opens it on
    // press.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setFixedWidth(20);
    // The arrow Qt draws for a menu button would not fit in 20 points.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    // QToolButton does not take ownership, so the caller keeps the menu alive, as
    // DeepLinkRecentRow does by being its parent.
    button->setMenu(menu);
    return button;
}

} // namespace quorvel::DeepLinkPieces
