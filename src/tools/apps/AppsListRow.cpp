#include "tools/apps/AppsListRow.h"

#include "tools/apps/AppIconView.h"
#include "tools/apps/AppsViewModel.h"
#include "ui-kit/ElidedLabel.h"

#include "ui-kit/Theme.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quorvel {
namespace {

void setTextColor(QWidget* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

AppsListRow::AppsListRow(const SimulatorApp& app, SimulatorAppIconCache& icons, std::function<void()> onClick,
                         QWidget* parent)
    : QWidget(parent), m_app(app), m_onClick(std::move(onClick))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);
    m_icon = new AppIconView(app, icons, 32, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_name = new ElidedLabel(QString(), Qt::ElideRight, this);
    m_name->setFont(Theme::systemFont(12, FontWeight::semibold));
    m_bundleIdentifier = new ElidedLabel(QString(), Qt::ElideMiddle, this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    m_bundleIdentifier->setFont(mono);
    setTextColor(m_bundleIdentifier, Theme::color(HierarchicalStyle::secondary, palette()));
    lines->addWidget(m_name);
    lines->addWidget(m_bundleIdentifier);
    row->addLayout(lines, 1);

    m_version = new QLabel(this);
    m_version->setTextFormat(Qt::PlainText);
    m_version->setFont(Theme::font(TextStyle::caption2));
    setTextColor(m_version, Theme::color(HierarchicalStyle::tertiary, palette()));
    row->addWidget(m_version, 0, Qt::AlignVCenter);

    // The whole rectangle takes the click.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
    render();
}

void AppsListRow::setApp(const SimulatorApp& app)
{
    if (app == m_app)
        return;
    m_app = app;
    m_icon->setApp(app);
    render();
}

void AppsListRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    render();
    update();
}

QString AppsListRow::nameText() const
{
    return m_name->text();
}

QString AppsListRow::bundleIdentifierText() const
{
    return m_bundleIdentifier->text();
}

QString AppsListRow::versionText() const
{
    return m_version->text();
}

QString AppsListRow::accessibleText(const SimulatorApp& app)
{
    QString text = AppsViewModel::appName(app) + QStringLiteral(", ") + app.bundleIdentifier;
    if (const auto version = app.versionText())
        text += QStringLiteral(", ") + *version;
    return text;
}

void AppsListRow::render()
{
    m_name->setText(AppsViewModel::appName(m_app));
    m_bundleIdentifier->setText(m_app.bundleIdentifier);
    const std::optional<QString> version = m_app.versionText();
    m_version->setText(version.value_or(QString()));
    m_version->setVisible(version.has_value());
    setAccessibleName(accessibleText(m_app));
    setAccessibleDescription(m_selected ? QStringLiteral("selected") : QString());
}

void AppsListRow::paintEvent(QPaintEvent*)
{
    if (!m_selected)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, Theme::withOpacity(palette().color(QPalette::Active, QPalette::Highlight), 0.22));
}

void AppsListRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        if (m_onClick)
            m_onClick();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace quorvel
