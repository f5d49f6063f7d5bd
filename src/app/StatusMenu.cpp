#include "app/StatusMenu.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace quorvel {

QString attachmentStatusText(const AttachmentState& state, bool isManuallyHidden)
{
    if (isManuallyHidden)
        return QStringLiteral("Quorvel is hidden \u2014 choose Show/Hide Quorvel to show it");
    if (const auto* attached = state.as<AttachmentState::Attached>()) {
        switch (attached->target.kind) {
        case AttachmentTargetKind::deviceHub:
            return QStringLiteral("Attached to Device Hub");
        case AttachmentTargetKind::simulatorDisplay:
            return QStringLiteral("Attached to Simulator");
        }
    }
    const auto* hidden = state.as<AttachmentState::Hidden>();
    switch (hidden ? hidden->reason : AttachmentHideReason::noTarget) {
    case AttachmentHideReason::noTarget:
        return QStringLiteral("No Device Hub window \u2014 open Device Hub from Xcode");
    case AttachmentHideReason::unrelatedAppFrontmost:
        return QStringLiteral("Shows beside Device Hub when it's in front");
    case AttachmentHideReason::targetMinimizedOrHidden:
        return QStringLiteral("No Device Hub window is showing");
    case AttachmentHideReason::targetGone:
        return QStringLiteral("The Device Hub window was closed");
    case AttachmentHideReason::targetCovered:
        return QStringLiteral("Shows beside Device Hub when it's visible");
    }
    return {};
}

namespace {

// The status item's symbol, "iphone.motion" (the icon font's "vibration" glyph), as its outline in
// a square of side 1. The status item shows at launch; drawing it from the outline spares the launch
// loading the icon font.
QPainterPath statusSymbolOutline()
{
    QPainterPath path;
    path.moveTo(0.66602, 0.79102);
    path.lineTo(0.66602, 0.20898);
    path.lineTo(0.33398, 0.20898);
    path.lineTo(0.33398, 0.79102);
    path.lineTo(0.66602, 0.79102);
    path.moveTo(0.6875, 0.125);
    path.cubicTo(0.70573, 0.125, 0.7207, 0.13086, 0.73242, 0.14258);
    path.cubicTo(0.74414, 0.1543, 0.75, 0.16927, 0.75, 0.1875);
    path.lineTo(0.75, 0.8125);
    path.cubicTo(0.75, 0.83073, 0.74414, 0.8457, 0.73242, 0.85742);
    path.cubicTo(0.7207, 0.86914, 0.70573, 0.875, 0.6875, 0.875);
    path.lineTo(0.3125, 0.875);
    path.cubicTo(0.29427, 0.875, 0.2793, 0.86914, 0.26758, 0.85742);
    path.cubicTo(0.25586, 0.8457, 0.25, 0.83073, 0.25, 0.8125);
    path.lineTo(0.25, 0.1875);
    path.cubicTo(0.25, 0.16927, 0.25586, 0.1543, 0.26758, 0.14258);
    path.cubicTo(0.2793, 0.13086, 0.29427, 0.125, 0.3125, 0.125);
    path.lineTo(0.6875, 0.125);
    path.moveTo(0.79102, 0.70898);
    path.lineTo(0.79102, 0.29102);
    path.lineTo(0.875, 0.29102);
    path.lineTo(0.875, 0.70898);
    path.lineTo(0.79102, 0.70898);
    path.moveTo(0.91602, 0.375);
    path.lineTo(1, 0.375);
    path.lineTo(1, 0.625);
    path.lineTo(0.91602, 0.625);
    path.lineTo(0.91602, 0.375);
    path.moveTo(0.125, 0.70898);
    path.lineTo(0.125, 0.29102);
    path.lineTo(0.20898, 0.29102);
    path.lineTo(0.20898, 0.70898);
    path.lineTo(0.125, 0.70898);
    path.moveTo(0, 0.625);
    path.lineTo(0, 0.375);
    path.lineTo(0.08398, 0.375);
    path.lineTo(0.08398, 0.625);
    path.lineTo(0, 0.625);
    return path;
}

} // namespace

QRectF statusItemBadgeRect(const QSizeF& symbolSize)
{
    const qreal diameter = std::max(0.34 * symbolSize.width(), 4.0);
    return QRectF(symbolSize.width() - diameter, 0, diameter, diameter);
}

std::optional<QImage> statusItemImage(bool updateAvailable, int size)
{
    // One colour throughout, like a template image that the bar tints.
    const QColor tint = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size, size);
        painter.fillPath(statusSymbolOutline(), tint);
    }
    if (updateAvailable) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF badge = statusItemBadgeRect(QSizeF(size, size));
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setBrush(Qt::black);
        painter.drawEllipse(badge.adjusted(-1.5, -1.5, 1.5, 1.5)); // a transparent ring around the dot
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(tint);
        painter.drawEllipse(badge);
    }
    image.setText(QStringLiteral("Description"),
                  updateAvailable ? QStringLiteral("Quorvel \u2014 update available") : QStringLiteral("Quorvel"));
    return image;
}

StatusMenu::StatusMenu(QAction* attachmentStatusItem, QAction* targetStatusItem, QAction* checkForUpdatesItem,
                       bool includesUpdateItem, QObject* parent)
    : QObject(parent)
{
    for (QAction* line : {attachmentStatusItem, targetStatusItem}) {
        line->setEnabled(false);
        m_rows << line;
    }
    addSeparator();
    addCommand(QStringLiteral("Show/Hide Quorvel"), StatusMenuCommand::toggleShowHide,
               QKeySequence(Qt::CTRL | Qt::Key_H));
    addCommand(QStringLiteral("Command Palette"), StatusMenuCommand::openCommandPalette,
               QKeySequence(Qt::CTRL | Qt::Key_K));
    addSeparator();
    addCommand(QStringLiteral("Refresh Device Hub Detection"), StatusMenuCommand::refreshDetection,
               QKeySequence(Qt::CTRL | Qt::Key_R));
    addSeparator();
    addCommand(QStringLiteral("Support Quorvel\u2026"), StatusMenuCommand::openSupportQuorvel);
    addCommand(QStringLiteral("About Quorvel"), StatusMenuCommand::showAbout);
    if (includesUpdateItem) {
        m_rows << checkForUpdatesItem;
        m_commands.insert(StatusMenuCommand::checkForUpdates, checkForUpdatesItem);
        connect(checkForUpdatesItem, &QAction::triggered, this,
                [this] { emit triggered(StatusMenuCommand::checkForUpdates); });
    }
    addCommand(QStringLiteral("Quit Quorvel"), StatusMenuCommand::quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

QAction* StatusMenu::addCommand(const QString& title, StatusMenuCommand command, const QKeySequence& key)
{
    auto* action = new QAction(title, this);
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, command] { emit triggered(command); });
    m_rows << action;
    m_commands.insert(command, action);
    return action;
}

QAction* StatusMenu::addSeparator()
{
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    m_rows << separator;
    return separator;
}

QAction* StatusMenu::command(StatusMenuCommand command) const
{
    return m_commands.value(command);
}

QMenu* StatusMenu::menu()
{
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        m_menu->addActions(m_rows);
        connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusMenu::menuNeedsUpdate);
    }
    return m_menu.get();
}

} // namespace quorvel
