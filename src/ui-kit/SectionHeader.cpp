#include "ui-kit/SectionHeader.h"

#include "ui-kit/Theme.h"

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

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(TextStyle::caption, FontWeight::semibold));
    setTextColor(m_title, Theme::color(HierarchicalStyle::secondary, palette()));
    m_title->setAccessibleName(title);
    m_title->setAccessibleDescription(QStringLiteral("Heading"));
    row->addWidget(m_title, 0, Qt::AlignBaseline);
    row->addStretch(1);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignBaseline);
    }
    column->addLayout(row);

    if (detail) {
        m_detail = new QLabel(*detail, this);
        m_detail->setTextFormat(Qt::PlainText);
        m_detail->setFont(Theme::font(TextStyle::caption2));
        setTextColor(m_detail, Theme::color(HierarchicalStyle::tertiary, palette()));
        column->addWidget(m_detail);
    }
}

std::optional<QString> SectionHeader::detail() const
{
    if (!m_detail)
        return std::nullopt;
    return m_detail->text();
}

} // namespace quorvel
