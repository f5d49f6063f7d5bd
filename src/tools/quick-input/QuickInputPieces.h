#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace quorvel::QuickInputPieces {

// A plain-text label in a font and colour; `wraps` lets a long text take as many lines as it needs.
QLabel* text(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wraps = false);
void setTextColor(QWidget* widget, const QColor& color);
QFrame* divider(QWidget* parent);
// The small spinning indicator of work under way.
QProgressBar* smallProgress(QWidget* parent);
// A plain button that shows one symbol; `label` is its accessible name and, without `help`, its
// help text.
QToolButton* symbolButton(const QString& symbolName, int size, const QColor& color, const QString& label,
                          QWidget* parent, const QString& help = {});
// A small bordered text button.
QPushButton* smallButton(const QString& title, QWidget* parent);
// The font of values: 12 points, monospaced.
QFont valueFont();
// Takes a widget out of view now and deletes it later: the control whose action replaced it may be
// inside it.
void discard(QWidget* widget);

} // namespace quorvel::QuickInputPieces
