#include "tools/controls/ControlsPieces.h"

#include <QFrame>

namespace quorvel::ControlsPieces {

QLabel* text(const QString& text, TextStyle style, const QColor& color, QWidget* parent, bool wraps)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style));
    label->setWordWrap(wraps);
    setTextColor(label, color);
    return label;
}

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Theme::color(HierarchicalStyle::quaternary, parent->palette()));
    line->setPalette(palette);
    return line;
}

QPushButton* button(const QString& title, std::function<void()> action, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    button->setFont(Theme::font(TextStyle::body));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

QColor secondary(const QWidget* widget)
{
    return Theme::color(HierarchicalStyle::secondary, widget->palette());
}

QColor tertiary(const QWidget* widget)
{
    return Theme::color(HierarchicalStyle::tertiary, widget->palette());
}

} // namespace quorvel::ControlsPieces
