#pragma once

#include "ui-kit/Theme.h"

#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace quorvel {

// A symbol beside a text: the outcome lines, warnings and notes of the Location views. The text
// is its accessible name.
class SymbolTextLine : public QWidget {
    Q_OBJECT
public:
    SymbolTextLine(const QString& symbol, const QString& text, const QColor& color, TextStyle style, bool selectable,
                   QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QString text() const { return m_text->text(); }
    QColor color() const { return m_color; }
    QLabel* textLabel() const { return m_text; }
    void setContent(const QString& symbol, const QString& text, const QColor& color);

private:
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QString m_symbol;
    QColor m_color;
};

// A small indeterminate progress indicator beside a caption text.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit ProgressLine(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text->text(); }
    void setText(const QString& text) { m_text->setText(text); }

private:
    QLabel* m_text = nullptr;
};

enum class ControlSize { regular, small, mini };

namespace LocationViewPieces {

// An upper-case caption-2 heading in the secondary style.
QLabel* heading(const QString& title, QWidget* parent);
// A bordered button with the control size's font.
QPushButton* button(const QString& title, ControlSize size, std::function<void()> action, QWidget* parent);
// A small button drawn as text in the accent colour: the rows' actions.
QPushButton* borderlessButton(const QString& title, std::function<void()> action, QWidget* parent);

// The line that tells that a stored list's unreadable entries were set aside; it wraps.
SymbolTextLine* setAsideNotice(const QString& text, QWidget* parent);

QColor orange(const QWidget* widget);
QColor green(const QWidget* widget);

} // namespace LocationViewPieces
} // namespace quorvel
