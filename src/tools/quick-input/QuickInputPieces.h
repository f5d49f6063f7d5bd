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

// A small bordered text button.
QPushButton* smallButton(const QString& title, QWidget* parent);
// The font of values: 12 points, monospaced.
QFont valueFont();

} // namespace quorvel::QuickInputPieces
