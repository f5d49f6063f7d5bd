/*
 * Builds a centred column of symbol, title, optional message and optional button once, in the
 * constructor; the parts left out stay null pointers, which the accessors report as absent. A
 * click on the button runs the stored callback. The view takes no keyboard focus until
 * takeKeyboardInPlaceOfList() is called, and from then on paintEvent() rings it while it is
 * focused.
 */
#include "ui-kit/EmptyStateView.h"

#include "ui-kit/FocusRing.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {
namespace {

QLabel* makeCentredText(const QString& text, TextStyle style, const QColor& color, QWidget* parent)
{
    // A name in it may be one word wider than the panel: it breaks.
    auto* label = new WrappingLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(Theme::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

QString EmptyStateView::defaultSymbol(EmptyStateKind kind)
{
    switch (kind) {
    case EmptyStateKind::empty:
        return QStringLiteral("tray");
    case EmptyStateKind::unavailable:
        return QStringLiteral("iphone.slash");
    case EmptyStateKind::error:
        return QStringLiteral("exclamationmark.triangle");
    }
    // Reached only by a value outside the enumerators; without it such a value would run off the
    // end of the function.
    return {};
}

// The kind decides two things: the symbol's colour, and its name when systemImage is not given. So
// error alone gives an orange "exclamationmark.triangle", while error with "tray" gives an orange
// tray. An empty string passed as systemImage counts as given and does not fall back.
EmptyStateView::EmptyStateView(EmptyStateKind kind, const QString& title, std::optional<QString> message,
                               std::optional<QString> systemImage, std::optional<EmptyStateAction> action,
                               QWidget* parent)
    : QWidget(parent), m_kind(kind), m_symbolName(systemImage.value_or(defaultSymbol(kind)))
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->setContentsMargins(0, 10, 0, 10);

    const QColor symbolColor = kind == EmptyStateKind::error ? Theme::color(NamedColor::orange, palette())
                                                             : Theme::color(HierarchicalStyle::tertiary, palette());
    m_symbol = SymbolTable::makeLabel(m_symbolName, 20, symbolColor, this);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);

    // The texts take the whole width and centre their lines: a label squeezed to its own hint is
    // given the height of fewer lines than it wraps to, and its last words are cut off.
    m_title = makeCentredText(title, TextStyle::caption, Theme::color(HierarchicalStyle::secondary, palette()), this);
    column->addWidget(m_title);
    if (message) {
        m_message =
            makeCentredText(*message, TextStyle::caption2, Theme::color(HierarchicalStyle::tertiary, palette()), this);
        column->addWidget(m_message);
    }
    if (action) {
        // Kept in a member because `action` ends with the constructor, while clicks come later.
        // Only the callback is moved out, so action->title is still whole below.
        m_perform = std::move(action->perform);
        m_button = new QPushButton(action->title, this);
        m_button->setFont(Theme::font(TextStyle::caption));
        m_button->setAccessibleName(action->title);
        connect(m_button, &QPushButton::clicked, this, [this] {
            // Calling an empty std::function throws, so an action without a callback makes a
            // button that does nothing.
            if (m_perform)
                m_perform();
        });
        column->addWidget(m_button, 0, Qt::AlignHCenter);
    }

    // 80 for the content plus the column's top and bottom margins of 10 gives 100; change it along
    // with the margins above.
    setMinimumHeight(80 + 2 * 10);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(title);
    if (message)
        setAccessibleDescription(*message);
}

std::optional<QString> EmptyStateView::message() const
{
    // The null pointer means no message was given. An empty message still gets its label, and
    // comes back as an empty string rather than nullopt.
    if (!m_message)
        return std::nullopt;
    return m_message->text();
}

void EmptyStateView::takeKeyboardInPlaceOfList()
{
    setFocusPolicy(Qt::StrongFocus);
}

void EmptyStateView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    FocusRing::paint(painter, QRectF(rect()), 6, palette());
}

QColor EmptyStateView::symbolColor() const
{
    // Read back from a property on the symbol's label, as the view keeps no colour itself; if the
    // property is not set, the result is an invalid QColor.
    return m_symbol->property("symbolColor").value<QColor>();
}

} // namespace quorvel

#include "moc_EmptyStateView.cpp"
