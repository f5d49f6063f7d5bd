#pragma once

#include "ui-kit/Theme.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>

namespace quorvel {

// The small building blocks the tool panels repeat: a rounded background in the secondary colour,
// a button drawn as plain text, text labels and dividers.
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

// What a label that does not wrap does in a row narrower than its text.
enum class OneLine {
    cutAtEdge, // asks for no width: cut at the row's edge
    shrinks, // its full width where there is room, cut where not
    natural, // always its full width
};

// A plain-text label in a font and colour; `wraps` lets a long text take more lines, and breaks a
// word wider than a line.
QLabel* text(const QString& text, const QFont& font, const QColor& color, bool wraps, QWidget* parent,
             OneLine oneLine = OneLine::cutAtEdge);
// The text colour of a label or a text field.
void setTextColor(QWidget* widget, const QColor& color);
// The line between a panel's sections, in the tertiary colour.
QFrame* divider(QWidget* parent);
// The finer line between rows and sections: one point high, in the quaternary colour.
QFrame* hairline(QWidget* parent);
// The faint line between the rows of a list, named "rowDivider".
QFrame* rowDivider(QWidget* parent);
QColor secondary(const QWidget* widget);
QColor tertiary(const QWidget* widget);
QColor accent(const QWidget* widget);
// Takes a widget out of view now and deletes it later, so a button inside it may be the one whose
// click replaced it.
void discard(QWidget* widget);
// A plain button that shows one symbol, `size` pixels at the default font and larger with a larger
// one; `label` is its accessible name and, without `help`, its help text.
QToolButton* symbolButton(const QString& symbolName, int size, const QColor& color, const QString& label,
                          QWidget* parent, const QString& help = {});
// The title of a note that folds out: a checkable plain button in the secondary colour, its arrow
// pointing right while folded and down while open, with the focus ring that a style sheet would
// otherwise leave out.
QToolButton* disclosure(const QString& title, const QFont& font, QWidget* parent);
// A menu entry that names something (a profile, a scheme, a file): a long name is shortened in the
// middle, so that the menu stays as narrow as a panel, and shows whole in the entry's tool tip.
QAction* addNameEntry(QMenu* menu, const QString& name);
// Shows a menu's entry as the one chosen, or no longer so: the checkmark beside it, read as checked
// by a screen reader, and the entry the menu opens on. Choosing it again leaves it chosen. For an
// entry already in its menu.
void markChosenEntry(QAction* entry, bool chosen = true);

} // namespace PanelPieces
} // namespace quorvel
