#pragma once

#include "ui-kit/Theme.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace quorvel::ControlsPieces {

// A plain-text label in a text style and colour; selectable when the user may copy it.
QLabel* text(const QString& text, TextStyle style, const QColor& color, QWidget* parent, bool wraps = true);
void setTextColor(QLabel* label, const QColor& color);
QWidget* divider(QWidget* parent);
// A bordered push button in the body font that calls `action` when clicked.
QPushButton* button(const QString& title, std::function<void()> action, QWidget* parent);
QColor secondary(const QWidget* widget);
QColor tertiary(const QWidget* widget);

} // namespace quorvel::ControlsPieces
