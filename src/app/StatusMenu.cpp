/*
 * Supplies what the status item shows: the wording of its first line, its symbol and the actions
 * of its menu. An icon from statusItemIcon draws nothing until a size is asked of its engine,
 * which then calls statusItemImage and keeps the result. StatusMenu fills its rows once, in its
 * constructor, and passes triggered commands on through a single signal. The QMenu is made from
 * those rows at the first call of menu(); it announces each opening through menuNeedsUpdate, which
 * is the time to refresh the status lines.
 */
#include "app/StatusMenu.h"

#include "ui-kit/SymbolTable.h"

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace quorvel {

QString attachmentStatusText(const AttachmentState& state, bool isManuallyHidden)
{
    // Hiding by hand outranks the attachment, so this text shows even while a target is attached.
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
    // A state that carries no hide reason is worded like noTarget.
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

QRectF statusItemBadgeRect(const QSizeF& symbolSize)
{
    // At 22 wide the dot is 7.48 across and starts at x = 14.52. Below about 11.8 wide the minimum
    // takes over: at 10 the dot is 4 across instead of 3.4.
    const qreal diameter = std::max(0.34 * symbolSize.width(), 4.0);
    return QRectF(symbolSize.width() - diameter, 0, diameter, diameter);
}

QColor statusItemTint(DesktopColorScheme scheme)
{
    switch (scheme) {
    case DesktopColorScheme::dark:
        return Qt::white;
    case DesktopColorScheme::light:
        return Qt::black;
    case DesktopColorScheme::noPreference:
        break;
    }
    return QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
}

std::optional<QImage> statusItemImage(bool updateAvailable, int size, std::optional<QColor> givenTint)
{
    // Both the font and the glyph are needed; lacking either, the caller gets no image.
    if (SymbolTable::fontFamily().isEmpty() || !SymbolTable::glyph(QStringLiteral("iphone.motion")))
        return std::nullopt;
    // One colour throughout, like a template image that the bar tints.
    const QColor tint =
        givenTint.value_or(QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText));
    QImage image = SymbolTable::pixmap(QStringLiteral("iphone.motion"), size, tint).toImage();
    if (updateAvailable) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF badge = statusItemBadgeRect(QSizeF(size, size));
        // Clear erases the symbol under the circle whatever the brush colour; at size 22 that
        // circle is 10.48 across, 1.5 more than the dot on each side. The switch back to
        // SourceOver must come before the dot, or the dot would erase as well.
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

namespace {

class StatusItemIconEngine : public QIconEngine {
public:
    StatusItemIconEngine(bool updateAvailable, std::optional<QColor> tint)
        : m_updateAvailable(updateAvailable), m_tint(tint)
    { }

    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // The symbol is drawn square, so the shorter side counts: 32 by 22 gives 22. Mode and
        // state are ignored, so a disabled icon looks the same.
        const int side = std::min(size.width(), size.height());
        if (side <= 0)
            return {};
        // One pixmap is kept per side, a null one included when no image could be made, so this
        // engine does not try that side again. A kept pixmap also keeps its colour; a new tint
        // needs a new icon.
        if (!m_drawn.contains(side)) {
            const auto image = statusItemImage(m_updateAvailable, side, m_tint);
            m_drawn.insert(side, image ? QPixmap::fromImage(*image) : QPixmap());
        }
        return m_drawn.value(side);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPixmap drawn = pixmap(rect.size(), mode, state);
        if (!drawn.isNull())
            painter->drawPixmap(rect.topLeft(), drawn);
    }
    QIconEngine* clone() const override { return new StatusItemIconEngine(*this); }

private:
    bool m_updateAvailable;
    std::optional<QColor> m_tint;
    QHash<int, QPixmap> m_drawn;
};

} // namespace

QIcon statusItemIcon(bool updateAvailable, std::optional<QColor> tint)
{
    // QIcon takes ownership of the engine.
    return QIcon(new StatusItemIconEngine(updateAvailable, tint));
}

StatusMenu::StatusMenu(QAction* attachmentStatusItem, QAction* targetStatusItem, QAction* checkForUpdatesItem,
                       bool includesUpdateItem, QObject* parent)
    : QObject(parent)
{
    // The status lines only inform, so they are disabled and cannot be chosen. The rows hold plain
    // pointers to the caller's actions, which must not be null here and have to outlive the use of
    // the rows.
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
    // Without an updater the given item stays out of the rows, and command() returns null for
    // checkForUpdates.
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
        // A status line shortened to fit keeps its whole text there.
        m_menu->setToolTipsVisible(true);
        // The menu does not own the actions and takes the rows as they stand now, which is enough
        // because rows are added only in the constructor.
        m_menu->addActions(m_rows);
        connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusMenu::menuNeedsUpdate);
    }
    return m_menu.get();
}

} // namespace quorvel

#include "moc_StatusMenu.cpp"
