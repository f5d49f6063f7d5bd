/*
 * Paints the tool panel's themed background and holds its header and content in two slots, with a
 * divider between them and a border on top. The constructor settles the palette first, since the
 * slots inherit it and the dark or light choice can depend on it. setHeader() and setContent()
 * both go through place(), which retires the old widget and shows the new one. The chrome paints
 * the surface and header band itself, clipped to the rounded outline, while the border is a
 * separate overlay that follows its size.
 */
#include "toolbar/ToolPanelThemedChrome.h"

#include "toolbar/ToolbarColors.h"
#include "ui-kit/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel {
namespace {

// Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
bool paletteIsDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// The outline's border, over everything and deaf to the mouse.
class ChromeBorder : public QWidget {
public:
    // The theme is kept by reference and must outlive the border; the dark flag is fixed at
    // creation.
    ChromeBorder(const QuorvelPanelTheme& theme, bool dark, QWidget* parent)
        : QWidget(parent), m_theme(theme), m_dark(dark)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("chromeBorder"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_theme.borderColor)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the path moves in by half the width to keep the whole
        // stroke inside the widget. With a width of 2 and a corner radius of 12, the inset is 1
        // and the radius 11, and the stroke covers the outermost 2 pixels.
        const double inset = m_theme.borderWidth / 2;
        QPen pen(m_theme.borderColor->resolved(m_dark), m_theme.borderWidth);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A border more than twice as wide as the corner radius would make this negative, so it
        // stops at 0 and the corners turn square.
        const double radius = std::max(0.0, m_theme.cornerRadius - inset);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }

private:
    const QuorvelPanelTheme& m_theme;
    bool m_dark;
};

class ChromeDivider : public QWidget {
public:
    ChromeDivider(std::optional<QColor> separator, QWidget* parent) : QWidget(parent), m_separator(separator)
    {
        setObjectName(QStringLiteral("chromeDivider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor base = palette().color(QPalette::WindowText);
        base.setAlphaF(0.1f);
        // The faint line in the text colour is the base; a theme's separator is painted over it
        // and, if translucent, blends with it.
        painter.fillRect(rect(), base);
        if (m_separator)
            painter.fillRect(rect(), *m_separator);
    }

private:
    std::optional<QColor> m_separator;
};

} // namespace

namespace {

// Fills a slot with one widget.
void place(QWidget* slot, QPointer<QWidget>& current, QWidget* widget)
{
    // Placing the same widget again must end here, or it would be hidden and deleted below while
    // still in use.
    if (current == widget)
        return;
    if (current) {
        // Deletion waits for the event loop, so a widget can be replaced from within its own
        // handler. Hiding it at once takes it out of the layout, so old and new do not share the
        // slot meanwhile.
        current->hide();
        current->deleteLater();
    }
    current = widget;
    if (widget) {
        // Content made with the slot as its parent skips this step.
        if (widget->parentWidget() != slot)
            widget->setParent(slot);
        slot->layout()->addWidget(widget);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        widget->show();
    }
}

// The layout made here is required: place() adds widgets through slot->layout().
QWidget* makeSlot(const QString& name, QWidget* parent)
{
    auto* slot = new QWidget(parent);
    slot->setObjectName(name);
    auto* layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return slot;
}

} // namespace

ToolPanelThemedChrome::ToolPanelThemedChrome(const QuorvelPanelTheme& theme, QWidget* parent)
    : QWidget(parent), m_theme(theme)
{
    setObjectName(QStringLiteral("toolPanelChrome"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The panel palette is set here once; everything made inside, or added later, inherits it. Its
    // highlight and link colours are the accent's forms that read on the dark panel.
    if (theme.forcesDarkAppearance) {
        Theme::usePanelPalette(this);
    } else {
        QPalette tinted = palette();
        tinted.setColor(QPalette::Highlight, theme.accent.resolved(false));
        tinted.setColor(QPalette::Link, theme.accent.resolved(false));
        setPalette(tinted);
    }
    // Read after the palette is set, because isDark() falls back to the palette's window colour.
    const bool dark = isDark();

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_headerSlot = makeSlot(QStringLiteral("chromeHeader"), this);
    // A header band is dark whatever the panel is.
    if (theme.headerBand)
        Theme::usePanelPalette(m_headerSlot);
    stack->addWidget(m_headerSlot);
    m_divider =
        new ChromeDivider(theme.separator ? std::optional(theme.separator->resolved(dark)) : std::nullopt, this);
    stack->addWidget(m_divider);
    m_contentSlot = makeSlot(QStringLiteral("chromeContent"), this);
    stack->addWidget(m_contentSlot, 1);
    // The border is left out of the layout so that it can cover header, divider and content
    // together; resizeEvent() gives it its size.
    m_border = new ChromeBorder(m_theme, dark, this);
    m_border->raise();
}

bool ToolPanelThemedChrome::isDark() const
{
    return m_theme.forcesDarkAppearance || paletteIsDark(palette());
}

// Differs from isDark() for a light panel with a header band, where the header alone is dark.
bool ToolPanelThemedChrome::headerIsDark() const
{
    return m_theme.headerBand.has_value() || isDark();
}

void ToolPanelThemedChrome::setHeader(QWidget* header)
{
    place(m_headerSlot, m_header, header);
    m_border->raise();
}

void ToolPanelThemedChrome::setContent(QWidget* content)
{
    place(m_contentSlot, m_content, content);
    m_border->raise();
}

void ToolPanelThemedChrome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_border->setGeometry(rect());
    m_border->raise();
}

void ToolPanelThemedChrome::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = isDark();
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), m_theme.cornerRadius, m_theme.cornerRadius);
    // Clips every fill below, so the header band follows the rounded top corners too; outside the
    // outline the translucent background stays clear.
    painter.setClipPath(outline);

    if (m_theme.surface.kind == QuorvelPanelTheme::Surface::Kind::material) {
        painter.fillRect(rect(), ThemedVisualEffect{m_theme.surface.material}.color().resolved(dark));
        // The tint goes over the material, so the order of these two fills matters.
        if (m_theme.surfaceTint)
            painter.fillRect(rect(), m_theme.surfaceTint->resolved(dark));
    } else {
        // Glass: a faint frosted fill.
        painter.fillRect(rect(), dark ? ToolbarColors::white(0.08) : ToolbarColors::black(0.04));
    }
    if (m_theme.headerBand)
        painter.fillRect(m_headerSlot->geometry(), m_theme.headerBand->resolved(true));
}

} // namespace quorvel

#include "moc_ToolPanelThemedChrome.cpp"
