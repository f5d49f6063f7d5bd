#pragma once

#include "ui-kit/Theme.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace quorvel::ControlsPieces {

// A bordered push button in the body font that calls `action` when clicked.
QPushButton* button(const QString& title, std::function<void()> action, QWidget* parent);

} // namespace quorvel::ControlsPieces
