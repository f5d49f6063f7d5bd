/*
 * Makes the small widgets the Workspaces panel is put together from. Each function creates its
 * widget under the parent passed in, which then owns it, and returns it for the caller to place in
 * a layout. Lines and buttons take their colours once, when made, so a changed palette shows only
 * after they are made anew. RoundedBackground instead asks its Look for colours at every paint,
 * and card() builds on it.
 */
#include "tools/workspaces/WorkspaceViewPieces.h"

#include "ui-kit/PanelPieces.h"
#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/SymbolTable.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel::WorkspaceViewPieces {

QColor named(NamedColor name, const QWidget* widget)
{
    return Theme::color(name, widget->palette());
}

QWidget* symbolLine(const QString& symbolName, const QString& content, const QFont& font, const QColor& color,
                    bool wraps, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // QFontInfo gives the size in pixels even for a font set in points, where QFont::pixelSize()
    // is -1.
    QLabel* symbol = SymbolTable::makeLabel(symbolName, QFontInfo(font).pixelSize(), color, line);
    symbol->setObjectName(QStringLiteral("symbol:") + symbolName);
    row->addWidget(symbol, 0, Qt::AlignTop);
    QLabel* label = PanelPieces::text(content, font, color, false, line, PanelPieces::OneLine::natural);
    label->setWordWrap(wraps);
    row->addWidget(label, 1);
    line->setAccessibleName(content);
    return line;
}

QPushButton* plainButton(const QString& title, const QColor& color, const QFont& font, std::function<void()> action,
                         QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(font);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    // The colours are written with their alpha, as the disabled one is the same colour at a lower
    // opacity and differs in nothing else.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0px 2px; color: %1; }"
                                         "QPushButton:disabled { color: %2; }")
                              .arg(color.name(QColor::HexArgb),
                                   Theme::withOpacity(color, SymbolTable::disabledOpacity).name(QColor::HexArgb)));
    // With the button as context the connection, and the action it holds, ends with the button.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QPushButton* borderedButton(const QString& title, bool prominent, const QFont& font, std::function<void()> action,
                            QWidget* parent)
{
    // The panels' one bordered button, its face and padding the kit's.
    auto* button = new QuorvelActionButton(title, std::nullopt,
                                           prominent ? QuorvelActionRole::primary : QuorvelActionRole::secondary,
                                           std::move(action), parent);
    button->setFont(font);
    button->setAutoDefault(false);
    return button;
}

RoundedBackground::RoundedBackground(Look look, QWidget* parent) : QWidget(parent), m_look(std::move(look))
{ }

void RoundedBackground::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 wide pen straddles the path, so the box is drawn in by half: a 100 by 40 widget gets
    // edges at 0.5 and 99.5, and the line covers 0 to 1 instead of being cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_look.border ? QPen(m_look.border(this), 1) : QPen(Qt::NoPen));
    // Only the border may be left out: the fill is called without a test, and an empty
    // std::function throws.
    painter.setBrush(m_look.fill(this));
    painter.drawRoundedRect(box, m_look.radius, m_look.radius);
}

QWidget* card(QWidget* parent, QBoxLayout** column)
{
    auto* frame = new RoundedBackground({.fill =
                                             [](const QWidget* widget) {
                                                 return Theme::withOpacity(PanelPieces::secondary(widget), 0.06);
                                             }},
                                        parent);
    frame->setObjectName(QStringLiteral("workspaceCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    *column = layout;
    return frame;
}

} // namespace quorvel::WorkspaceViewPieces
