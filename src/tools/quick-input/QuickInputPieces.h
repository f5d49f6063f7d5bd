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

} // namespace quorvel::QuickInputPieces
