/*
 * Builds the small widgets that the Location views share: a symbol beside a text, a progress
 * indicator beside a caption, and matching headings, buttons and colours. Widgets come back as
 * plain pointers and belong to the parent given. A SymbolTextLine can change after it is built,
 * through setContent(), which its constructor also uses for the first content.
 */
#include "tools/location/LocationViewPieces.h"

#include "ui-kit/PanelPieces.h"
#include "ui-kit/ProgressIndicator.h"
#include "ui-kit/SymbolTable.h"

#include <QFrame>
#include <QHBoxLayout>

namespace quorvel {

SymbolTextLine::SymbolTextLine(const QString& symbol, const QString& text, const QColor& color, TextStyle style,
                               bool selectable, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QFont font = Theme::font(style);
    // As tall as one line of the font and aligned to the top, so the symbol stays beside the first
    // line when the text wraps.
    m_icon = SymbolTable::makeLabel(symbol, QFontMetricsF(font).height(), color, this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = PanelPieces::text(text, font, color, true, this, PanelPieces::OneLine::shrinks);
    if (selectable)
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(m_text, 1);
    // Must come last: setContent() writes to both labels, and the accessible name is set only
    // there.
    setContent(symbol, text, color);
}

void SymbolTextLine::setContent(const QString& symbol, const QString& text, const QColor& color)
{
    // The icon and the palette are touched only when the symbol or colour differs from the last
    // call; the text is set each time.
    if (symbol != m_symbol || color != m_color) {
        m_icon->setText(SymbolTable::text(symbol));
        SymbolTable::setLabelColor(m_icon, color);
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, color);
        m_text->setPalette(palette);
    }
    m_symbol = symbol;
    m_color = color;
    m_text->setText(text);
    setAccessibleName(text);
}

ProgressLine::ProgressLine(const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new ProgressIndicator(this), 0, Qt::AlignVCenter);
    m_text = PanelPieces::text(text, Theme::font(TextStyle::caption), palette().color(QPalette::WindowText), false,
                               this, PanelPieces::OneLine::shrinks);
    row->addWidget(m_text, 1);
    setAccessibleName(text);
}

namespace LocationViewPieces {

QLabel* heading(const QString& title, QWidget* parent)
{
    // The text itself is upper-cased, so reading it back from the label gives the changed form:
    // "Recent" becomes "RECENT".
    return PanelPieces::text(title.toUpper(), Theme::font(TextStyle::caption2), PanelPieces::secondary(parent), false,
                             parent, PanelPieces::OneLine::shrinks);
}

QPushButton* button(const QString& title, ControlSize size, std::function<void()> action, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setAccessibleName(title);
    // In a QDialog a push button is auto-default unless told otherwise, and Enter could then press
    // it.
    button->setAutoDefault(false);
    switch (size) {
    case ControlSize::regular:
        button->setFont(Theme::font(TextStyle::body));
        break;
    case ControlSize::small:
        button->setFont(Theme::font(TextStyle::caption));
        break;
    case ControlSize::mini:
        button->setFont(Theme::font(TextStyle::caption2));
        break;
    }
    // The panels' one button face and padding, whatever its size: the style's.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        // Calling an empty std::function throws, so a button made without an action ignores its
        // clicks.
        if (action)
            action();
    });
    return button;
}

QPushButton* borderlessButton(const QString& title, std::function<void()> action, QWidget* parent)
{
    QPushButton* plain = button(title, ControlSize::small, std::move(action), parent);
    plain->setFlat(true);
    plain->setCursor(Qt::PointingHandCursor);
    const QColor color = PanelPieces::accent(parent);
    // HexArgb writes the alpha first, which the fainter disabled colour needs: opaque red is
    // #ffff0000, and with its alpha at 0.4 #66ff0000.
    plain->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px 2px; color: %1; }"
                                        "QPushButton:disabled { color: %2; }")
                             .arg(color.name(QColor::HexArgb), Theme::withOpacity(color, 0.4).name(QColor::HexArgb)));
    return plain;
}

SymbolTextLine* setAsideNotice(const QString& text, QWidget* parent)
{
    auto* line = new SymbolTextLine(QStringLiteral("exclamationmark.triangle"), text, orange(parent),
                                    TextStyle::caption, false, parent);
    line->setObjectName(QStringLiteral("setAsideNotice"));
    return line;
}

QColor orange(const QWidget* widget)
{
    // A default palette stands in when there is no widget, so a null pointer is allowed here and
    // in green().
    return Theme::color(NamedColor::orange, widget ? widget->palette() : QPalette());
}

QColor green(const QWidget* widget)
{
    return Theme::color(NamedColor::green, widget ? widget->palette() : QPalette());
}

} // namespace LocationViewPieces
} // namespace quorvel

#include "moc_LocationViewPieces.cpp"
