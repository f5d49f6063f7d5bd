#pragma once

#include "ui-kit/Theme.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace quorvel {

// The small building blocks the Files panels repeat: a rounded background in the secondary colour,
// a button drawn as plain text, a text label and a divider.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    RoundedPanel(qreal fillOpacity, qreal cornerRadius, QWidget* parent = nullptr);
    qreal fillOpacity() const { return m_fillOpacity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_fillOpacity;
    qreal m_cornerRadius;
};

class PlainTextButton : public QPushButton {
    Q_OBJECT
public:
    PlainTextButton(const QString& title, TextStyle style, const QColor& color, std::function<void()> action,
                    QWidget* parent = nullptr);
    QColor textColor() const { return m_color; }

private:
    QColor m_color;
    std::function<void()> m_action;
};

namespace PanelPieces {

QLabel* text(const QString& text, const QFont& font, const QColor& color, bool wraps, QWidget* parent);
QWidget* divider(QWidget* parent);
QColor secondary(const QWidget* widget);
QColor accent(const QWidget* widget);
// Takes a widget out of view now and deletes it later, so a button inside it may be the one whose
// click replaced it.
void discard(QWidget* widget);

} // namespace PanelPieces
} // namespace quorvel
