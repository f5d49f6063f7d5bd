#include "tools/quick-input/QuickInputPieces.h"

#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace quorvel::QuickInputPieces {

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QLabel* text(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wraps)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wraps);
    setTextColor(label, color);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Theme::color(HierarchicalStyle::quaternary, palette));
    line->setPalette(palette);
    return line;
}

QProgressBar* smallProgress(QWidget* parent)
{
    return new ProgressIndicator(parent);
}

QToolButton* symbolButton(const QString& symbolName, int size, const QColor& color, const QString& label,
                          QWidget* parent, const QString& help)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true); // plain
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(size, size));
    button->setIcon(SymbolTable::icon(symbolName, size, color));
    button->setProperty("symbolName", symbolName);
    button->setToolTip(help.isEmpty() ? label : help);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(Theme::font(TextStyle::caption));
    button->setAccessibleName(title);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

QFont valueFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    return font;
}

void discard(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

} // namespace quorvel::QuickInputPieces
