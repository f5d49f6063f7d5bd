// Every window of ours as the window manager shows it on a small screen under openbox: at scale 2 on
// 1,440 × 900, and on 800 × 600 with an 18-point font. The scenario opens each tool's panel, presses
// every button of the panel that Tab reaches, and every item ending in "…" of the menus they open, so
// that each window a control opens shows (what it asks is cancelled), opens each window of the
// status menu and the windows the program opens by itself (the prompts, one grown to show its
// report), the gallery over an open panel, Quick Look, the data inspector and its value editor with
// the device window moved to each edge of the screen, a dashboard and a detached panel reused for a
// wider tool. After each step, whichever windows of ours show, every one of them lies inside the
// screen's work area with its window manager's frame, clear of the toolbar, with all of its content
// in reach (whole, or in a scroll area that scrolls), and any window the step showed or grew stands
// above every window of ours it covers that was there before. Every menu and pop-up those steps open,
// and those of each panel's lists (a right click) and its other controls (the Menu key) and of its
// combo boxes, opens inside the screen and clear of the toolbar wherever the screen has the room
// beside it. A panel detached by its header keeps clear of the toolbar that docks beside a device
// window moved under it, shut down and booted again, and stays whole on the screen when it is dragged
// over the toolbar or past the screen's edge. The scenarios run in a copy of this program on their
// own Xvfb server.

#include "ChildProcess.h"
#include "CopyScenario.h"
#include "ScaledWindowList.h"
#include "TestSupport.h"
#include "XTestClient.h"
#include "XvfbSession.h"

#include "QuietWait.h"
#include "StandinSupport.h"

#include "app/AppDelegate.h"
#include "app/AppEnvironment.h"
#include "app/StatusMenu.h"
#include "attachment/WindowSnapshot.h"
#include "palette/CommandPaletteWindowController.h"
#include "panels/EdgePanelController.h"
#include "platform/X11WindowList.h"
#include "telemetry/AnalyticsFirstRunWindowController.h"
#include "telemetry/CrashReportPromptWindowController.h"
#include "telemetry/TelemetryDialog.h"
#include "toolbar/ToolPanelContentView.h"
#include "tools/data-inspector/StructuredValueTreeModel.h"
#include "tools/data-inspector/StructuredValueTreeView.h"
#include "tools/sandbox/SandboxBrowserView.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/screenshot-sessions/ScreenshotSessionController.h"
#include "tools/screenshot-sessions/ScreenshotSessionGalleryWindowController.h"
#include "ui-kit/SandboxPreviewPanel.h"
#include "ui-kit/SandboxQuickLookController.h"
#include "ui-kit/TabPlace.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace quorvel {
namespace {

using test::ChildProcess;
using test::spinUntil;

const char everyWindowVariable[] = "QUORVEL_EVERY_WINDOW_SCENARIO";
// The application's font in points for the scenario; the desktop's when unset.
const char pointSizeVariable[] = "QUORVEL_EVERY_WINDOW_POINT_SIZE";

class EveryWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::XvfbSession::isXvfbInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
    }

    void run(const QByteArray& screen, const QMap<QByteArray, QByteArray>& variables)
    {
        m_session.startWithStandin(variables, screen);
        if (HasFatalFailure())
            return;
        m_session.simctl({"shutdown", QFile::encodeName(test::demo::pad)});
        m_standin = m_session.startSimulatorWindow();
        ASSERT_TRUE(m_standin);
        m_session.runCopyOfThisProgram(everyWindowVariable, "EveryWindowScenario.Walk");
    }

    test::XvfbSession m_session;
    std::optional<ChildProcess> m_standin;
};

TEST_F(EveryWindowTest, AtScale2On1440By900EveryWindowOfOursShowsWholeOnTheScreenClearOfTheToolbarAndOnTop)
{
    run("1440x900x24", {{"QT_SCALE_FACTOR", "2"}});
}

TEST_F(EveryWindowTest, On800By600WithAn18PointFontEveryWindowOfOursShowsWholeOnTheScreenClearOfTheToolbarAndOnTop)
{
    run("800x600x24", {{pointSizeVariable, "18"}});
}

// Fonts at 144 dots per inch scale the whole desktop by one and a half: Qt's pixels fall between the
// server's.
TEST_F(EveryWindowTest, On800By600At144DotsPerInchEveryWindowOfOursShowsWholeOnTheScreenClearOfTheToolbarAndOnTop)
{
    run("800x600x24", {{"QT_FONT_DPI", "144"}});
}

// MARK: the scenario, on the server's display

// The windows of ours that show: which showed or grew since the last look, and in which order they
// showed.
class ShownWindows : public QObject {
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    // The windows shown or grown since the last look, and forgets them.
    QList<QPointer<QWidget>> takeFresh() { return std::exchange(m_fresh, {}); }
    // When the window last showed: a later one came later.
    quint64 shownAt(const QWidget* window) const { return m_shownAt.value(window); }
    // Called, once the event that showed it is handled, for each menu or pop-up that shows.
    std::function<void(QWidget*)> onPopupShown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show) {
            m_shownAt[window] = ++m_clock;
            m_fresh << window;
            if (window->windowType() == Qt::Popup)
                QTimer::singleShot(0, window, [this, popup = QPointer<QWidget>(window)] {
                    if (popup && onPopupShown)
                        onPopupShown(popup);
                });
        } else if (event->type() == QEvent::Resize && window->isVisible()) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() > resize->oldSize().width()
                || resize->size().height() > resize->oldSize().height())
                m_fresh << window;
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> m_fresh;
    QHash<const QWidget*, quint64> m_shownAt;
    quint64 m_clock = 0;
};

// Menus, tool tips and the passive panels (the ghosts of a morph) stand where they belong to.
bool isLookedAt(const QWidget* window)
{
    const Qt::WindowType type = window->windowType();
    return window->isVisible() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop
        && !window->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// Whether one frame lies within another: Qt's pixels at a fractional scale are fractions, and an
// intersection's size is not always exactly the same fraction.
bool liesWithin(const Rect& inner, const Rect& outer)
{
    constexpr double rounding = 1e-6;
    return inner.minX() >= outer.minX() - rounding && inner.maxX() <= outer.maxX() + rounding
        && inner.minY() >= outer.minY() - rounding && inner.maxY() <= outer.maxY() + rounding;
}

QString nameOf(const QWidget* window)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(window->metaObject()->className()), window->windowTitle());
}

// Whether all of a window's content shows: its layout has the room it needs, or what it lacks
// scrolls in a scroll area. Text that wraps needs the height it takes at the window's width: the
// layout's minimum height counts it wrapped at its narrowest.
bool contentInReach(QWidget* window)
{
    QLayout* layout = window->layout();
    if (!layout)
        return true;
    layout->activate();
    QSize needed = layout->totalMinimumSize();
    if (layout->hasHeightForWidth())
        needed.setHeight(layout->totalHeightForWidth(window->width()));
    if (needed.width() > window->width())
        return false;
    if (needed.height() <= window->height())
        return true;
    for (QAbstractScrollArea* area : window->findChildren<QAbstractScrollArea*>())
        if (area->isVisible() && area->verticalScrollBar()->isVisible() && area->verticalScrollBar()->maximum() > 0)
            return true;
    return false;
}

class EveryWindowScenario : public testing::Test {
public:
    void SetUp() override
    {
        // Each failure reaches the report at once, even from a copy ended at its deadline.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        if (const int points = qEnvironmentVariableIntValue(pointSizeVariable); points > 0) {
            QFont font = QApplication::font();
            font.setPointSize(points);
            QApplication::setFont(font);
        }
        // Frames as the window manager reports them, in the server's pixels.
        m_windowList = std::make_unique<X11WindowList>(qgetenv("DISPLAY"), [] { return std::vector<ScreenScale>{}; });
        m_client = std::make_unique<test::XTestClient>(qgetenv("DISPLAY"));
        ASSERT_TRUE(m_windowList->isConnected() && m_client->isConnected()) << "no display";
        m_ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        m_device = test::shownDeviceWindow(*m_windowList, m_ratio);
        ASSERT_NE(m_device, 0u) << "the stand-in shows no device window";
        m_shown.onPopupShown = [this](QWidget* popup) {
            lookAtPopup(popup);
        };
    }

    void TearDown() override
    {
        m_shown.onPopupShown = {};
        if (m_delegate)
            m_delegate->applicationWillTerminate();
        m_delegate.reset();
    }

    std::optional<Rect> shownBounds(std::uint32_t window) { return test::shownBoundsAtRatio(*m_windowList, window, m_ratio); }

    // The screen less what the window manager keeps for its docks, in Qt's pixels.
    Rect workArea()
    {
        const QList<std::uint32_t> area = m_client->values(m_client->root(), "_NET_WORKAREA");
        if (area.size() < 4)
            return Rect(QGuiApplication::primaryScreen()->geometry().x(), QGuiApplication::primaryScreen()->geometry().y(),
                        QGuiApplication::primaryScreen()->geometry().width(),
                        QGuiApplication::primaryScreen()->geometry().height());
        return Rect(area[0] / m_ratio, area[1] / m_ratio, area[2] / m_ratio, area[3] / m_ratio);
    }

    // What is wrong with the windows of ours that show now; empty once all is well. A window not
    // framed yet counts as wrong, so that the caller waits for it.
    QStringList faults(const QList<QPointer<QWidget>>& fresh)
    {
        QStringList found;
        const Rect screen = workArea();
        const QWidget* toolbar = m_controller->panel();
        const auto toolbarFrame = shownBounds(test::serverWindowOf(toolbar));
        const QList<std::uint32_t> stacking = m_client->values(m_client->root(), "_NET_CLIENT_LIST_STACKING");
        QList<QWidget*> shown;
        QHash<QWidget*, Rect> frames;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!isLookedAt(window))
                continue;
            const auto id = test::serverWindowOf(window);
            const auto frame = shownBounds(id);
            const bool decorated = !window->windowFlags().testFlag(Qt::FramelessWindowHint);
            if (!frame || !stacking.contains(id) || (decorated && m_client->values(id, "_NET_FRAME_EXTENTS").size() != 4)) {
                found << nameOf(window) + QStringLiteral(" is not framed on the screen yet");
                continue;
            }
            shown << window;
            frames[window] = *frame;
            // Up to the rounding of the server's pixels.
            const Rect inner = frame->insetBy(0.5, 0.5);
            if (!liesWithin(inner, screen))
                found << nameOf(window) + QStringLiteral(" at %1 lies outside the screen's work area %2")
                                              .arg(QString::fromStdString(test::describe(frame)),
                                                   QString::fromStdString(test::describe(screen)));
            if (window != toolbar && toolbarFrame && inner.intersects(*toolbarFrame))
                found << nameOf(window) + QStringLiteral(" at %1 covers the toolbar at %2")
                                              .arg(QString::fromStdString(test::describe(frame)),
                                                   QString::fromStdString(test::describe(toolbarFrame)));
            // A panel's content is the look tests' to check.
            if (decorated && !contentInReach(window))
                found << nameOf(window) + QStringLiteral(" at %1 cuts its content: %2 × %3 for content that needs %4 × %5")
                                              .arg(QString::fromStdString(test::describe(frame)))
                                              .arg(window->width())
                                              .arg(window->height())
                                              .arg(window->layout()->totalMinimumSize().width())
                                              .arg(window->layout()->hasHeightForWidth()
                                                       ? window->layout()->totalHeightForWidth(window->width())
                                                       : window->layout()->totalMinimumSize().height());
        }
        // A window just shown or grown stands above every window of ours it covers that came before.
        for (const QPointer<QWidget>& window : fresh) {
            if (!window || !shown.contains(window.data()))
                continue;
            const qsizetype above = stacking.indexOf(test::serverWindowOf(window));
            for (QWidget* other : shown) {
                if (other == window || m_shown.shownAt(other) > m_shown.shownAt(window)
                    || !frames[other].insetBy(0.5, 0.5).intersects(frames[window]))
                    continue;
                if (stacking.indexOf(test::serverWindowOf(other)) > above)
                    found << nameOf(window)
                            + QStringLiteral(" at %1 lies under %2 at %3")
                                  .arg(QString::fromStdString(test::describe(frames[window])), nameOf(other),
                                       QString::fromStdString(test::describe(frames[other])));
            }
        }
        return found;
    }

    // What is wrong with a menu or pop-up that shows: past the screen's work area, or over the
    // toolbar while the work area has the room for it beside the toolbar. Not shown yet counts as
    // wrong.
    QStringList popupFaults(QWidget* popup)
    {
        const auto frame = shownBounds(test::serverWindowOf(popup));
        const QString name = QString::fromLatin1(popup->metaObject()->className());
        if (!frame)
            return {name + QStringLiteral(" is not shown yet")};
        QStringList found;
        const Rect screen = workArea();
        const Rect inner = frame->insetBy(0.5, 0.5);
        if (!liesWithin(inner, screen))
            found << name
                    + QStringLiteral(" at %1 lies outside the screen %2")
                          .arg(QString::fromStdString(test::describe(frame)),
                               QString::fromStdString(test::describe(screen)));
        const auto toolbar = shownBounds(test::serverWindowOf(m_controller->panel()));
        if (toolbar && inner.intersects(*toolbar)) {
            const bool room = toolbar->minX() - screen.minX() >= frame->width()
                || screen.maxX() - toolbar->maxX() >= frame->width()
                || toolbar->minY() - screen.minY() >= frame->height()
                || screen.maxY() - toolbar->maxY() >= frame->height();
            if (room)
                found << name
                        + QStringLiteral(" at %1 opens over the toolbar at %2, where the screen has room beside it")
                              .arg(QString::fromStdString(test::describe(frame)),
                                   QString::fromStdString(test::describe(toolbar)));
        }
        return found;
    }

    // A menu or pop-up that showed is looked at once, then closed; a menu's items that ask more
    // ("…") are kept to be chosen next.
    void lookAtPopup(QWidget* popup)
    {
        if (!popup || !popup->isVisible() || popup == m_lookingAt)
            return;
        m_lookingAt = popup;
        const QPointer<QWidget> shown(popup);
        // Placed before it maps, without the window manager: looked at once it shows.
        spinUntil(
            [&] { return !shown || !shown->isVisible() || shownBounds(test::serverWindowOf(shown)).has_value(); });
        if (const QStringList found = shown && shown->isVisible() ? popupFaults(shown) : QStringList();
            !found.isEmpty())
            ADD_FAILURE() << "after " << m_step.toStdString() << ": " << found.join(QStringLiteral("\n")).toStdString();
        m_lookingAt = nullptr;
        if (!shown)
            return;
        if (auto* menu = qobject_cast<QMenu*>(shown.data()))
            for (QAction* action : menu->actions())
                if (action->isEnabled() && !action->menu() && action->text().endsWith(QChar(0x2026)))
                    m_menuItems << action;
        shown->close();
    }

    // After a step: every window of ours that shows is placed and whole, the windows the step
    // showed or grew on top.
    void expectEveryWindowPlaced(const QString& step)
    {
        SCOPED_TRACE(step.toStdString());
        if (qEnvironmentVariableIsSet("WALK_TRACE"))
            qInfo() << "looking after" << step;
        const QList<QPointer<QWidget>> fresh = m_shown.takeFresh();
        QStringList found;
        if (!spinUntil([&] { return (found = faults(fresh)).isEmpty(); }))
            ADD_FAILURE() << found.join(QStringLiteral("\n")).toStdString();
    }

    // Closes the windows of ours that opened since `before`, as Cancel or the window's close box does.
    void closeWindowsOpenedSince(const QSet<QWidget*>& before)
    {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!isLookedAt(window) || before.contains(window))
                continue;
            if (auto* dialog = qobject_cast<QDialog*>(window); dialog && !qobject_cast<TelemetryDialog*>(dialog))
                dialog->reject();
            else
                window->hide();
        }
        EXPECT_TRUE(spinUntil([&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (isLookedAt(window) && !before.contains(window))
                    return false;
            return true;
        })) << "a window of ours stayed open";
    }

    QSet<QWidget*> windowsShown() const
    {
        QSet<QWidget*> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (isLookedAt(window))
                windows << window;
        return windows;
    }

    // Does what may open a window of its own, modal or not: a modal window is looked at and
    // answered while the act waits for it. A menu it opens is closed, and its items that ask more
    // ("…") are kept to be chosen next.
    void actOpening(const std::function<void()>& act, const QString& step)
    {
        const QSet<QWidget*> before = windowsShown();
        m_step = step;
        QTimer answer;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                lookAtPopup(popup);
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || before.contains(modal))
                return;
            answer.stop();
            expectEveryWindowPlaced(step);
            closeWindowsOpenedSince(before);
        });
        answer.start();
        act();
        answer.stop();
        // Most windows open with the act; some once the work it starts has answered.
        if (windowsShown() == before) {
            EXPECT_TRUE(test::quiet());
        }
        expectEveryWindowPlaced(step);
        closeWindowsOpenedSince(before);
    }

    void pressOpening(QAbstractButton* button, const QString& step)
    {
        actOpening([button] { button->click(); }, step);
    }

    QWidget* panelContent() const
    {
        const auto* view = qobject_cast<ToolPanelContentView*>(m_controller->toolPanelController().hostedContent());
        return view ? view->content() : nullptr;
    }

    static QString labelOf(const QAbstractButton* button)
    {
        const QString text = button->text().remove(u'&').trimmed();
        return text.isEmpty() ? button->accessibleName() : text;
    }

    // The next button of the panel's content that Tab reaches and that has not been pressed; those
    // that wait for what the panel loads count once it has loaded. Close and Quit end what is looked at.
    QAbstractButton* nextUnpressed(const QSet<QString>& pressed) const
    {
        QAbstractButton* next = nullptr;
        const auto find = [&] {
            QWidget* content = panelContent();
            if (!content)
                return;
            for (QWidget* stop : TabPlace::stopsInReadingOrder(m_controller->toolPanelController().panel())) {
                auto* button = qobject_cast<QAbstractButton*>(stop);
                if (!button || !content->isAncestorOf(button) || !button->isEnabled())
                    continue;
                const QString label = labelOf(button);
                if (label == QLatin1String("Close") || label == QLatin1String("Quit") || pressed.contains(signature(button)))
                    continue;
                next = button;
                return;
            }
        };
        find();
        if (!next) {
            EXPECT_TRUE(test::quiet());
            find();
        }
        return next;
    }

    static QString signature(const QAbstractButton* button)
    {
        return QString::fromLatin1(button->metaObject()->className()) + u'|' + labelOf(button);
    }

    // Every button of the tool's panel, each once, in the states the presses bring it to, and the
    // items of their menus that ask more; the panel opened again where a press took it away.
    void everyControlOf(EdgeTool tool, const QString& panel)
    {
        AppEnvironment& environment = *m_delegate->environment();
        QSet<QString> pressed;
        QSet<QString> chosen;
        for (int presses = 0; presses < 100; ++presses) {
            if (m_controller->toolPanelController().hostedTool() != tool
                || !m_controller->toolPanelController().panel()->isVisible()) {
                openTool(tool);
                if (HasFatalFailure())
                    return;
            }
            // A press may have chosen another app.
            environment.selection().selectApp(QStringLiteral("com.example.Notes"));
            QAbstractButton* button = nextUnpressed(pressed);
            if (!button)
                return;
            pressed << signature(button);
            const QString title = labelOf(button);
            pressOpening(button, QStringLiteral("\"%1\" in %2").arg(title, panel));
            for (const QPointer<QAction>& item : std::exchange(m_menuItems, {})) {
                if (!item || chosen.contains(title + item->text()))
                    continue;
                chosen << title + item->text();
                actOpening([item] {
                    if (item)
                        item->trigger();
                }, QStringLiteral("\"%1 > %2\" in %3").arg(title, item->text(), panel));
            }
        }
        ADD_FAILURE() << panel.toStdString() << ": still more to press after 100 presses";
    }

    // The menus and pop-ups of the panel's controls that no press opens: each list's context menu
    // (a right click on its first row), every other control's (the Menu key), each combo box's list.
    // Each is looked at as it shows, and closed.
    void everyPopupOf(const QString& panel)
    {
        QWidget* content = panelContent();
        if (!content)
            return;
        const auto allClosed = [] {
            return spinUntil([] { return !QApplication::activePopupWidget(); });
        };
        for (QWidget* stop : TabPlace::stopsInReadingOrder(m_controller->toolPanelController().panel())) {
            if (!content->isAncestorOf(stop) || !stop->isVisible())
                continue;
            const QPointer<QWidget> control(stop);
            const QString name = stop->accessibleName().isEmpty() ? QString::fromLatin1(stop->metaObject()->className())
                                                                  : stop->accessibleName();
            if (auto* combo = qobject_cast<QComboBox*>(stop)) {
                m_step = QStringLiteral("the list of \"%1\" in %2").arg(name, panel);
                combo->showPopup();
                EXPECT_TRUE(allClosed()) << m_step.toStdString() << " stayed open";
            }
            if (!control)
                continue;
            m_step = QStringLiteral("the context menu of \"%1\" in %2").arg(name, panel);
            if (auto* area = qobject_cast<QAbstractScrollArea*>(stop)) {
                QPoint at = area->viewport()->rect().center();
                if (auto* view = qobject_cast<QAbstractItemView*>(stop);
                    view && view->model() && view->model()->rowCount(view->rootIndex()) > 0)
                    at = view->visualRect(view->model()->index(0, 0, view->rootIndex())).center();
                QContextMenuEvent click(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
                QApplication::sendEvent(area->viewport(), &click);
            } else {
                const QPoint at = stop->rect().center();
                QContextMenuEvent key(QContextMenuEvent::Keyboard, at, stop->mapToGlobal(at));
                QApplication::sendEvent(stop, &key);
            }
            EXPECT_TRUE(allClosed()) << m_step.toStdString() << " stayed open";
            m_menuItems.clear();
        }
    }

    void launch()
    {
        m_client->activate(m_device);
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(m_delegate->environment());
        m_controller = dynamic_cast<EdgePanelController*>(m_delegate->edgePanelController());
        ASSERT_TRUE(m_controller);
    }

    // The device window's frame moved to a point of Qt's; the toolbar docked beside it.
    void moveDeviceTo(double x, double y)
    {
        m_client->move(m_device, int(std::lround(x * m_ratio)), int(std::lround(y * m_ratio)));
        ASSERT_TRUE(spinUntil([&] {
            const auto device = shownBounds(m_device);
            const auto toolbar = shownBounds(test::serverWindowOf(m_controller->panel()));
            return device && toolbar && std::abs(device->minX() - x) <= 1
                && (std::abs(toolbar->maxX() + m_controller->attachmentGap() - device->minX()) <= 1
                    || std::abs(device->maxX() + m_controller->attachmentGap() - toolbar->minX()) <= 1);
        })) << "the toolbar did not dock beside the device window";
    }

    void openTool(EdgeTool tool)
    {
        m_delegate->environment()->showTool(tool);
        ASSERT_TRUE(spinUntil([&] { return m_controller->toolPanelController().hostedTool() == tool; }));
    }

    // Each tool's panel, and with `pressing`, every window that its controls open.
    void everyTool(bool pressing)
    {
        AppEnvironment& environment = *m_delegate->environment();
        for (EdgeTool tool : allEdgeTools) {
            openTool(tool);
            if (HasFatalFailure())
                return;
            const QString panel = QStringLiteral("the %1 panel").arg(rawValue(tool));
            expectEveryWindowPlaced(panel);
            // What the panel lists, to open its context menus on.
            EXPECT_TRUE(test::quiet());
            everyPopupOf(panel);
            if (pressing)
                everyControlOf(tool, panel);
            if (HasFatalFailure())
                return;
        }
        environment.closeTool();
    }

    // What the status menu opens, from the menu itself.
    void theStatusMenusWindows()
    {
        StatusMenu* menu = m_delegate->statusMenu();
        ASSERT_TRUE(menu);
        for (QAction* row : menu->rows()) {
            if (row->isSeparator() || !row->isEnabled() || row == menu->command(StatusMenuCommand::quit)
                || row == menu->command(StatusMenuCommand::toggleShowHide))
                continue;
            const QSet<QWidget*> before = windowsShown();
            row->trigger();
            expectEveryWindowPlaced(QStringLiteral("the status menu's \"%1\"").arg(row->text()));
            closeWindowsOpenedSince(before);
        }
    }

    // The consent window with both questions, and the crash prompt, which grows as it shows its
    // report.
    void thePrompts()
    {
        const QSet<QWidget*> before = windowsShown();
        AnalyticsFirstRunWindowController consent(
            nullptr, nullptr,
            FirstRunRequest{.asksAnalytics = true, .asksCrashReports = true, .openPrivacyPage = {}, .onFinish = {}});
        consent.show();
        expectEveryWindowPlaced(QStringLiteral("the consent window"));
        PendingCrashReport report;
        report.crashDate = QDateTime::currentDateTimeUtc();
        TelemetryDialog prompt(QStringLiteral("Quorvel Quit Unexpectedly"));
        auto* view = new CrashReportPromptView(report, [](bool) {}, [] {}, &prompt);
        prompt.setContent(view);
        prompt.present();
        expectEveryWindowPlaced(QStringLiteral("the crash prompt"));
        view->showReportButton()->click();
        expectEveryWindowPlaced(QStringLiteral("the crash prompt showing its report"));
        closeWindowsOpenedSince(before);
    }

    // The Sandbox the tool panel shows; none while it shows another tool.
    SandboxBrowserView* shownSandbox() const
    {
        for (SandboxBrowserView* view : m_controller->toolPanelController().panel()->findChildren<SandboxBrowserView*>())
            if (view->isVisible())
                return view;
        return nullptr;
    }

    // The gallery opened from the screenshot panel, over it, then alone; Quick Look from the
    // Sandbox.
    void theGalleryAndQuickLook()
    {
        AppEnvironment& environment = *m_delegate->environment();
        openTool(EdgeTool::screenshot);
        environment.screenshotSessionController()->setShowsSessionPanel(true);
        const QSet<QWidget*> before = windowsShown();
        environment.showScreenshotSessionGallery();
        expectEveryWindowPlaced(QStringLiteral("the gallery over the screenshot panel"));
        // Open Gallery again brings it up over the panel opened meanwhile.
        openTool(EdgeTool::files);
        expectEveryWindowPlaced(QStringLiteral("the Files panel beside the gallery"));
        environment.showScreenshotSessionGallery();
        expectEveryWindowPlaced(QStringLiteral("the gallery opened again"));
        environment.closeTool();
        expectEveryWindowPlaced(QStringLiteral("the gallery with the panel closed"));
        closeWindowsOpenedSince(before);

        openTool(EdgeTool::sandbox);
        SandboxBrowserView* sandbox = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            sandbox = shownSandbox();
            return sandbox && sandbox->quickLookController();
        })) << "no Sandbox with Quick Look";
        sandbox->quickLook(SandboxItem{.name = QStringLiteral("com.example.Notes.plist"),
                                       .relativePath = QStringLiteral("Library/Preferences/com.example.Notes.plist"),
                                       .kind = SandboxItemKind::file});
        expectEveryWindowPlaced(QStringLiteral("Quick Look over the Sandbox"));
        SandboxPreviewPanel::sharedPreviewPanel().orderOut();
        // The data inspector's sheet, over the Sandbox panel.
        const QSet<QWidget*> beforeSheet = windowsShown();
        sandbox->inspect(SandboxItem{.name = QStringLiteral("com.example.Notes.plist"),
                                     .relativePath = QStringLiteral("Library/Preferences/com.example.Notes.plist"),
                                     .kind = SandboxItemKind::file});
        expectEveryWindowPlaced(QStringLiteral("the data inspector's sheet"));
        closeWindowsOpenedSince(beforeSheet);
        environment.closeTool();
    }

    // The data inspector over the Sandbox, and its value editor over the inspector, with the device
    // window moved after the launch to the screen's left edge and to its right edge, a little down
    // from the top, then back right of the middle: the toolbar docked beside it leaves each window
    // another room.
    void theDataInspectorBesideTheDeviceWindow()
    {
        AppEnvironment& environment = *m_delegate->environment();
        const Rect screen = workArea();
        const auto device = shownBounds(m_device);
        ASSERT_TRUE(device) << "the device window is not on the screen";
        const QString weather = QStringLiteral("com.example.Weather");
        const std::pair<QString, QPointF> placements[] = {
            {QStringLiteral("at the screen's left edge"), QPointF(0, 30)},
            {QStringLiteral("at the screen's right edge"), QPointF(screen.maxX() - device->width(), 30)},
            {QStringLiteral("right of the screen's middle"), QPointF(screen.width() / 2 + 30, 10)},
        };
        for (const auto& [where, at] : placements) {
            moveDeviceTo(at.x(), at.y());
            if (HasFatalFailure())
                return;
            environment.selection().selectApp(weather);
            openTool(EdgeTool::sandbox);
            if (HasFatalFailure())
                return;
            SandboxBrowserView* sandbox = nullptr;
            ASSERT_TRUE(spinUntil([&] {
                sandbox = shownSandbox();
                return sandbox && sandbox->model().session() && sandbox->model().session()->bundleIdentifier == weather;
            })) << "no Sandbox of " << weather.toStdString();
            const QSet<QWidget*> before = windowsShown();
            // A JSON file: its values can be edited.
            sandbox->inspect(SandboxItem{.name = QStringLiteral("forecast.json"),
                                         .relativePath = QStringLiteral("Documents/forecast.json"),
                                         .kind = SandboxItemKind::file});
            expectEveryWindowPlaced(QStringLiteral("the data inspector with the device window ") + where);
            // The value editor, as Return on the first row with a pencil opens it.
            StructuredValueTreeView* tree = nullptr;
            QModelIndex row;
            ASSERT_TRUE(spinUntil([&] {
                QDialog* sheet = sandbox->inspectorSheet();
                tree = sheet ? sheet->findChild<StructuredValueTreeView*>() : nullptr;
                for (row = tree ? tree->treeModel().index(0, 0) : QModelIndex();
                     row.isValid() && !row.data(StructuredValueTreeModel::offersEditRole).toBool();
                     row = tree->indexBelow(row)) {
                }
                return row.isValid();
            })) << "no row of the inspector offers its value to edit";
            tree->setCurrentIndex(row);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(tree, &press);
            expectEveryWindowPlaced(QStringLiteral("the value editor over the data inspector with the device window ")
                                    + where);
            closeWindowsOpenedSince(before);
            environment.closeTool();
        }
        environment.selection().selectApp(QStringLiteral("com.example.Notes"));
    }

    // A dashboard of two wide tools, and a detached panel that a wider tool reuses.
    void theDashboardAndADetachedPanel()
    {
        AppEnvironment& environment = *m_delegate->environment();
        openTool(EdgeTool::workspaces);
        environment.showWorkspaceDashboard(
            {QUuid::createUuid(), QStringLiteral("Checkout"), {EdgeTool::console, EdgeTool::apps}});
        expectEveryWindowPlaced(QStringLiteral("a dashboard of the Console and Apps"));
        environment.closeWorkspaceDashboard();

        openTool(EdgeTool::files);
        ToolPanelController& panel = m_controller->toolPanelController();
        EXPECT_TRUE(test::quiet());
        // Dragged to overlap the toolbar's outer half.
        const Rect toolbar = panelFrame(m_controller->panel());
        const Rect files = panel.frame();
        environment.detachToolPanel(Rect(toolbar.midX() - files.width(), files.minY(), files.width(), files.height()));
        expectEveryWindowPlaced(QStringLiteral("Files detached"));
        openTool(EdgeTool::console);
        expectEveryWindowPlaced(QStringLiteral("the Console in the detached panel"));
        environment.reattachToolPanel();
        environment.closeTool();
    }

    // Where on the server's screen the tool panel's header is taken to drag it: left of its middle,
    // where no button is.
    std::optional<QPoint> headerGrip()
    {
        QWidget* content = m_controller->toolPanelController().hostedContent();
        auto* header = content ? content->findChild<ToolPanelHeader*>() : nullptr;
        if (!header)
            return std::nullopt;
        return m_client->onScreen(header, QPoint(header->width() / 4, header->height() / 2));
    }

    // The left button pressed on the header's grip, the pointer moved to `to` (the server's pixels)
    // and let go, as a person drags: the window manager takes the move over once the press has
    // reached the program, so the pointer moves on towards `to` until the panel follows it. Returns once the program has heard the button go up.
    void dragHeaderTo(QPoint to)
    {
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        const auto before = shownBounds(test::serverWindowOf(toolPanel.panel()));
        const auto from = headerGrip();
        ASSERT_TRUE(before && from) << "the panel is not on the screen";
        ASSERT_TRUE(m_client->press(from->x(), from->y()));
        int step = 0;
        const bool followed = spinUntil([&] {
            step = std::min(step + 1, 10);
            const QPoint at = *from + (to - *from) * step / 10;
            m_client->moveTo(at.x(), at.y());
            const auto now = shownBounds(test::serverWindowOf(toolPanel.panel()));
            return now && (now->minX() != before->minX() || now->minY() != before->minY());
        });
        m_client->moveTo(to.x(), to.y());
        m_client->release();
        ASSERT_TRUE(followed) << "the panel did not follow the pointer";
        ASSERT_TRUE(spinUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }))
            << "the drag did not end";
    }

    // Where the device window comes back when its device boots again: the stand-in's window once it
    // shows, the toolbar docked beside it.
    void waitForDeviceWindow()
    {
        const std::uint32_t gone = m_device;
        ASSERT_TRUE(spinUntil([&] {
            m_device = test::shownDeviceWindow(*m_windowList, m_ratio);
            const auto device = m_device != gone ? shownBounds(m_device) : std::nullopt;
            const auto toolbar = shownBounds(test::serverWindowOf(m_controller->panel()));
            return device && toolbar
                && (std::abs(toolbar->maxX() + m_controller->attachmentGap() - device->minX()) <= 1
                    || std::abs(device->maxX() + m_controller->attachmentGap() - toolbar->minX()) <= 1);
        })) << "the toolbar did not dock beside the device window that came back";
    }

    // A panel detached by its header, and the toolbar meeting it: docked under it beside a device
    // window moved there, shown again once the device is shut down and booted, the panel dragged
    // over the toolbar and past the screen's right edge. The panel moves clear of the toolbar, and
    // keeps its header's controls on the screen.
    void aDetachedPanelMeetingTheToolbar()
    {
        AppEnvironment& environment = *m_delegate->environment();
        ToolPanelController& toolPanel = m_controller->toolPanelController();
        const Rect screen = workArea();
        moveDeviceTo(screen.width() / 2 + 30, 10);
        if (HasFatalFailure())
            return;
        openTool(EdgeTool::files);
        ASSERT_TRUE(test::quiet());
        ASSERT_TRUE(spinUntil([&] { return shownBounds(test::serverWindowOf(toolPanel.panel())).has_value(); }));
        const QPoint nudge(int(std::lround(-40 * m_ratio)), int(std::lround(20 * m_ratio)));
        const auto grip = [&] { return headerGrip().value_or(QPoint()); };
        dragHeaderTo(grip() + nudge);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(spinUntil([&] { return environment.toolPanelPlacement().isDetached(); }))
            << "the drag did not detach";
        expectEveryWindowPlaced(QStringLiteral("Files detached by its header"));

        // The device window moved right of the panel: the toolbar docks on its left, across the
        // middle of the panel.
        const auto detached = shownBounds(test::serverWindowOf(toolPanel.panel()));
        const auto docked = shownBounds(test::serverWindowOf(m_controller->panel()));
        ASSERT_TRUE(detached && docked) << "the panel or the toolbar is not on the screen";
        const Rect panel = *detached;
        const Rect toolbar = *docked;
        moveDeviceTo(std::round(panel.midX() + toolbar.width() / 2 + m_controller->attachmentGap()), 20);
        if (HasFatalFailure())
            return;
        expectEveryWindowPlaced(
            QStringLiteral("the device window moved so that the toolbar docks under the detached panel"));
        moveDeviceTo(0, 30);
        if (HasFatalFailure())
            return;
        expectEveryWindowPlaced(QStringLiteral("the device window moved to the screen's left edge"));

        // The device shut down and booted again: its window goes, the toolbar with it, and both come
        // back.
        test::simctl({QStringLiteral("shutdown"), test::demo::phone});
        EXPECT_TRUE(spinUntil([&] { return !m_controller->panel()->isVisible(); })) << "the toolbar stayed";
        expectEveryWindowPlaced(QStringLiteral("the device shut down"));
        test::simctl({QStringLiteral("boot"), test::demo::phone});
        waitForDeviceWindow();
        if (HasFatalFailure())
            return;
        expectEveryWindowPlaced(QStringLiteral("the device booted again"));
        moveDeviceTo(std::round(panel.midX() + toolbar.width() / 2 + m_controller->attachmentGap()), 20);
        if (HasFatalFailure())
            return;
        expectEveryWindowPlaced(QStringLiteral("the device window moved under the detached panel once more"));

        // Dragged with its middle onto the toolbar's, then to the screen's right edge.
        ASSERT_TRUE(environment.expandedTool() == EdgeTool::files && toolPanel.panel()->isVisible());
        const auto overToolbar = [&] {
            const auto now = shownBounds(test::serverWindowOf(toolPanel.panel()));
            const auto bar = shownBounds(test::serverWindowOf(m_controller->panel()));
            if (!now || !bar)
                return grip();
            return grip() + QPoint(int(std::lround((bar->midX() - now->midX()) * m_ratio)), 0);
        };
        dragHeaderTo(overToolbar());
        if (HasFatalFailure())
            return;
        expectEveryWindowPlaced(QStringLiteral("the detached panel dragged over the toolbar"));
        dragHeaderTo(QPoint(int(std::lround((screen.maxX()) * m_ratio)) - 1, grip().y()));
        if (HasFatalFailure())
            return;
        expectEveryWindowPlaced(QStringLiteral("the detached panel dragged to the screen's right edge"));

        environment.reattachToolPanel();
        environment.closeTool();
    }

    void TestBody() override
    {
        launch();
        if (HasFatalFailure())
            return;
        m_delegate->environment()->selection().selectApp(QStringLiteral("com.example.Notes"));
        const Rect screen = workArea();
        // The device window at the screen's left edge, then right of the middle, where the toolbar
        // leaves little room on either side: every window each panel's controls open, at both.
        moveDeviceTo(0, 10);
        if (HasFatalFailure())
            return;
        everyTool(true);
        moveDeviceTo(screen.width() / 2 + 30, 10);
        if (HasFatalFailure())
            return;
        everyTool(true);
        theStatusMenusWindows();
        thePrompts();
        theGalleryAndQuickLook();
        theDataInspectorBesideTheDeviceWindow();
        if (HasFatalFailure())
            return;
        theDashboardAndADetachedPanel();
        aDetachedPanelMeetingTheToolbar();
    }

protected:
    ShownWindows m_shown;
    std::unique_ptr<X11WindowList> m_windowList;
    std::unique_ptr<test::XTestClient> m_client;
    std::unique_ptr<AppDelegate> m_delegate;
    EdgePanelController* m_controller = nullptr;
    std::uint32_t m_device = 0;
    double m_ratio = 1;
    QList<QPointer<QAction>> m_menuItems; // the items a press's menu offered that ask more
    QPointer<QWidget> m_lookingAt; // the menu or pop-up being looked at
    QString m_step = QStringLiteral("the launch"); // what opened the menus that show
};

// Registered only in the copy that runs on the server, so a plain run never lists it.
[[maybe_unused]] const bool everyWindowScenarioRegistered =
    test::registerCopyScenario<EveryWindowScenario>(everyWindowVariable, "EveryWindowScenario", "Walk");

} // namespace
} // namespace quorvel
