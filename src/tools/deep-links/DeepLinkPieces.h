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

// The small spinning indicator of work under way.
QProgressBar* smallProgress(QWidget* parent);
// A borderless button that shows one symbol; its label is its help text and accessible name.
QToolButton* symbolButton(const QString& symbolName, int size, const QColor& color, const QString& label,
                          QWidget* parent);
// The row's "More" menu: the "ellipsis.circle" symbol, 20 wide, opening the menu at once.
QToolButton* moreButton(QMenu* menu, QWidget* parent);

} // namespace quorvel::DeepLinkPieces
