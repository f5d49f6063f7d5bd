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

// A plain-text label in a font and colour; `wraps` lets a long text take more lines.
QLabel* text(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wraps = false);
void setTextColor(QWidget* widget, const QColor& color);
// The thin line between the panel's sections.
QFrame* divider(QWidget* parent);
// The small spinning indicator of work under way.
QProgressBar* smallProgress(QWidget* parent);
// A borderless button that shows one symbol; its label is its help text and accessible name.
QToolButton* symbolButton(const QString& symbolName, int size, const QColor& color, const QString& label,
                          QWidget* parent);
// The row's "More" menu: the "ellipsis.circle" symbol, 20 wide, opening the menu at once.
QToolButton* moreButton(QMenu* menu, QWidget* parent);
// Takes a widget out of view now and deletes it later: the control whose action replaced it may be
// inside it.
void discard(QWidget* widget);

} // namespace quorvel::DeepLinkPieces
