#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QWidget;

namespace quorvel::DeepLinkPieces {

// The row's "More" menu: the "ellipsis.circle" symbol, 20 wide, opening the menu at once; its help
// text "More", its name saying which row it belongs to.
QToolButton* moreButton(QMenu* menu, const QString& rowName, QWidget* parent);

} // namespace quorvel::DeepLinkPieces
