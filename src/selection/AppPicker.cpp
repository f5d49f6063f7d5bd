#include "selection/AppPicker.h"

#include "selection/AppListModel.h"
#include "selection/MenuList.h"
#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorAppDiscoveryService.h"
#include "platform/ShownName.h"

#include "ui-kit/EditorFocus.h"
#include "ui-kit/ElidedLabel.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/TabPlace.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace quorvel {
namespace {

// A label held to one line: a text too long for its width ends in an ellipsis, and the label never
// widens the panel.
ElidedLabel* oneLineLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new ElidedLabel(text, Qt::ElideRight, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PanelPieces::setTextColor(label, color);
    return label;
}

} // namespace

QString AppPicker::appName(const SimulatorApp& app)
{
    return shownName(app.label());
}

AppPicker::AppPicker(SharedTargetSelection& selection, QWidget* parent) : QWidget(parent), m_selection(selection)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    const SimulatorAppDiscoveryService& appDiscovery = m_selection.appDiscovery();
    connect(&m_selection, &SharedTargetSelection::selectedSimulatorUDIDChanged, this, &AppPicker::render);
    connect(&m_selection, &SharedTargetSelection::selectedBundleIdentifierChanged, this, &AppPicker::render);
    connect(&appDiscovery, &SimulatorAppDiscoveryService::appsChanged, this, &AppPicker::render);
    connect(&appDiscovery, &SimulatorAppDiscoveryService::lastErrorChanged, this, &AppPicker::render);
    render();
}

void AppPicker::refresh()
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    if (!udid)
        return;
    // Not awaited here: the new list shows when the discovery service publishes it.
    m_selection.refreshApps(*udid);
}

void AppPicker::render()
{
    const bool hadKeyboard = EditorFocus::holds(this);
    // The old content goes once the new one has the keyboard: hidden with the keyboard in it, it
    // would leave the keyboard in the panel for a moment, which a screen reader hears as the panel.
    QWidget* old = std::exchange(m_content, nullptr);
    renderContent();
    TabPlace::restore(this, m_content, hadKeyboard);
    // Choosing a menu entry re-renders while that entry's menu is still on the stack: the old
    // content goes at the next turn of the event loop.
    if (old) {
        m_layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}

void AppPicker::renderContent()
{
    m_message = nullptr;
    m_refreshButton = nullptr;
    m_menuButton = nullptr;
    m_menu = nullptr;
    m_title = m_subtitle = nullptr;
    m_list = nullptr;
    m_refreshAction = nullptr;

    m_content = new QWidget(this);
    m_layout->addWidget(m_content);

    if (!m_selection.selectedSimulatorUDID()) {
        m_shown = Shown::needsSimulator;
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        m_message = new QLabel(QStringLiteral("Select a simulator first"), m_content);
        m_message->setTextFormat(Qt::PlainText);
        m_message->setFont(Theme::font(TextStyle::caption));
        QPalette palette = m_message->palette();
        palette.setColor(QPalette::WindowText, Theme::color(HierarchicalStyle::secondary, palette));
        m_message->setPalette(palette);
        column->addWidget(m_message, 0, Qt::AlignLeft);
        return;
    }

    const SimulatorAppDiscoveryService& appDiscovery = m_selection.appDiscovery();
    const QList<SimulatorApp> listed = appDiscovery.visibleApps();
    if (listed.isEmpty()) {
        m_shown = Shown::emptyList;
        renderEmptyList(m_content, appDiscovery.lastError().value_or(QStringLiteral("No installed apps found")));
        return;
    }
    m_shown = Shown::menu;
    renderMenu(m_content, listed);
}

void AppPicker::renderEmptyList(QWidget* content, const QString& text)
{
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    m_message = new WrappingLabel(text, content);
    m_message->setFont(Theme::font(TextStyle::caption));
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, Theme::color(HierarchicalStyle::secondary, palette));
    m_message->setPalette(palette);
    row->addWidget(m_message, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_refreshButton = new QToolButton(content);
    m_refreshButton->setAutoRaise(true); // plain
    m_refreshButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int size = Theme::font(TextStyle::caption2).pixelSize();
    m_refreshButton->setIconSize(QSize(size, size));
    m_refreshButton->setIcon(
        SymbolTable::icon(QStringLiteral("arrow.clockwise"), size, Theme::color(HierarchicalStyle::primary, palette)));
    m_refreshButton->setProperty("symbolName", QStringLiteral("arrow.clockwise"));
    m_refreshButton->setAccessibleName(QStringLiteral("Refresh apps"));
    connect(m_refreshButton, &QToolButton::clicked, this, &AppPicker::refresh);
    row->addWidget(m_refreshButton, 0, Qt::AlignVCenter);
}

void AppPicker::renderMenu(QWidget* content, const QList<SimulatorApp>& listed)
{
    const std::optional<QString> selectedID = m_selection.selectedBundleIdentifier();
    std::optional<SimulatorApp> selected;
    for (const SimulatorApp& app : listed)
        if (app.bundleIdentifier == selectedID) {
            selected = app;
            break;
        }

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_menuButton = new QToolButton(content);
    m_menuButton->setAutoRaise(true); // borderless
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    const QString title = selected ? appName(*selected) : QStringLiteral("Choose an app");
    // A blank second line keeps the label's height when nothing is chosen.
    const QString subtitle = selected ? selected->bundleIdentifier : QStringLiteral(" ");
    // Named after what it sets, as the simulator picker is; what it shows chosen reads after it.
    m_menuButton->setAccessibleName(QStringLiteral("Target app"));
    m_menuButton->setAccessibleDescription(selected ? title + QStringLiteral(", ") + subtitle : title);

    auto* row = new QHBoxLayout(m_menuButton);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    const QPalette palette = m_menuButton->palette();
    m_title = oneLineLabel(title, Theme::systemFont(12, FontWeight::medium),
                           Theme::color(HierarchicalStyle::primary, palette), m_menuButton);
    m_subtitle = oneLineLabel(subtitle, Theme::font(TextStyle::caption2),
                              Theme::color(HierarchicalStyle::secondary, palette), m_menuButton);
    lines->addWidget(m_title);
    lines->addWidget(m_subtitle);
    row->addLayout(lines, 1);
    row->addWidget(SymbolTable::makeLabel(QStringLiteral("chevron.up.chevron.down"), 9,
                                          Theme::color(HierarchicalStyle::secondary, palette), m_menuButton),
                   0, Qt::AlignVCenter);
    for (QWidget* child : m_menuButton->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_menuButton->setMinimumHeight(row->sizeHint().height());
    if (!selected) {
        // The blank line keeps the height; "Choose an app" sits in the middle of it, not on top.
        m_subtitle->hide();
        lines->insertStretch(0, 1);
        lines->addStretch(1);
    }

    m_menu = new QMenu(m_menuButton);
    // The apps in one list: a long name is shortened in its middle, its whole in the row's tool tip.
    auto* list = new MenuList(m_menu, QStringLiteral("Installed apps"));
    m_list = list;
    auto* model = new AppListModel(list);
    model->setApps(listed, selectedID);
    list->setModel(model);
    list->fit(m_menuButton);
    connect(list, &MenuList::chosen, this, [this](const QModelIndex& index) {
        m_selection.selectApp(index.data(AppListModel::bundleIdentifierRole).toString());
    });
    m_menu->addSeparator();
    m_refreshAction = m_menu->addAction(QStringLiteral("Refresh"));
    connect(m_refreshAction, &QAction::triggered, this, &AppPicker::refresh);
    m_menuButton->setMenu(m_menu);
    column->addWidget(m_menuButton);
}

} // namespace quorvel

#include "moc_AppPicker.cpp"

// SharedTargetSelection.h has no source file of its own.
#include "moc_SharedTargetSelection.cpp"
