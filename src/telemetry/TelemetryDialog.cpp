#include "telemetry/TelemetryDialog.h"

#include "ui-kit/FocusRing.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace quorvel {

namespace {

// Tells whether the application is handling a request to quit: the request reaches the application
// object as a Quit event, and QApplication closes every window before it ends the event loop.
class QuitRequestWatcher : public QObject {
public:
    static bool isQuitting()
    {
        const QuitRequestWatcher* watcher = instance();
        return watcher && watcher->m_quitting;
    }
    // Watches from the first dialog on.
    static void install() { instance(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && !m_quitting) {
            m_quitting = true;
            // Over once the windows are closed and the loop ends, or, when another window refused,
            // once the loop turns again.
            QTimer::singleShot(0, this, [this] { m_quitting = false; });
            connect(
                QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { m_quitting = false; },
                Qt::SingleShotConnection);
        }
        return false;
    }

private:
    static QuitRequestWatcher* instance()
    {
        static QPointer<QuitRequestWatcher> watcher;
        if (!watcher && QCoreApplication::instance()) {
            watcher = new QuitRequestWatcher;
            watcher->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watcher);
        }
        return watcher;
    }

    bool m_quitting = false;
};

} // namespace

TelemetryDialog::TelemetryDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    QuitRequestWatcher::install();
    setWindowTitle(title);
    // No title bar: openbox puts a close button on every title bar it draws, whatever the Motif
    // hints say, and closing is ignored here. The content's heading carries the title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No Tab stop of its own: Tab goes from control to control, and the area follows it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll);
}

void TelemetryDialog::setContent(QWidget* content)
{
    m_scroll->setWidget(content);
    // The window's own background and edge show through.
    content->setAutoFillBackground(false);
    m_contentWidth = content->minimumWidth() == content->maximumWidth() ? content->minimumWidth() : 0;
}

void TelemetryDialog::fitToContent()
{
    QWidget* content = m_scroll->widget();
    if (!content)
        return;
    const QMargins edge = layout()->contentsMargins();
    const int barWidth = m_scroll->verticalScrollBar()->sizeHint().width();
    // A content of fixed width keeps it, as far as the room the window is given allows; the
    // layout's own wish may be wider.
    if (m_contentWidth > 0)
        content->setFixedWidth(m_contentWidth);
    if (content->layout())
        content->layout()->activate();
    int width =
        m_contentWidth > 0 ? m_contentWidth : std::max(content->minimumSizeHint().width(), content->sizeHint().width());
    // Narrowed, the content grows taller: the scroll bar's room is kept beside it from the start.
    const bool narrowed = m_widthLimit && width + edge.left() + edge.right() > *m_widthLimit;
    if (narrowed) {
        width = std::max(1, *m_widthLimit - edge.left() - edge.right() - barWidth);
        if (m_contentWidth > 0)
            content->setFixedWidth(width);
    }
    const int height =
        std::max(content->minimumSizeHint().height(),
                 content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height());
    int shownHeight = height;
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QMargins frame = WindowPlacement::decorations(this);
        shownHeight = std::min(height, screen->availableGeometry().height() - frame.top() - frame.bottom()
                                           - edge.top() - edge.bottom());
    }
    // The scroll bar comes beside the content, never over it.
    const int bar = narrowed || shownHeight < height ? barWidth : 0;
    m_fittedWidth = width + bar + edge.left() + edge.right();
    setFixedSize(m_fittedWidth, shownHeight + edge.top() + edge.bottom());
}

void TelemetryDialog::present()
{
    m_widthLimit.reset();
    fitToContent();
    // No wider than the room beside the toolbar: the content wraps to it.
    const QMargins frame = WindowPlacement::decorations(this);
    const int room = WindowPlacement::placedFrame(this).width() - frame.left() - frame.right();
    if (room < width()) {
        m_widthLimit = room;
        fitToContent();
    }
    WindowPlacement::place(this);
    show();
    raise();
    activateWindow();
}

void TelemetryDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Made narrower from outside (out from under the toolbar): the content wraps to the new width.
    if (m_fittedWidth > 0 && width() < m_fittedWidth) {
        m_widthLimit = width();
        fitToContent();
    }
}

void TelemetryDialog::reject()
{
    // Escape; the window only leaves through its answers.
    if (m_cancel)
        m_cancel();
}

void TelemetryDialog::closeEvent(QCloseEvent* event)
{
    // Quitting closes every window first and gives up when one stays: then the window closes
    // without an answer, and its question comes again at the next launch. Any other close (the
    // window manager's) is ignored: the window leaves only through its answers.
    if (QuitRequestWatcher::isQuitting()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
}

void TelemetryDialog::mousePressEvent(QMouseEvent* event)
{
    // Without a title bar, dragging the background is how the window moves.
    if (event->button() == Qt::LeftButton && windowHandle() && windowHandle()->startSystemMove())
        return;
    QDialog::mousePressEvent(event);
}

void TelemetryDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The window manager draws no frame, so the window marks its own edge.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

QLabel* makeTelemetryLabel(const QString& text, TextStyle style, FontWeight weight, HierarchicalStyle level,
                           QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(style, weight));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::color(level, parent->palette()));
    label->setPalette(palette);
    return label;
}

QLabel* makeTelemetryTitle(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::systemFont(17, FontWeight::semibold));
    label->setTextFormat(Qt::PlainText);
    return label;
}

namespace {

// A link drawn by its style sheet, which leaves out the style's focus ring: the ring comes on top.
class LinkButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 4, palette());
    }
};

} // namespace

QPushButton* makeLinkButton(const QString& text, QWidget* parent)
{
    auto* button = new LinkButton(text, parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button->setPalette(palette);
    // Room for the ring around the title.
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 1px 3px; text-align: left; }"));
    return button;
}

QPushButton* makeDialogButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* makeAppIconLabel(QWidget* parent)
{
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        return nullptr;
    auto* label = new QLabel(parent);
    label->setPixmap(icon.pixmap(48, 48));
    label->setFixedSize(48, 48);
    label->setScaledContents(true);
    label->setAccessibleName(QString());
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QWidget* makeSymbolLabel(const QString& symbol, const QString& text, HierarchicalStyle level, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QColor color = Theme::color(level, parent->palette());
    layout->addWidget(SymbolTable::makeLabel(symbol, 14, color, row));
    QLabel* label = makeTelemetryLabel(text, TextStyle::body, FontWeight::regular, level, row);
    label->setObjectName(QStringLiteral("symbolText"));
    label->setAccessibleName(text);
    layout->addWidget(label, 1);
    return row;
}

} // namespace quorvel

#include "moc_TelemetryDialog.cpp"
