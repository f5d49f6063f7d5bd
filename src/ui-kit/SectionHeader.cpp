/*
 * Lays out a section's title row, with the optional detail line under it and an empty spare row at
 * the bottom. Each resize compares the header's width with what title and trailing widget need
 * side by side, and moves the trailing widget between the title row and the spare row.
 */
#include "ui-kit/SectionHeader.h"

#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quorvel {
namespace {

void setTextColor(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

SectionHeader::SectionHeader(const QString& title, std::optional<QString> detail, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_trailing(trailing)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(TextStyle::caption, FontWeight::semibold));
    setTextColor(m_title, Theme::color(HierarchicalStyle::secondary, palette()));
    m_title->setAccessibleName(title);
    m_title->setAccessibleDescription(QStringLiteral("Heading"));
    m_row->addWidget(m_title, 0, Qt::AlignBaseline);
    m_row->addStretch(1);
    if (trailing) {
        // The header becomes the trailing widget's parent and so deletes it along with itself.
        trailing->setParent(this);
        m_row->addWidget(trailing, 0, Qt::AlignBaseline);
    }
    column->addLayout(m_row);

    if (detail) {
        // A name in it may be one word wider than the panel: it breaks.
        m_detail = new WrappingLabel(*detail, this);
        m_detail->setFont(Theme::font(TextStyle::caption2));
        setTextColor(m_detail, Theme::color(HierarchicalStyle::tertiary, palette()));
        column->addWidget(m_detail);
    }
    m_below = new QHBoxLayout;
    m_below->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_below);
}

int SectionHeader::sideBySideWidth() const
{
    // Needs a trailing widget; both callers' paths check for one first. With a title of 80,
    // spacing of 6 and trailing content of 60 the result is 146: a width of 146 stays side by
    // side, 145 moves the content below.
    return m_title->sizeHint().width() + m_row->spacing() + m_trailing->sizeHint().width();
}

QSize SectionHeader::minimumSizeHint() const
{
    // The inherited hint counts the title row at its full width, which would stop a layout from
    // ever narrowing the header enough to trigger the move.
    const QSize hint = QWidget::minimumSizeHint();
    if (!m_trailing)
        return hint;
    // Narrower than side by side: the trailing content then goes below.
    return {std::max(m_title->minimumSizeHint().width(), m_trailing->minimumSizeHint().width()), hint.height()};
}

void SectionHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_trailing)
        placeTrailing(sideBySideWidth() > width());
}

void SectionHeader::placeTrailing(bool below)
{
    // Most resizes do not cross the threshold, and these leave the layouts untouched.
    if (below == m_trailingBelow)
        return;
    m_trailingBelow = below;
    (below ? m_row : m_below)->removeWidget(m_trailing);
    if (below) {
        m_below->addWidget(m_trailing, 0, Qt::AlignLeft);
        m_below->addStretch(1);
    } else {
        // The trailing widget has already been removed, so what is left is the stretch added
        // above. takeAt() hands over ownership, hence the delete; without this loop every move
        // below would add another stretch.
        while (QLayoutItem* item = m_below->takeAt(0))
            delete item;
        m_row->addWidget(m_trailing, 0, Qt::AlignBaseline);
    }
}

std::optional<QString> SectionHeader::detail() const
{
    if (!m_detail)
        return std::nullopt;
    return m_detail->text();
}

} // namespace quorvel

#include "moc_SectionHeader.cpp"
