#include "toolbar/DeviceStatusView.h"

#include "toolbar/ToolbarEnvironment.h"

#include "platform/ShownName.h"
#include "simulator/SimulatorDiscoveryService.h"
#include "ui-kit/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {
namespace {

class GreenDot : public QWidget {
public:
    explicit GreenDot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(NamedColor::green, palette()));
        painter.drawEllipse(QRectF(rect()));
    }
};

QLabel* makeLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

DeviceStatusView::DeviceStatusView(ToolbarEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_environment(environment)
{
    setObjectName(QStringLiteral("deviceStatusView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(makeLabel(QStringLiteral("Simulators"), Theme::font(TextStyle::subheadline, FontWeight::semibold),
                                Theme::color(HierarchicalStyle::primary, palette()), this));
    m_status = new QVBoxLayout;
    m_status->setSpacing(6);
    m_status->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_status);

    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("refreshSimulators"));
    m_refresh->setFlat(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setFont(Theme::font(TextStyle::caption));
    m_refresh->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }")
                                 .arg(Theme::color(NamedColor::blue, palette()).name()));
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        // Runs on by itself; the pane follows the service's signals.
        [[maybe_unused]] auto refreshing = m_environment.simulatorDiscovery().refresh();
    });
    column->addWidget(m_refresh, 0, Qt::AlignLeft);
    outer->addLayout(column);
    outer->addStretch();

    SimulatorDiscoveryService& discovery = environment.simulatorDiscovery();
    connect(&discovery, &SimulatorDiscoveryService::devicesChanged, this, [this] { render(); });
    connect(&discovery, &SimulatorDiscoveryService::lastErrorChanged, this, [this] { render(); });
    render();
}

QList<QWidget*> DeviceStatusView::deviceRows() const
{
    QList<QWidget*> rows;
    for (const auto& row : m_rows) {
        if (row)
            rows << row.data();
    }
    return rows;
}

void DeviceStatusView::render()
{
    for (QLayoutItem* item = m_status->takeAt(0); item; item = m_status->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    m_error.clear();
    m_multiple.clear();
    m_none.clear();

    const SimulatorDiscoveryService& discovery = m_environment.simulatorDiscovery();
    const QColor secondary = Theme::color(HierarchicalStyle::secondary, palette());
    if (const auto& error = discovery.lastError()) {
        m_error = makeLabel(*error, Theme::font(TextStyle::caption2), Theme::color(NamedColor::red, palette()), this);
        m_status->addWidget(m_error);
        return;
    }
    const QList<SimulatorDevice> booted = discovery.bootedDevices();
    if (booted.isEmpty()) {
        m_none = makeLabel(QStringLiteral("No booted simulator"), Theme::font(TextStyle::caption), secondary, this);
        m_status->addWidget(m_none);
        return;
    }
    for (const SimulatorDevice& device : booted) {
        auto* row = new QWidget(this);
        row->setProperty("udid", device.udid);
        row->setAccessibleName(device.name);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(new GreenDot(row), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(makeLabel(shownName(device.name), Theme::font(TextStyle::caption, FontWeight::medium),
                                   Theme::color(HierarchicalStyle::primary, palette()), row));
        texts->addWidget(makeLabel(shownName(device.runtimeDisplayName), Theme::font(TextStyle::caption2), secondary, row));
        layout->addLayout(texts);
        layout->addStretch();
        m_status->addWidget(row);
        m_rows << row;
    }
    if (booted.size() >= 2) {
        m_multiple =
            makeLabel(QStringLiteral("Multiple devices active"), Theme::font(TextStyle::caption2), secondary, this);
        m_status->addWidget(m_multiple);
    }
}

} // namespace quorvel
