#include "ui-kit/WindowPlacement.h"

#include "ui-kit/FittingScrollArea.h"
#include "ui-kit/LongWordBreaks.h"

#include "platform/X11WindowHints.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quorvel {

namespace {

QPoint clampInto(QPoint origin, const QSize& frame, const QRect& available)
{
    origin.setX(std::clamp(origin.x(), available.left(), std::max(available.left(), available.right() + 1 - frame.width())));
    origin.setY(std::clamp(origin.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frame.height())));
    return origin;
}

double distance(QPoint a, QPoint b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// The parts of the available area left, right, above and below the toolbar, a gap away from it; the
// whole area when the toolbar is not on it or leaves no room at all.
QList<QRect> roomsBeside(const QRect& available, const QRect& toolbar, int gap)
{
    if (toolbar.isNull() || !toolbar.intersects(available))
        return {available};
    const QRect rooms[] = {
        QRect(available.topLeft(), QPoint(toolbar.left() - gap - 1, available.bottom())),
        QRect(QPoint(toolbar.right() + 1 + gap, available.top()), available.bottomRight()),
        QRect(available.topLeft(), QPoint(available.right(), toolbar.top() - gap - 1)),
        QRect(QPoint(available.left(), toolbar.bottom() + 1 + gap), available.bottomRight()),
    };
    QList<QRect> result;
    for (const QRect& room : rooms) {
        if (room.isValid())
            result << room;
    }
    return result.isEmpty() ? QList<QRect>{available} : result;
}

// Between a menu and the toolbar: enough that the rounding to the server's pixels at a fractional
// scale never lays one over the other.
constexpr int popupGap = 4;

int gapBesidePanels()
{
    // About a line of text between a window and a panel.
    return QFontMetrics(QApplication::font()).height();
}

QScreen* screenOf(const QWidget* window)
{
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

bool isFixed(int minimum, int maximum)
{
    return minimum == maximum;
}

// The height a window whose text wraps needs at a width. At a scale that is not whole the width
// comes back from the server's pixels rounded, perhaps a pixel narrower, where the text may take
// another line: the height holds the text at that width too.
int heightHoldingText(const QWidget* window, const QLayout& layout, int width)
{
    const QScreen* screen = screenOf(window);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1;
    return layout.totalHeightForWidth(ratio == std::floor(ratio) ? width : width - 1);
}

// Gives the window the client size, lowering a minimum that would keep it larger; a window whose
// text wraps grows taller as it gets narrower.
void resizeWindow(QWidget* window, QSize size)
{
    if (QLayout* layout = window->layout(); layout && layout->hasHeightForWidth() && size.width() < window->width())
        size.setHeight(std::max(size.height(), heightHoldingText(window, *layout, size.width())));
    const bool fixedWidth = isFixed(window->minimumWidth(), window->maximumWidth());
    const bool fixedHeight = isFixed(window->minimumHeight(), window->maximumHeight());
    if (fixedWidth && fixedHeight) {
        // One change, which the window may answer with a height of its own.
        window->setFixedSize(size);
        return;
    }
    if (fixedWidth)
        window->setFixedWidth(size.width());
    else
        window->setMinimumWidth(std::min(window->minimumWidth(), size.width()));
    if (fixedHeight)
        window->setFixedHeight(size.height());
    else
        window->setMinimumHeight(std::min(window->minimumHeight(), size.height()));
    window->resize(size);
}

// The window manager's frame around the window as the widget knows it, if it knows one. While the
// window manager takes the window (the first time or again), Qt may measure a frame it has not sized
// yet, or the window's own size on the server, which lags behind the widget's: a "frame" at the
// client area's corner, smaller than the client area or larger. Taken for the frame, it made a
// window past the screen's edge look as if it fitted.
std::optional<QMargins> knownFrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frame.topLeft() == client.topLeft() || !frame.contains(client))
        return std::nullopt;
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// A top-level window's position is its frame's once the widget knows the frame; a window that exists
// on the server but is not known framed yet takes the position for its client area, so its title bar
// would stand above the point. Read as the widget reads it (pos(), move()): its window on the server
// may know no frame yet while the widget keeps the one it last had (a window made anew as it shows).
bool positionIsTheClientAreas(const QWidget* window)
{
    return window->testAttribute(Qt::WA_WState_Created)
        && window->frameGeometry().topLeft() == window->geometry().topLeft();
}

void moveFrameTo(QWidget* window, QPoint topLeft)
{
    if (positionIsTheClientAreas(window)) {
        const QMargins expected = WindowPlacement::decorations(window);
        topLeft += QPoint(expected.left(), expected.top());
    }
    window->move(topLeft);
}

// The frame the window stands in, read as moveFrameTo places it: taken for the frame's, the client
// area's position would find a window placed against the screen's right or bottom edge past it, and
// each correction would move it a title bar's height further down.
QRect currentFrame(const QWidget* window)
{
    const QMargins margins = WindowPlacement::decorations(window);
    QPoint topLeft = window->pos();
    if (positionIsTheClientAreas(window))
        topLeft -= QPoint(margins.left(), margins.top());
    return QRect(topLeft, window->size().grownBy(margins));
}

// A message box sizes itself anew at every layout request, back to the size it wants: one made
// narrower or lower keeps its width, its layout run and its height fitted to its text by the keeper
// instead.
const char* const keptNarrowProperty = "quorvelKeptNarrow";
// How often in a row the keeper has put the window back since it was last seen where it belongs,
// and how often of those from one frame the window was seen in each time.
const char* const correctionsProperty = "quorvelKeeperCorrections";
const char* const insistedProperty = "quorvelKeeperInsisted";
const char* const putBackToProperty = "quorvelKeeperPutBackTo";
// How often in a row the keeper has looked again for the server to show the window where Qt sees it.
const char* const waitedProperty = "quorvelKeeperWaited";
// Placed by place(): clear of the panels where it can be, also when a panel moves over it later.
const char* const clearOfPanelsProperty = "quorvelClearOfPanels";

// Qt's message box keeps its texts on lines as wide as it wants and cuts them in a box given less:
// in a box of `size` its texts wrap to its width, its buttons stand one above the other (their
// titles shortened where one alone is too wide), its icon goes where that is still too wide, and
// the informative text (or the only text) scrolls where it is taller than the room. The keeper lays
// such a box out from then on. Nothing for other windows, or for a box that has the size it wants.
void fitMessageText(QWidget* window, QSize size)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    auto* grid = box ? qobject_cast<QGridLayout*>(box->layout()) : nullptr;
    if (!grid)
        return;
    const auto neededWidth = [grid] {
        grid->activate();
        return grid->totalMinimumSize().width();
    };
    const auto neededHeight = [grid](int width) {
        grid->activate();
        return grid->hasHeightForWidth() ? grid->totalHeightForWidth(width) : grid->totalMinimumSize().height();
    };
    if (size.width() >= neededWidth() && size.height() >= neededHeight(size.width()))
        return;
    box->setProperty(keptNarrowProperty, true);
    // The box sets its labels to keep their lines whenever it lays itself out.
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QSizePolicy wraps(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wraps.setHeightForWidth(true);
    for (QLabel* label : {informative, text}) {
        if (label) {
            label->setWordWrap(true);
            label->setSizePolicy(wraps);
            // The room kept for the title is what the window does not have.
            label->setMinimumWidth(0);
            breakLongWords(label, size.width() / 2);
        }
    }
    // Still narrower than its buttons side by side: one above the other, then without the icon.
    if (size.width() < neededWidth())
        if (auto* buttons = box->findChild<QDialogButtonBox*>())
            buttons->setOrientation(Qt::Vertical);
    if (size.width() < neededWidth())
        if (auto* icon = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
            icon->hide();
    // Buttons whose titles alone are wider than the box show them shortened, whole in their tool
    // tips and accessible names.
    if (const int over = neededWidth() - size.width(); over > 0) {
        int widest = 0;
        for (QAbstractButton* button : box->buttons())
            widest = std::max(widest, button->minimumSizeHint().width());
        for (QAbstractButton* button : box->buttons()) {
            const int excess = button->minimumSizeHint().width() - (widest - over);
            if (excess <= 0)
                continue;
            const QString title = button->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
            if (button->accessibleName().isEmpty())
                button->setAccessibleName(title);
            button->setToolTip(title);
            const int room = std::max(1, button->fontMetrics().horizontalAdvance(title) - excess);
            button->setText(
                button->fontMetrics().elidedText(title, Qt::ElideRight, room).replace(u'&', QStringLiteral("&&")));
        }
    }
    QLabel* scrolled = informative ? informative : text;
    if (!scrolled
        || qobject_cast<FittingScrollArea*>(scrolled->parentWidget() ? scrolled->parentWidget()->parentWidget() : nullptr))
        return;
    const int index = grid->indexOf(scrolled);
    if (neededHeight(size.width()) <= size.height() || index < 0)
        return;
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    delete grid->takeAt(index);
    auto* scroll = new FittingScrollArea(box);
    scroll->setWidget(scrolled);
    scrolled->setAutoFillBackground(false);
    grid->addWidget(scroll, row, column, rowSpan, columnSpan);
    scroll->show();
}

// A file chooser narrower than its rows want lets its folder list take the room there is and
// leaves out, as far as it must, what only helps: the side bar of places, the view buttons, the
// labels beside the folder, the file types and the name, the new-folder and forward buttons; then it
// stands its answers one above the other. The list, the folder, the name and the answers stay.
void fitFileChooser(QWidget* window, QSize size)
{
    auto* chooser = qobject_cast<QFileDialog*>(window);
    QLayout* layout = chooser ? chooser->layout() : nullptr;
    const auto fits = [&] {
        layout->activate();
        return size.width() >= layout->totalMinimumSize().width();
    };
    if (!layout || fits())
        return;
    // The folder's list names the whole path.
    if (auto* folder = chooser->findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
        folder->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        folder->setMinimumContentsLength(8);
    }
    for (const char* part : {"sidebar", "listModeButton", "detailModeButton", "lookInLabel", "fileTypeLabel",
                             "newFolderButton", "fileNameLabel", "forwardButton"}) {
        if (fits())
            return;
        if (auto* widget = chooser->findChild<QWidget*>(QLatin1String(part)))
            widget->hide();
    }
    if (auto* buttons = chooser->findChild<QDialogButtonBox*>(); buttons && !fits())
        buttons->setOrientation(Qt::Vertical);
}

// Sizes and moves the window to the frame the rule gives for `wanted`, in at most two rounds: a
// window may answer a new width with another height. Returns the frame it took.
QRect apply(QWidget* window, const QRect& wanted, const QRect& available, const QList<QRect>& panels)
{
    const QMargins margins = WindowPlacement::decorations(window);
    const QRect toolbar = WindowPlacement::toolbarFrame();
    const int gap = gapBesidePanels();
    QRect frame = WindowPlacement::fittedFrame(wanted, available, toolbar, panels, gap);
    fitMessageText(window, frame.size().shrunkBy(margins));
    fitFileChooser(window, frame.size().shrunkBy(margins));
    for (int round = 0; round < 2 && frame.size() != window->size().grownBy(margins); ++round) {
        resizeWindow(window, frame.size().shrunkBy(margins));
        frame = WindowPlacement::fittedFrame(QRect(frame.topLeft(), window->size().grownBy(margins)), available,
                                             toolbar, panels, gap);
    }
    moveFrameTo(window, frame.topLeft());
    return frame;
}

// The size a window's content takes at the window's width, its height left as it is where a part of
// it scrolls; the window's own size for a window without a layout.
QSize contentSize(QWidget* window)
{
    QLayout* layout = window->layout();
    if (!layout)
        return window->size();
    layout->activate();
    const QSize minimum = layout->totalMinimumSize();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(window->width()) : minimum.height();
    const QList<QAbstractScrollArea*> areas = window->findChildren<QAbstractScrollArea*>();
    const bool scrolls = std::any_of(areas.begin(), areas.end(), [](const QAbstractScrollArea* area) { return area->isVisible(); });
    return {minimum.width(), scrolls ? std::min(height, window->height()) : height};
}

// Whether the X server shows the window where Qt sees it (always off X11). The window manager puts a
// window it takes into a new frame at the screen's corner before it places and maps it there, and
// Qt may take that corner for the window's place (a window shown again soon after it was hidden);
// moved from there, the window would really stand elsewhere than it was.
bool shownWhereQtSeesIt(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    const std::optional<X11WindowState> state = handle ? x11WindowState(handle) : std::nullopt;
    const std::optional<QPoint> onServer = handle ? x11ClientAreaOnRoot(handle) : std::nullopt;
    const QScreen* screen = screenOf(window);
    if (!state || !onServer || !screen)
        return true;
    // Qt scales about each screen's corner, which stands at one point in both pixels.
    const QPointF corner = screen->geometry().topLeft();
    const QPointF server = corner + (QPointF(*onServer) - corner) / handle->devicePixelRatio();
    const QPointF seen = window->geometry().topLeft();
    return state->viewable && std::abs(server.x() - seen.x()) <= 1 && std::abs(server.y() - seen.y()) <= 1;
}

// Whether a window breaks the rule: past its screen's available area, under the toolbar, or too
// small for its content.
bool needsKeeping(QWidget* window)
{
    const QScreen* screen = screenOf(window);
    if (!screen)
        return false;
    const QRect frame = currentFrame(window);
    const QRect toolbar = WindowPlacement::toolbarFrame();
    const QSize content = contentSize(window);
    return !WindowPlacement::availableArea(screen).contains(frame) || (toolbar.isValid() && toolbar.intersects(frame))
        || content.width() > window->width() || content.height() > window->height();
}

// The windows that keepWindowsClearOf looks after: decorated top-level windows, not our panels.
bool isKeptWindow(const QWidget* widget)
{
    if (!widget || !widget->isWindow() || widget->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

// Fits every window of ours as it is about to be mapped (after Qt and the window itself have sized
// and placed it: a QWindow's show event comes just before the map), and moves the shown ones out
// from under the toolbar when the toolbar shows or moves.
class WindowKeeper : public QObject {
public:
    // Made by the first keepWindowsClearOf; nothing before it.
    static WindowKeeper* instance(bool make = false)
    {
        static QPointer<WindowKeeper> keeper;
        if (!keeper && make && qApp) {
            keeper = new WindowKeeper;
            keeper->setParent(qApp);
            qApp->installEventFilter(keeper);
        }
        return keeper;
    }

    void setToolbar(QWidget* toolbar)
    {
        if (m_toolbar)
            m_toolbar->removeEventFilter(this);
        m_toolbar = toolbar;
        if (toolbar)
            toolbar->installEventFilter(this);
    }

    QWidget* toolbar() const { return m_toolbar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the window's own handlers set what the window manager reads as it takes the window,
        // and before Qt maps it: a window of ours shown again soon after it was hidden waits for the
        // window manager to let go of it first.
        // Menus and tool tips pass the window manager by.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            auto* shown = static_cast<QWidget*>(watched);
            if (shown->windowType() == Qt::Popup)
                WindowPlacement::keepPopupClear(shown);
            else if (shown->windowType() != Qt::ToolTip
                     && !shown->windowFlags().testFlag(Qt::X11BypassWindowManagerHint))
                waitUntilWithdrawn(shown->windowHandle(), withdrawalWaitMs);
        }
        if (watched == m_toolbar) {
            if (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize)
                scheduleClearing();
            return false;
        }
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            const auto* shown = static_cast<QWindow*>(watched);
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->windowHandle() == shown) {
                    if (isKeptWindow(widget)) {
                        // Sized by itself again as it shows.
                        widget->setProperty(keptNarrowProperty, QVariant());
                        forgetCorrections(widget);
                        WindowPlacement::keepClear(widget);
                    } else if (isPanel(widget)) {
                        scheduleClearing();
                    }
                    break;
                }
            }
        } else if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()
                   && watched->property(keptNarrowProperty).toBool()) {
            keepNarrow(static_cast<QWidget*>(watched));
            return true;
        } else if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && watched->isWidgetType()) {
            // A shown window sized again (its text fitted, a report shown, its layout settled) or put
            // back by the window manager where it showed first may stand past the screen's edge,
            // under the toolbar or with its content cut; a panel that moves may come over a window.
            auto* widget = static_cast<QWidget*>(watched);
            if (!widget->isVisible())
                return false;
            if (isKeptWindow(widget))
                scheduleKeeping(widget);
            else if (isPanel(widget))
                scheduleClearing();
        }
        return false;
    }

private:
    // What the layout request would have done, at the width the window was given.
    static void keepNarrow(QWidget* window)
    {
        QLayout* layout = window->layout();
        if (!layout)
            return;
        layout->activate();
        if (!layout->hasHeightForWidth())
            return;
        int height = heightHoldingText(window, *layout, window->width());
        if (QScreen* screen = screenOf(window)) {
            const QMargins margins = WindowPlacement::decorations(window);
            height =
                std::min(height, WindowPlacement::availableArea(screen).height() - margins.top() - margins.bottom());
        }
        window->setFixedHeight(height);
    }

    // Our other windows that stay above every window: the tool panel, a detached panel, Quick Look.
    // The passing ghosts of a panel's morph take no clicks and hide nothing for long.
    static bool isPanel(const QWidget* widget)
    {
        return widget->isWindow() && widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint)
            && !widget->testAttribute(Qt::WA_TransparentForMouseEvents) && widget->windowType() != Qt::Popup
            && widget->windowType() != Qt::ToolTip;
    }

    // Once the toolbar's and the panels' frames are settled for this turn of the event loop: a
    // window under the toolbar moves out from under it, and one placed clear of the panels that a
    // panel now covers moves clear of them again.
    void scheduleClearing()
    {
        if (m_clearingScheduled)
            return;
        m_clearingScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_clearingScheduled = false;
            const QRect toolbar = WindowPlacement::toolbarFrame();
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (!isKeptWindow(widget) || !widget->isVisible())
                    continue;
                if (toolbar.isValid() && currentFrame(widget).intersects(toolbar))
                    WindowPlacement::keepClear(widget);
                else if (widget->property(clearOfPanelsProperty).toBool())
                    keepClearOfPanels(widget);
            }
        });
    }

    static void forgetCorrections(QWidget* window)
    {
        for (const char* property : {correctionsProperty, insistedProperty, putBackToProperty, waitedProperty})
            window->setProperty(property, QVariant());
    }

    // Once the window's size and place are settled for this turn of the event loop. A window the
    // window manager keeps putting back to one frame is left there after a few tries, until it shows
    // again or is seen where it belongs; one seen elsewhere each time (a busy window manager's late
    // answers to earlier requests) is placed again a while longer.
    void scheduleKeeping(QWidget* window)
    {
        if (m_keeping.contains(window))
            return;
        m_keeping << window;
        QTimer::singleShot(0, this, [this] {
            for (const QPointer<QWidget>& window : std::exchange(m_keeping, {})) {
                if (!window || !window->isVisible())
                    continue;
                const int corrections = window->property(correctionsProperty).toInt();
                if (!needsKeeping(window)) {
                    forgetCorrections(window);
                    continue;
                }
                if (!shownWhereQtSeesIt(window) && waitForTheServer(window))
                    continue;
                const QRect seen = currentFrame(window);
                const int insisted = window->property(putBackToProperty).toRect() == seen
                    ? window->property(insistedProperty).toInt() + 1
                    : 0;
                if (corrections >= maximumCorrections || insisted >= maximumInsisted)
                    continue;
                window->setProperty(correctionsProperty, corrections + 1);
                window->setProperty(insistedProperty, insisted);
                window->setProperty(putBackToProperty, seen);
                WindowPlacement::keepClear(window);
            }
        });
    }

    // Looks again in a moment, a while at most, at a window the server does not show where Qt sees
    // it: the window manager is still taking it, or a request to move it is on its way.
    bool waitForTheServer(QWidget* window)
    {
        const int waited = window->property(waitedProperty).toInt();
        if (waited >= maximumWaits)
            return false;
        window->setProperty(waitedProperty, waited + 1);
        QTimer::singleShot(serverWaitMs, this, [this, window = QPointer<QWidget>(window)] {
            if (window)
                scheduleKeeping(window);
        });
        return true;
    }

    // Where a panel moved over a window that was placed clear of the panels: the nearest spot clear of
    // them all, if there is one; else it stays, under the panel that came over it.
    static void keepClearOfPanels(QWidget* window)
    {
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return;
        const QList<QRect> panels = WindowPlacement::panelFrames(window);
        const QRect frame = currentFrame(window);
        const QScreen* screen = screenOf(window);
        if (!screen
            || std::none_of(panels.begin(), panels.end(), [&](const QRect& panel) { return panel.intersects(frame); }))
            return;
        const QRect available = WindowPlacement::availableArea(screen);
        const QRect clear = WindowPlacement::fittedFrame(frame, available, WindowPlacement::toolbarFrame(), panels,
                                                         gapBesidePanels());
        if (std::none_of(panels.begin(), panels.end(), [&](const QRect& panel) { return panel.intersects(clear); }))
            apply(window, frame, available, panels);
    }

    static constexpr int maximumCorrections = 12;
    static constexpr int maximumInsisted = 3;
    static constexpr int maximumWaits = 40;
    static constexpr int serverWaitMs = 50;
    static constexpr int withdrawalWaitMs = 2000;

    QPointer<QWidget> m_toolbar;
    bool m_clearingScheduled = false;
    QList<QPointer<QWidget>> m_keeping;
};

} // namespace

QRect WindowPlacement::fittedFrame(const QRect& wanted, const QRect& available, const QRect& toolbar,
                                   const QList<QRect>& panels, int gap)
{
    const QList<QRect> rooms = roomsBeside(available, toolbar, gap);
    QSize size = wanted.size().boundedTo(available.size());
    const auto holds = [&size](const QRect& room) {
        return size.width() <= room.width() && size.height() <= room.height();
    };
    if (std::none_of(rooms.begin(), rooms.end(), holds)) {
        // The room that keeps most of the window; of two that keep as much, the nearer one.
        std::optional<QRect> best;
        qint64 bestArea = 0;
        double bestDistance = 0;
        for (const QRect& room : rooms) {
            const QSize kept = size.boundedTo(room.size());
            const qint64 area = qint64(kept.width()) * kept.height();
            const double away = distance(room.center(), wanted.center());
            if (!best || area > bestArea || (area == bestArea && away < bestDistance)) {
                best = room;
                bestArea = area;
                bestDistance = away;
            }
        }
        size = size.boundedTo(best->size());
    }

    const QPoint from = wanted.topLeft();
    std::optional<QPoint> clearOfAll;
    std::optional<QPoint> clearOfToolbar;
    double allDistance = 0;
    double toolbarDistance = 0;
    const auto consider = [&](const QRect& room, QPoint candidate) {
        const QPoint origin = clampInto(candidate, size, room);
        const QRect rect(origin, size);
        const double away = distance(origin, from);
        if (!clearOfToolbar || away < toolbarDistance) {
            clearOfToolbar = origin;
            toolbarDistance = away;
        }
        const bool clear =
            std::none_of(panels.begin(), panels.end(), [&](const QRect& panel) { return panel.intersects(rect); });
        if (clear && (!clearOfAll || away < allDistance)) {
            clearOfAll = origin;
            allDistance = away;
        }
    };
    for (const QRect& room : rooms) {
        if (!holds(room))
            continue;
        consider(room, from);
        for (const QRect& panel : panels) {
            consider(room, {panel.left() - gap - size.width(), from.y()});
            consider(room, {panel.right() + 1 + gap, from.y()});
            consider(room, {from.x(), panel.top() - gap - size.height()});
            consider(room, {from.x(), panel.bottom() + 1 + gap});
        }
    }
    return QRect(clearOfAll.value_or(clearOfToolbar.value_or(from)), size);
}

QRect WindowPlacement::availableArea(const QScreen* screen)
{
    QRect area = screen->availableGeometry();
    // Qt's pixels fall between the server's: a frame's edges and size each reach the server rounded,
    // and may together end a pixel past the edge they were placed against.
    if (const qreal ratio = screen->devicePixelRatio(); ratio != std::floor(ratio))
        area.adjust(0, 0, -1, -1);
    return area;
}

QRect WindowPlacement::clearOfToolbar(const QRect& wanted, const QRect& available)
{
    return fittedFrame(wanted, available, toolbarFrame(), {}, gapBesidePanels());
}

QList<QRect> WindowPlacement::panelFrames(const QWidget* except)
{
    QList<QRect> frames;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == except || !widget->isVisible() || !widget->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            continue;
        // The whole window, clear parts included: they take the clicks above what lies under them.
        frames << widget->frameGeometry();
    }
    return frames;
}

QMargins WindowPlacement::decorations(const QWidget* window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint))
        return {};
    // The frame the widget knows, which its position and moves take in.
    if (const std::optional<QMargins> known = knownFrameMargins(window))
        return *known;
    // Before the window manager has framed it: a thin border, and a title in its font unless the
    // window asks for none.
    const int line = QFontMetrics(QApplication::font()).height();
    const int border = std::max(1, line / 4);
    const bool titled = !flags.testFlag(Qt::CustomizeWindowHint) || flags.testFlag(Qt::WindowTitleHint);
    return {border, titled ? line * 3 / 2 + border : border, border, border};
}

namespace {

struct CentredPlacement {
    QRect available;
    QRect wanted;
    QList<QRect> panels;
};

std::optional<CentredPlacement> centredPlacement(const QWidget* window)
{
    QScreen* screen = screenOf(window);
    if (!screen)
        return std::nullopt;
    const QRect available = WindowPlacement::availableArea(screen);
    const QSize frame = window->size().grownBy(WindowPlacement::decorations(window));
    const QPoint centred = available.topLeft()
        + QPoint((available.width() - frame.width()) / 2, (available.height() - frame.height()) / 2);
    return CentredPlacement{available, QRect(centred, frame), WindowPlacement::panelFrames(window)};
}

} // namespace

QRect WindowPlacement::placedFrame(const QWidget* window)
{
    const auto placement = centredPlacement(window);
    if (!placement)
        return currentFrame(window);
    return fittedFrame(placement->wanted, placement->available, toolbarFrame(), placement->panels, gapBesidePanels());
}

void WindowPlacement::place(QWidget* window)
{
    const auto placement = centredPlacement(window);
    if (!placement)
        return;
    const QRect placed = apply(window, placement->wanted, placement->available, placement->panels);
    window->setProperty(clearOfPanelsProperty, true);
    const bool clear = std::none_of(placement->panels.begin(), placement->panels.end(),
                                    [&](const QRect& panel) { return panel.intersects(placed); });
    // Kept above the panels where it cannot stand beside them.
    if (!clear)
        setKeptAbove(window, true);
}

void WindowPlacement::setKeptAbove(QWidget* window, bool above)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == above)
        return;
    const Qt::WindowFlags flags = window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, above);
    if (!window->isVisible() || !window->windowHandle()) {
        window->setWindowFlags(flags);
        return;
    }
    // Told to the window system in place (on X11 a request to change the window's state), and on
    // top of the windows kept above, where showing it again would have put it.
    window->overrideWindowFlags(flags);
    window->windowHandle()->setFlags(flags);
    if (above)
        window->raise();
}

void WindowPlacement::keepWindowsClearOf(QWidget* toolbar)
{
    if (WindowKeeper* keeper = WindowKeeper::instance(true))
        keeper->setToolbar(toolbar);
}

QRect WindowPlacement::toolbarFrame()
{
    const WindowKeeper* keeper = WindowKeeper::instance();
    const QWidget* toolbar = keeper ? keeper->toolbar() : nullptr;
    return toolbar && toolbar->isVisible() ? toolbar->frameGeometry() : QRect();
}

void WindowPlacement::keepPopupClear(QWidget* popup)
{
    const QRect toolbar = toolbarFrame();
    const QScreen* screen = screenOf(popup);
    const QRect frame = popup->geometry();
    if (!screen || !toolbar.isValid() || !frame.intersects(toolbar))
        return;
    const QRect clear = fittedFrame(frame, WindowPlacement::availableArea(screen), toolbar, {}, popupGap);
    if (clear.size() == frame.size() && !clear.intersects(toolbar))
        popup->move(clear.topLeft());
}

void WindowPlacement::keepClear(QWidget* window)
{
    QScreen* screen = screenOf(window);
    if (!screen || !needsKeeping(window))
        return;
    // A window cut short asks for what its content needs, and is given what there is room for (a
    // message box's text wrapped and scrolled).
    const QMargins margins = decorations(window);
    const QSize wanted = window->size().expandedTo(contentSize(window)).grownBy(margins);
    // A window of its own keeps clear of every panel where it can; a sheet or message box stays by
    // the panel it belongs to.
    apply(window, QRect(currentFrame(window).topLeft(), wanted), WindowPlacement::availableArea(screen),
          window->parentWidget() ? QList<QRect>{} : panelFrames(window));
}

} // namespace quorvel
