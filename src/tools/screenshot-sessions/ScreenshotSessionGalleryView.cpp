/*
 * Shows the controller's session as a grid of tiles between a header of buttons and a footer line,
 * and turns clicks, keys and menus into selection, rename, delete and export. The session belongs
 * to the controller; the view keeps the selection, its anchor, the rename in progress and the last
 * export. A change to these, or a signal of the controller, leads to render(), which brings
 * header, tiles, footer and shortcuts up to date. Tiles are reused by capture id from one render
 * to the next, so pictures and keyboard focus survive. They report events back to the view, whose
 * selection also supplies the preview's items.
 */
#include "tools/screenshot-sessions/ScreenshotSessionGalleryView.h"
#include "platform/ShownName.h"

#include "tools/screenshot-sessions/ScreenshotSessionController.h"
#include "tools/screenshot-sessions/ScreenshotSessionQuickLook.h"
#include "tools/screenshot-sessions/ScreenshotThumbnailCache.h"

#include "ui-kit/SandboxQuickLookController.h"

#include "platform/FileManagerReveal.h"
#include "platform/StandardFolders.h"
#include "ui-kit/FocusRing.h"
#include "ui-kit/PanelPieces.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"
#include "ui-kit/WrappingRow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stop_token>

namespace quorvel {
namespace gallery {

constexpr int gridInset = 14;
constexpr int columnSpacing = 14;
constexpr int rowSpacing = 16;
// A column is at least this wide; a narrower grid keeps one column of this width.
constexpr int minimumColumn = 132;
constexpr int maximumColumn = 180;
constexpr int thumbnailHeight = 200;
constexpr int nameHeight = 20;
constexpr int tileSpacing = 6;
// 200 + 6 + 20 = 226. The tile's painting and its name's placement use the same three parts.
constexpr int tileHeight = thumbnailHeight + tileSpacing + nameHeight;

QPainterPath rounded(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

// One capture's picture: a grey placeholder of the capture's shape until its thumbnail arrives.
// The thumbnail is asked for when the tile is first drawn, so only tiles that come into view load.
class Thumbnail : public QWidget {
public:
    Thumbnail(ScreenshotThumbnailCache& cache, QWidget* parent) : QWidget(parent), m_cache(cache)
    {
        // Clicks on the picture go to the tile beneath, which handles selection and preview.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Tells a request still under way that its picture is no longer wanted.
    ~Thumbnail() override { m_loading.request_stop(); }

    // Runs at each render of the tile. An unchanged file returns early and keeps its picture; a
    // changed one stops the old request and lets the next paint start a new one.
    void setSource(std::optional<QString> url, bool landscape)
    {
        m_landscape = landscape;
        if (url == m_url)
            return;
        m_url = std::move(url);
        m_loading.request_stop();
        // A stop source stays stopped once stopped, so the next request needs a fresh one.
        m_loading = std::stop_source();
        m_started = false;
        update();
    }
    const std::optional<QImage>& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_started)
            startLoading();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF space = rect();
        // Width divided by height, from the picture once there is one. Until then a fixed ratio
        // for landscape or portrait stands in; the height test avoids a division by zero.
        const double aspect = m_image && m_image->height() > 0 ? double(m_image->width()) / m_image->height()
                                                               : (m_landscape ? 2.17 : 0.46);
        // Fits to the width first and to the height when that is too tall. In a tile 132 wide the
        // space is 124 by 192: a ratio of 0.46 would need a height of about 270, so the picture
        // becomes about 88 by 192. A ratio of 2.17 fits at 124 by 57.
        QSizeF size(space.width(), space.width() / aspect);
        if (size.height() > space.height())
            size = QSizeF(space.height() * aspect, space.height());
        const QRectF fitted(space.center().x() - size.width() / 2, space.center().y() - size.height() / 2,
                            size.width(), size.height());
        if (!m_image) {
            painter.fillPath(rounded(fitted, 6), QColor(128, 128, 128, 38));
            return;
        }
        // A shadow one pixel lower, drawn before the clip that would cut it off.
        painter.fillPath(rounded(fitted.translated(0, 1), 6), QColor(0, 0, 0, 38));
        painter.setClipPath(rounded(fitted, 6));
        painter.drawImage(fitted, *m_image);
    }

private:
    // A picture in the cache is there for the very paint that asked; otherwise load() fetches it
    // and repaints later.
    void startLoading()
    {
        // Set before anything else, so further paints do not ask again while the request runs.
        m_started = true;
        if (!m_url)
            return;
        m_image = m_cache.cached(*m_url);
        if (m_image)
            return;
        // Nobody awaits this task: load() continues by itself and looks at the token when it
        // resumes.
        [[maybe_unused]] auto loading = load(*m_url, m_loading.get_token());
    }

    // The url and the token are taken by value, because the coroutine goes on after the caller's
    // arguments are gone.
    QCoro::Task<void> load(QString url, std::stop_token stop)
    {
        const QPointer<Thumbnail> self(this);
        auto requesting = m_cache.thumbnail(url, stop);
        std::optional<QImage> image = co_await requesting;
        // The widget may have been deleted during the wait, so `self` is tested before any member
        // is touched. A stopped token means the tile shows another file by now, and the late
        // picture is dropped.
        if (!self || stop.stop_requested())
            co_return;
        m_image = std::move(image);
        update();
    }

    ScreenshotThumbnailCache& m_cache;
    std::optional<QString> m_url;
    bool m_landscape = false;
    // Whether a paint has already asked for the current file; setSource() clears it.
    bool m_started = false;
    std::optional<QImage> m_image;
    std::stop_source m_loading;
};

// A capture's tile: its thumbnail on the selection's backdrop, and its name or the rename field.
class Tile : public QWidget {
public:
    Tile(ScreenshotSessionGalleryView& view, const QUuid& id, QWidget* parent)
        : QWidget(parent), m_view(view), m_id(id)
    {
        // The view makes the keyboard's tile the grid's one Tab stop.
        setFocusPolicy(Qt::ClickFocus);
        m_thumbnail = new Thumbnail(view.m_thumbnails, this);
        m_name = new QLabel(this);
        m_name->setFont(Theme::font(TextStyle::caption));
        m_name->setAlignment(Qt::AlignCenter);
        m_name->setAutoFillBackground(false);
        m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    const QUuid& id() const { return m_id; }
    bool isSelected() const { return m_selected; }
    void toggleForAccessibility() { m_view.select(m_id, false, true); }
    QLabel* nameLabel() const { return m_name; }
    QLineEdit* renameField() const { return m_field; }
    Thumbnail* thumbnail() const { return m_thumbnail; }

    // Brings the tile in line with its capture; renderTiles() calls it for each tile at each
    // render. It hides QWidget::update(), so a repaint has to be requested by the qualified name.
    void update(const ScreenshotSessionCapture& capture, qsizetype position, std::optional<QString> url,
                bool selected, bool renaming)
    {
        m_thumbnail->setSource(std::move(url), capture.pixelWidth > capture.pixelHeight);
        m_tileName = ScreenshotSessionGalleryView::tileName(capture, position);
        // Announced only on a real change, as renders are frequent. The event's state names what
        // changed, not its new value; assistive technologies read that from
        // TileAccessible::state().
        if (selected != m_selected) {
            m_selected = selected;
            QAccessible::State changed;
            changed.selected = true;
            QAccessibleStateChangeEvent event(this, changed);
            QAccessible::updateAccessibility(&event);
        }
        setAccessibleName(QStringLiteral("Screenshot ") + m_tileName);
        // The field is made once, when the rename begins. Later renders find it in place and leave
        // the typed text and the cursor alone.
        if (renaming && !m_field) {
            m_field = new QLineEdit(this);
            m_field->setFont(Theme::font(TextStyle::caption));
            m_field->setPlaceholderText(QStringLiteral("Name"));
            m_field->setAccessibleName(QStringLiteral("New name for ") + m_tileName);
            m_field->setText(m_view.m_renameText);
            m_field->installEventFilter(this);
            connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_view.m_renameText = text; });
            m_field->show();
            m_field->setFocus();
            m_field->selectAll();
        } else if (!renaming && m_field) {
            // The filter goes first, so closing the field cannot commit or cancel again.
            // deleteLater() is needed because this can run inside the field's own key event, where
            // deleting it at once would destroy the object being served.
            m_field->removeEventFilter(this);
            // The keyboard stays on the capture it renamed.
            if (m_field->hasFocus())
                setFocus(Qt::OtherFocusReason);
            m_field->hide();
            m_field->deleteLater();
            m_field = nullptr;
        }
        // The name and the field take the same place, so one of them is hidden.
        m_name->setVisible(!m_field);
        layoutParts();
        QWidget::update();
    }

protected:
    void resizeEvent(QResizeEvent*) override { layoutParts(); }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF back = QRectF(0, 0, width(), thumbnailHeight).adjusted(1, 1, -1, -1);
        const QColor tint = accent(palette());
        if (m_selected) {
            painter.fillPath(rounded(back, 8), Theme::withOpacity(tint, 0.25));
            painter.setPen(QPen(tint, 2));
            painter.drawPath(rounded(back, 8));
        }
        if (!m_field && m_selected) // the name on an accent pill
            painter.fillPath(rounded(namePill(), 4), tint);
        // Around the picture and its name, and apart from the selection's outline it lies over.
        if (hasFocus())
            FocusRing::paint(painter, QRectF(rect()), 8, palette(),
                             m_selected ? tint : QColor());
    }

    // However the focus arrives, by click, Tab or code, the view learns which tile now holds the
    // keyboard.
    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        m_view.tileFocused(m_id);
        QWidget::update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QWidget::focusOutEvent(event);
        QWidget::update();
    }

    bool event(QEvent* event) override
    {
        // Claimed before the window's shortcuts see the key.
        if (event->type() == QEvent::ShortcutOverride && m_view.tileTakesKey(m_id, *static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }

    // Keys the view does not use go to the base class, which lets them travel on to the parent.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_view.tileKey(m_id, *event))
            QWidget::keyPressEvent(event);
    }

    // Every button's press is accepted, since an ignored one would reach the grid, whose left
    // press clears the selection.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_view.select(m_id, false, false);
        event->accept();
    }

    // The first click of the pair has already selected the tile. On the name it starts a rename,
    // elsewhere it opens the preview; with the rename field open it does neither.
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        if (!m_field && namePill().contains(event->position()))
            m_view.beginRenameIfIdle(m_id);
        else if (!m_field)
            m_view.openPreview(m_id);
        event->accept();
    }

    // popup() returns at once, so the menu deletes itself when it closes.
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu* menu = m_view.makeContextMenu(m_id, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Return and Escape are the field's, whatever shortcut the window has for them.
        if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                event->accept();
                return true;
            }
        }
        // Returning true keeps the key from the line edit. Commit and cancel both end in a render
        // that removes the field.
        if (watched == m_field && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                m_view.commitRename(m_id);
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                m_view.cancelRename();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The pill is as wide as the shortened name plus 12 and centred: a 40 pixel name in a 132
    // pixel tile gives a pill 52 wide at x 40, y 206. Painting and the double-click test share it.
    QRectF namePill() const
    {
        const int textWidth = m_name->fontMetrics().horizontalAdvance(m_name->text()) + 12;
        return QRectF((width() - textWidth) / 2.0, thumbnailHeight + tileSpacing, textWidth, nameHeight);
    }

    void layoutParts()
    {
        // The 12 pixels match the 6 on each side of the label below, so the shortened text fits
        // without clipping.
        m_name->setText(m_name->fontMetrics().elidedText(m_tileName, Qt::ElideMiddle, std::max(0, width() - 12)));
        QPalette namePalette = m_name->palette();
        namePalette.setColor(QPalette::WindowText,
                             m_selected ? QColor(Qt::white) : Theme::color(HierarchicalStyle::primary, palette()));
        m_name->setPalette(namePalette);
        m_thumbnail->setGeometry(4, 4, width() - 8, thumbnailHeight - 8);
        const QRect nameRect(0, thumbnailHeight + tileSpacing, width(), nameHeight);
        m_name->setGeometry(nameRect.adjusted(6, 0, -6, 0));
        if (m_field)
            m_field->setGeometry(nameRect);
    }

    ScreenshotSessionGalleryView& m_view;
    QUuid m_id;
    // The full name, kept because the label may hold a shortened form that has to be computed anew
    // for each width.
    QString m_tileName;
    bool m_selected = false;
    Thumbnail* m_thumbnail = nullptr;
    QLabel* m_name = nullptr;
    // Null except while this tile's capture is being renamed.
    QLineEdit* m_field = nullptr;
};

// A tile to assistive technologies: one button named after the capture, selected with it; its
// press toggles the capture as a Ctrl-click would.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(Tile* tile) : QAccessibleWidget(tile, QAccessible::Button) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = tile()->isSelected();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            tile()->toggleForAccessibility();
    }

private:
    // The cast holds because tileAccessible() makes this interface for a Tile and for nothing
    // else.
    Tile* tile() const { return static_cast<Tile*>(widget()); }
};

// A null result leaves the object to Qt's other factories. Tile has no Q_OBJECT, so the class name
// passed in cannot identify it and the cast does.
QAccessibleInterface* tileAccessible(const QString&, QObject* object)
{
    if (auto* tile = dynamic_cast<Tile*>(object))
        return new TileAccessible(tile);
    return nullptr;
}

// The tiles in adaptive columns; a click between them clears the selection.
class Grid : public QWidget {
public:
    explicit Grid(ScreenshotSessionGalleryView& view, QWidget* parent) : QWidget(parent), m_view(view) { }

    void setTiles(QList<Tile*> tiles)
    {
        m_tiles = std::move(tiles);
        relayout();
    }

    // Places the tiles by the current width. At 600 wide, 572 are available, giving (572 + 14) /
    // (132 + 14) = 4 columns of 132; the row is 570 wide and starts at x 15. At 300 wide there is
    // one column, held to 180 and centred at x 60.
    void relayout()
    {
        const int available = std::max(minimumColumn, width() - 2 * gridInset);
        // One spacing is added because the last column has no gap after it.
        const int columns = std::max(1, (available + columnSpacing) / (minimumColumn + columnSpacing));
        const int column = std::min(maximumColumn, (available - (columns - 1) * columnSpacing) / columns);
        const int rowWidth = columns * column + (columns - 1) * columnSpacing;
        const int left = gridInset + std::max(0, (available - rowWidth) / 2);
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int row = i / columns;
            const int col = i % columns;
            m_tiles[i]->setGeometry(left + col * (column + columnSpacing), gridInset + row * (tileHeight + rowSpacing),
                                    column, tileHeight);
            m_tiles[i]->show();
        }
        // Rounds up: nine tiles in four columns make (9 + 3) / 4 = 3 rows.
        const int rows = (int(m_tiles.size()) + columns - 1) / columns;
        // The scroll area sizes the grid to its viewport, and this minimum is what makes it
        // scroll. Three rows need 28 + 678 + 32 = 738.
        setMinimumHeight(2 * gridInset + rows * tileHeight + std::max(0, rows - 1) * rowSpacing);
        // Kept for the Up and Down keys, which move by one row of this many tiles.
        m_columns = columns;
    }

    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }
    // Tiles accept their presses, so only those on the space around them arrive here.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_view.clearSelection();
    }

private:
    ScreenshotSessionGalleryView& m_view;
    QList<Tile*> m_tiles;
    int m_columns = 1;
};

} // namespace gallery

namespace {

using gallery::Tile;
using Phase = ScreenshotSessionController::Phase;

QLabel* textLine(TextStyle style, QWidget* parent, FontWeight weight = FontWeight::regular)
{
    auto* label = new QLabel(parent);
    label->setFont(Theme::font(style, weight));
    return label;
}

void tint(QLabel* label, const QColor& color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The locale's short time, without seconds where it has them.
QString shortTime(const QLocale& locale)
{
    // "HH:mm:ss" becomes "HH:mm" and "h:mm:ss AP" becomes "h:mm AP"; a format without seconds
    // stays as it is.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    return format;
}

} // namespace

// Builds the widgets once and connects them; their texts, visibility and enabled states come from
// render(). That call stands last because it touches nearly all of them.
ScreenshotSessionGalleryView::ScreenshotSessionGalleryView(ScreenshotSessionController& controller,
                                                           ScreenshotThumbnailCache& thumbnails,
                                                           ScreenshotSessionQuickLook& quickLook, Options options,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_thumbnails(thumbnails)
    , m_quickLook(quickLook)
    , m_options(std::move(options))
{
    // The preview window is titled after the capture, as its tile names it, not after its file.
    m_quickLook.setTitleOfItem([this](const QString& file) {
        // The preview knows only the file, so the capture is found by comparing paths. A file of
        // no capture in the session gets an empty title.
        if (const auto& session = m_controller.session())
            for (qsizetype position = 0; position < session->captures.size(); ++position)
                if (m_controller.fileURL(session->captures[position]) == file)
                    return tileName(session->captures[position], position);
        return QString();
    });
    // A static initialiser runs once, so the factory is installed a single time however many
    // galleries are made.
    static const bool tilesAccessible = [] {
        QAccessible::installFactory(&gallery::tileAccessible);
        return true;
    }();
    Q_UNUSED(tilesAccessible);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new QWidget(this);
    auto* headerRow = new QBoxLayout(QBoxLayout::LeftToRight, header);
    headerRow->setContentsMargins(12, 12, 12, 12);
    headerRow->setSpacing(8);
    m_headerRow = headerRow;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_title = textLine(TextStyle::headline, header);
    m_subtitle = textLine(TextStyle::caption, header);
    // A narrow window (a small screen, a large font) takes the titles on more lines.
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    tint(m_subtitle, Theme::color(HierarchicalStyle::secondary, palette()));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    // On a narrow window the buttons go on to a further line rather than past its edge.
    auto* buttons = new WrappingRow(nullptr, 8);
    headerRow->addLayout(buttons);
    headerRow->setAlignment(buttons, Qt::AlignLeft);
    const QColor symbolColor = Theme::color(HierarchicalStyle::primary, palette());
    auto* quickLookButton = new QPushButton(SymbolTable::icon(QStringLiteral("eye"), 14, symbolColor),
                                            QStringLiteral("Quick Look"), header);
    quickLookButton->setToolTip(QStringLiteral("Quick Look (Space)"));
    auto* deleteButton = new QPushButton(SymbolTable::icon(QStringLiteral("trash"), 14,
                                                           Theme::color(NamedColor::red, palette())),
                                         QStringLiteral("Delete"), header);
    deleteButton->setToolTip(QStringLiteral("Delete (Del)"));
    auto* exportSelected = new QPushButton(QStringLiteral("Export Selected…"), header);
    exportSelected->setFlat(true);
    auto* exportAll = new QPushButton(QStringLiteral("Export All…"), header);
    exportAll->setDefault(true);
    for (QPushButton* button : {quickLookButton, deleteButton, exportSelected, exportAll}) {
        // Reached by Tab but not by a click, so clicking a button leaves the keyboard on its tile.
        button->setFocusPolicy(Qt::TabFocus);
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    m_quickLookButton = quickLookButton;
    m_deleteButton = deleteButton;
    m_exportSelected = exportSelected;
    m_exportAll = exportAll;
    // The items need no refresh here, because they are set whenever the selection changes.
    connect(quickLookButton, &QPushButton::clicked, this, [this] { m_quickLook.toggle(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { requestDelete(); });
    connect(exportSelected, &QPushButton::clicked, this, [this] { exportCaptures(m_selection); });
    // No set of ids stands for every capture, unlike an empty set.
    connect(exportAll, &QPushButton::clicked, this, [this] { exportCaptures(std::nullopt); });
    column->addWidget(header);
    column->addWidget(PanelPieces::divider(this));

    // The grid, or the empty state in its place.
    m_body = new QStackedWidget(this);
    m_scroll = new QScrollArea(m_body);
    // The grid takes the viewport's width, which triggers its relayout, and grows to its own
    // minimum height.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own: Tab goes to the keyboard's tile, and the area follows it.
    passTabToContent(*m_scroll);
    m_grid = new gallery::Grid(*this, m_scroll);
    m_grid->setAutoFillBackground(true);
    QPalette under = m_grid->palette();
    under.setColor(QPalette::Window, under.color(QPalette::Window).darker(108));
    m_grid->setPalette(under);
    m_scroll->setWidget(m_grid);
    m_body->addWidget(m_scroll);
    m_empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(8);
    emptyColumn->addStretch(1);
    auto* emptySymbol = SymbolTable::makeLabel(QStringLiteral("photo.on.rectangle"), 28,
                                               Theme::color(HierarchicalStyle::tertiary, palette()), m_empty);
    emptySymbol->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptySymbol);
    m_emptyText = textLine(TextStyle::body, m_empty);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    tint(m_emptyText, Theme::color(HierarchicalStyle::secondary, palette()));
    emptyColumn->addWidget(m_emptyText);
    emptyColumn->addStretch(1);
    m_body->addWidget(m_empty);
    column->addWidget(m_body, 1);
    column->addWidget(PanelPieces::divider(this));

    // Footer.
    auto* footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(12, 8, 12, 8);
    footerRow->setSpacing(8);
    m_footerSymbol = new QLabel(footer);
    m_footerText = textLine(TextStyle::caption, footer);
    // The ignored width keeps a long message from widening the window; layoutFooterText() shortens
    // it to the room it gets.
    m_footerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* ok = new QPushButton(QStringLiteral("OK"), footer);
    auto* show = new QPushButton(QStringLiteral("Show in File Manager"), footer);
    for (QPushButton* button : {ok, show}) {
        button->setFont(Theme::font(TextStyle::caption));
        button->setAutoDefault(false);
    }
    m_footerOK = ok;
    m_showInFileManager = show;
    connect(ok, &QPushButton::clicked, this, [this] { dismissError(); });
    connect(show, &QPushButton::clicked, this, [this] {
        if (!m_lastExport)
            return;
        // A reveal function in the options takes the place of the file manager.
        if (m_options.reveal)
            m_options.reveal(m_lastExport->folder);
        else
            revealInFileManager(m_lastExport->folder);
    });
    footerRow->addWidget(m_footerSymbol);
    footerRow->addWidget(m_footerText, 1);
    footerRow->addWidget(ok);
    footerRow->addWidget(show);
    column->addWidget(footer);

    // The keyboard, while the window is key.
    m_spaceShortcut = new QShortcut(QKeySequence(Qt::Key_Space), this);
    m_deleteShortcut = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    m_backspaceShortcut = new QShortcut(QKeySequence(Qt::Key_Backspace), this); // the Mac's Delete key
    m_selectAllShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+A")), this);
    connect(m_spaceShortcut, &QShortcut::activated, this, [this] { m_quickLook.toggle(); });
    connect(m_deleteShortcut, &QShortcut::activated, this, [this] { requestDelete(); });
    connect(m_backspaceShortcut, &QShortcut::activated, this, [this] { requestDelete(); });
    connect(m_selectAllShortcut, &QShortcut::activated, this, [this] { selectAll(); });

    // A changed session first drops selected ids that no longer exist; a changed phase or error
    // only needs a new render.
    connect(&m_controller, &ScreenshotSessionController::sessionChanged, this,
            &ScreenshotSessionGalleryView::sessionChanged);
    connect(&m_controller, &ScreenshotSessionController::phaseChanged, this, &ScreenshotSessionGalleryView::render);
    connect(&m_controller, &ScreenshotSessionController::errorChanged, this, &ScreenshotSessionGalleryView::render);
    // Recorded before the first signal, so a session change that leaves the ids alone does not
    // prune.
    m_shownIDs = captureIDs();
    render();
}

ScreenshotSessionGalleryView::~ScreenshotSessionGalleryView()
{
    // The preview's source may outlive the gallery that names its items.
    m_quickLook.setTitleOfItem({});
    // Closes a question still open. Once the box has closed the pointer is null, and deleting null
    // does nothing.
    delete m_deleteConfirmation.data();
}

// MARK: derived values

QString ScreenshotSessionGalleryView::tileName(const ScreenshotSessionCapture& capture, qsizetype position)
{
    if (capture.displayName)
        return shownName(*capture.displayName);
    // Three digits with leading zeros, counted from one: position 0 gives "001", position 41 gives
    // "042". The number follows the place in the session, so unnamed captures are renumbered when
    // an earlier one goes.
    return QStringLiteral("%1").arg(position + 1, 3, 10, QLatin1Char('0'));
}

// Only 1 takes the singular; an empty session reads "0 screenshots".
QString ScreenshotSessionGalleryView::countText(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 screenshot") : QString::number(count) + QStringLiteral(" screenshots");
}

QString ScreenshotSessionGalleryView::deleteTitle(qsizetype selected)
{
    return selected == 1 ? QStringLiteral("Delete this screenshot?")
                         : QStringLiteral("Delete ") + QString::number(selected) + QStringLiteral(" screenshots?");
}

QString ScreenshotSessionGalleryView::exportedText(const ScreenshotSessionExportResult& result)
{
    // Two files in a folder "Trip 2" read: Exported 2 screenshots to “Trip 2”. The name comes from
    // the folder actually made, with any number it was given.
    return QStringLiteral("Exported ") + countText(result.files.size()) + QStringLiteral(" to “")
           + shownName(QFileInfo(result.folder).fileName()) + QStringLiteral("”");
}

// In session order, which the tiles share. Range selection and the arrow keys depend on that, as
// they calculate with indexes into this list.
QList<QUuid> ScreenshotSessionGalleryView::captureIDs() const
{
    QList<QUuid> ids;
    if (const auto& session = m_controller.session())
        for (const ScreenshotSessionCapture& capture : session->captures)
            ids.append(capture.id);
    return ids;
}

QStringList ScreenshotSessionGalleryView::quickLookURLs() const
{
    QStringList urls;
    const auto& session = m_controller.session();
    if (!session || m_selection.isEmpty())
        return urls;
    // Walks the captures and not the selection, because a QSet has no order and the preview should
    // step through in session order.
    for (const ScreenshotSessionCapture& capture : session->captures)
        if (m_selection.contains(capture.id))
            if (const auto url = m_controller.fileURL(capture))
                urls.append(*url);
    return urls;
}

bool ScreenshotSessionGalleryView::isRecording() const
{
    return m_controller.phase() == Phase::recording;
}

// MARK: selection

void ScreenshotSessionGalleryView::select(const QUuid& id, bool preserveIfSelected, bool forceToggle)
{
    // Lets a menu opened on a selected tile act on the whole selection; on an unselected tile the
    // selection changes as for a click.
    if (preserveIfSelected && m_selection.contains(id))
        return;
    // Asked for at this moment, because keys and menus come here too and pass no modifiers along.
    const Qt::KeyboardModifiers modifiers =
        m_options.modifiers ? m_options.modifiers() : QGuiApplication::queryKeyboardModifiers();
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const QList<QUuid> ids = captureIDs();

    QSet<QUuid> selection = m_selection;
    std::optional<QUuid> anchor = m_anchor;
    // -1 without an anchor, or when its capture is gone. Shift then has no range to span and the
    // other branches apply.
    const qsizetype anchorAt = m_anchor ? ids.indexOf(*m_anchor) : -1;
    const qsizetype at = ids.indexOf(id);
    // With tiles A to E and the anchor on B, Shift on D selects B, C and D; with Ctrl held too
    // they are added to what was selected. The anchor stays on B, so a further Shift-click on A
    // selects A and B.
    if (!forceToggle && shift && anchorAt >= 0 && at >= 0) {
        QSet<QUuid> range;
        for (qsizetype i = std::min(anchorAt, at); i <= std::max(anchorAt, at); ++i)
            range.insert(ids[i]);
        selection = command ? selection.unite(range) : range;
    } else if (!forceToggle && !command) {
        // A plain click, or Shift without a usable anchor, leaves this one tile selected and makes
        // it the anchor.
        selection = {id};
        anchor = id;
    } else {
        // Ctrl or a forced toggle flips this tile alone. It becomes the anchor even when it was
        // just deselected.
        if (selection.contains(id))
            selection.remove(id);
        else
            selection.insert(id);
        anchor = id;
    }
    // The footer goes back from the export's result to the selection's count.
    m_lastExport.reset();
    setSelection(std::move(selection), anchor);
}

void ScreenshotSessionGalleryView::selectAll()
{
    const QList<QUuid> ids = captureIDs();
    // The anchor stays, so a following Shift-click still spans from the last tile clicked.
    setSelection(QSet<QUuid>(ids.begin(), ids.end()), m_anchor);
}

void ScreenshotSessionGalleryView::clearSelection()
{
    setSelection({}, std::nullopt);
}

// Keeps the selected ids that are still in `ids`. The anchor is left alone, as select() copes with
// one that is gone.
void ScreenshotSessionGalleryView::pruneSelection(const QList<QUuid>& ids)
{
    QSet<QUuid> kept = m_selection;
    kept.intersect(QSet<QUuid>(ids.begin(), ids.end()));
    const bool changed = kept != m_selection;
    m_selection = std::move(kept);
    // Set even when the selection is the same, since the captures behind it have changed.
    m_quickLook.setItems(quickLookURLs());
    if (changed)
        render();
}

// The one place that replaces selection and anchor together. It renders even for an equal
// selection, because select() may just have cleared the last export.
void ScreenshotSessionGalleryView::setSelection(QSet<QUuid> selection, std::optional<QUuid> anchor)
{
    const bool changed = selection != m_selection;
    m_selection = std::move(selection);
    m_anchor = anchor;
    if (changed)
        selectionChanged();
    render();
}

void ScreenshotSessionGalleryView::selectionChanged()
{
    // The preview follows the selection: reloaded with it, closed when it empties.
    m_quickLook.setItems(quickLookURLs());
}

void ScreenshotSessionGalleryView::openPreview(const QUuid& id)
{
    select(id, false, false);
    // select() sets the items only when the selection changed, so they are set here for a tile
    // that was already selected alone.
    m_quickLook.setItems(quickLookURLs());
    m_quickLook.toggle();
}

void ScreenshotSessionGalleryView::sessionChanged()
{
    const QList<QUuid> ids = captureIDs();
    // A change that keeps the ids, such as a new name, needs no pruning and goes straight to the
    // render.
    if (ids != m_shownIDs) {
        m_shownIDs = ids;
        pruneSelection(ids);
    }
    render();
}

// MARK: keyboard

void ScreenshotSessionGalleryView::tileFocused(const QUuid& id)
{
    if (m_keyboardTile == id)
        return;
    m_keyboardTile = id;
    // The former Tab stop falls back to click focus in the same pass, so Tab enters the grid at
    // one tile.
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it)
        it.value()->setFocusPolicy(it.key() == id ? Qt::StrongFocus : Qt::ClickFocus);
}

// Only claims the key; the press that follows reaches tileKey(), which does the selecting.
bool ScreenshotSessionGalleryView::tileTakesKey(const QUuid& id, const QKeyEvent& event) const
{
    // Space selects a tile first; on a selected one it is the window's preview key.
    return event.key() == Qt::Key_Space && !(event.modifiers() & ~Qt::KeypadModifier) && !m_selection.contains(id)
        && !m_renaming;
}

// Returns whether the key was used; an unused one travels on from the tile. While a rename runs,
// or for a tile whose capture has gone, nothing is used.
bool ScreenshotSessionGalleryView::tileKey(const QUuid& id, const QKeyEvent& event)
{
    // Keys of the numeric keypad carry this modifier; without the mask its Enter would not count
    // as unmodified.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const QList<QUuid> ids = captureIDs();
    const qsizetype at = ids.indexOf(id);
    if (at < 0 || m_renaming)
        return false;
    if (modifiers == Qt::NoModifier) {
        switch (event.key()) {
        case Qt::Key_Space:
            select(id, false, false);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            // The key counts as used even while recording, when no rename starts.
            beginRenameIfIdle(id);
            return true;
        default:
            break;
        }
    }
    // Movement is for plain keys and Shift; Ctrl or Alt with an arrow is left to others.
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false;
    const qsizetype columns = m_grid->columns();
    qsizetype to = at;
    switch (event.key()) {
    case Qt::Key_Left:
        // Left and Right run through the session order and so cross rows: with four columns, Right
        // from index 3 goes to 4, the start of the next row.
        to = at - 1;
        break;
    case Qt::Key_Right:
        to = at + 1;
        break;
    case Qt::Key_Up:
        to = at - columns;
        break;
    // With ten tiles in four columns, Down from index 7 aims at 11 and lands on 9, the last tile.
    // From index 8, already in the last row, it stays.
    case Qt::Key_Down:
        // To the last tile when the row below is shorter.
        to = at / columns < (ids.size() - 1) / columns ? std::min(at + columns, ids.size() - 1) : at;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = ids.size() - 1;
        break;
    default:
        return false;
    }
    // A step past either end moves nothing but still uses up the key.
    if (to < 0 || to >= ids.size())
        return true;
    // As a click on it: Shift extends the selection from the anchor.
    select(ids[to], false, false);
    // Looked up after select(), whose render refreshes the map of tiles. The focus then follows
    // the selection and the area scrolls to it.
    if (Tile* tile = m_tiles.value(ids[to])) {
        tile->setFocus(Qt::OtherFocusReason);
        m_scroll->ensureWidgetVisible(tile, 0, gallery::gridInset);
    }
    return true;
}

// MARK: rename

void ScreenshotSessionGalleryView::beginRenameIfIdle(const QUuid& id)
{
    // For Return, F2 and a double-click, which cannot be greyed out; the menu disables its entry
    // instead and calls beginRename() directly.
    if (!isRecording())
        beginRename(id);
}

// The text is set before the render, because the tile copies it into the field it makes there. It
// starts from the stored name, so an unnamed capture opens an empty field and not "001".
void ScreenshotSessionGalleryView::beginRename(const QUuid& id)
{
    m_renameText.clear();
    if (const auto& session = m_controller.session())
        for (const ScreenshotSessionCapture& capture : session->captures)
            if (capture.id == id)
                m_renameText = capture.displayName.value_or(QString());
    m_renaming = id; // the field moves here from any other tile
    render();
}

void ScreenshotSessionGalleryView::commitRename(const QUuid& id)
{
    const QString text = m_renameText;
    // The rename ends before the controller is called, so a render caused by the changed session
    // already closes the field. The render below does it when no such signal comes.
    m_renaming.reset();
    m_controller.renameCapture(id, text);
    render();
}

void ScreenshotSessionGalleryView::cancelRename()
{
    // The typed text is dropped simply by not passing it on; the next rename overwrites it.
    m_renaming.reset();
    render();
}

// MARK: delete

void ScreenshotSessionGalleryView::requestDelete()
{
    // One question at a time: the box deletes itself on closing, which clears the pointer for the
    // next request.
    if (m_deleteConfirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Screenshot Session"),
                                deleteTitle(m_selection.size()), QMessageBox::NoButton, this);
    box->setInformativeText(QStringLiteral("They're removed from this session. Exported copies aren't affected."));
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return on the open box therefore cancels; deleting takes a deliberate choice.
    box->setDefaultButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // open() does not wait for the answer, so it arrives here.
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button == remove)
            deleteSelection();
    });
    m_deleteConfirmation = box;
    box->open();
}

void ScreenshotSessionGalleryView::deleteSelection()
{
    // The preview closes before the captures it may be showing are deleted.
    closeQuickLookPanelIfVisible();
    m_controller.deleteCaptures(m_selection);
    // Clears the anchor too, which pruning after the deletion would leave behind.
    setSelection({}, std::nullopt);
}

// MARK: export

std::optional<QString> ScreenshotSessionGalleryView::chooseFolder(const QString& message)
{
    // A chooser in the options replaces the dialog. In both cases no value means that nothing was
    // chosen.
    if (m_options.chooseFolder)
        return m_options.chooseFolder(message);
    QFileDialog dialog(window(), message, StandardFolders::pictures());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Callers that pass the selection hand over a copy, so what is exported is settled before the
// folder dialog opens.
void ScreenshotSessionGalleryView::exportCaptures(const std::optional<QSet<QUuid>>& ids)
{
    const std::optional<QString> folder =
        chooseFolder(ids ? QStringLiteral("Choose where to export the selected screenshots.")
                         : QStringLiteral("Choose where to export the session's screenshots."));
    // Cancelling leaves the footer's earlier result in place.
    if (!folder || folder->isEmpty())
        return;
    // A failed export gives no result, which also clears the previous one; the controller's error
    // then fills the footer.
    m_lastExport = m_controller.exportCaptures(ids, *folder);
    render();
}

void ScreenshotSessionGalleryView::dismissError()
{
    // No render here: the controller's errorChanged signal brings it.
    m_controller.setError(std::nullopt);
}

// MARK: rendering

QWidget* ScreenshotSessionGalleryView::grid() const
{
    return m_grid;
}

QWidget* ScreenshotSessionGalleryView::tile(const QUuid& id) const
{
    return m_tiles.value(id);
}

QLabel* ScreenshotSessionGalleryView::tileNameLabel(const QUuid& id) const
{
    const Tile* shown = m_tiles.value(id);
    return shown ? shown->nameLabel() : nullptr;
}

QLineEdit* ScreenshotSessionGalleryView::renameField() const
{
    // Null when nothing is being renamed or the capture has no tile.
    const Tile* shown = m_renaming ? m_tiles.value(*m_renaming) : nullptr;
    return shown ? shown->renameField() : nullptr;
}

// The actions hold the capture's id and work through the view. What changes or exports the session
// is disabled while recording, whereas the preview stays available.
QMenu* ScreenshotSessionGalleryView::makeContextMenu(const QUuid& id, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool recording = isRecording();
    menu->addAction(QStringLiteral("Quick Look"), this, [this, id] {
        // Keeps a selection that includes this tile: with three selected, a right-click on one of
        // them previews all three.
        select(id, true, false);
        m_quickLook.setItems(quickLookURLs());
        m_quickLook.toggle();
    });
    menu->addAction(QStringLiteral("Rename…"), this, [this, id] { beginRename(id); })->setEnabled(!recording);
    menu->addAction(QStringLiteral("Export…"), this, [this, id] {
        select(id, true, false);
        exportCaptures(m_selection);
    })->setEnabled(!recording);
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Delete"), this, [this, id] {
        select(id, true, false);
        requestDelete();
    });
    remove->setEnabled(!recording);
    remove->setProperty("destructive", true);
    return menu;
}

// Rebuilds everything shown from the current state and may be called at any time, repeatedly;
// callers change their state first.
void ScreenshotSessionGalleryView::render()
{
    renderHeader();
    renderTiles();
    renderFooter();
    const bool none = m_selection.isEmpty();
    const bool recording = isRecording();
    const bool renaming = m_renaming.has_value();
    // During a rename the shortcuts are off, so that Space, Delete, Backspace and Ctrl+A reach the
    // text field. Deleting is also off while recording.
    m_spaceShortcut->setEnabled(!none && !renaming);
    m_deleteShortcut->setEnabled(!none && !recording && !renaming);
    m_backspaceShortcut->setEnabled(m_deleteShortcut->isEnabled());
    m_selectAllShortcut->setEnabled(!renaming);
}

void ScreenshotSessionGalleryView::renderHeader()
{
    const auto& session = m_controller.session();
    const qsizetype count = session ? session->captures.size() : 0;
    m_title->setText(QStringLiteral("Screenshot Session — ") + countText(count));
    m_subtitle->setVisible(session.has_value());
    // Without a session the subtitle is hidden and its old text does not matter.
    if (session) {
        const QLocale locale;
        const QDateTime created = session->createdAt.toDateTime().toLocalTime();
        QString subtitle = shownName(session->device.name) + QStringLiteral(" · ")
                           + locale.toString(created.date(), QLocale::ShortFormat) + QStringLiteral(" ")
                           + locale.toString(created.time(), shortTime(locale));
        if (session->wasInterrupted)
            subtitle += QStringLiteral(" · ended early");
        m_subtitle->setText(subtitle);
    }
    const bool none = m_selection.isEmpty();
    const bool recording = isRecording();
    m_quickLookButton->setEnabled(!none);
    m_deleteButton->setEnabled(!none && !recording);
    m_exportSelected->setEnabled(!none && !recording);
    // Depends on the session's captures and not on the selection, as it exports them all.
    m_exportAll->setEnabled(count > 0 && !recording);
}

void ScreenshotSessionGalleryView::renderTiles()
{
    const auto& session = m_controller.session();
    const bool hasCaptures = session && !session->captures.isEmpty();
    m_body->setCurrentWidget(hasCaptures ? static_cast<QWidget*>(m_scroll) : m_empty);
    m_emptyText->setText(isRecording() ? QStringLiteral("Screenshots appear here as they're captured.")
                                       : QStringLiteral("This session has no screenshots."));

    // The old tiles are set aside and taken back by id below. What is left in `previous` at the
    // end belongs to captures that are gone.
    QHash<QUuid, Tile*> previous = std::move(m_tiles);
    m_tiles.clear();
    QList<Tile*> ordered;
    QList<QUuid> ids;
    if (session) {
        for (qsizetype i = 0; i < session->captures.size(); ++i) {
            const ScreenshotSessionCapture& capture = session->captures[i];
            Tile* shown = previous.take(capture.id);
            if (!shown)
                shown = new Tile(*this, capture.id, m_grid);
            m_tiles.insert(capture.id, shown);
            ordered.append(shown);
            ids.append(capture.id);
            // The position is passed anew each time, since the number shown for an unnamed capture
            // depends on it.
            shown->update(capture, i, m_controller.fileURL(capture), m_selection.contains(capture.id),
                          m_renaming == capture.id);
        }
    }

    // The keyboard's tile: the same one, else the next one after it that stays (the one before
    // when none does), else the anchor, else the first.
    if (m_keyboardTile && !ids.contains(*m_keyboardTile)) {
        // With the old order A B C D and the keyboard on B, removing B and C gives D; if D goes as
        // well, A. When the tile is not in the old order this is -1 and neither loop runs.
        const qsizetype was = m_tileOrder.indexOf(*m_keyboardTile);
        std::optional<QUuid> neighbour;
        for (qsizetype i = was + 1; was >= 0 && i < m_tileOrder.size() && !neighbour; ++i)
            if (ids.contains(m_tileOrder[i]))
                neighbour = m_tileOrder[i];
        for (qsizetype i = was - 1; i >= 0 && !neighbour; --i)
            if (ids.contains(m_tileOrder[i]))
                neighbour = m_tileOrder[i];
        m_keyboardTile = neighbour;
    }
    if (!m_keyboardTile && !ids.isEmpty())
        m_keyboardTile = m_anchor && ids.contains(*m_anchor) ? *m_anchor : ids.first();
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it)
        it.value()->setFocusPolicy(it.key() == m_keyboardTile ? Qt::StrongFocus : Qt::ClickFocus);
    // Replaced only now, because the search above needs the order of the previous render.
    m_tileOrder = ids;

    // A tile that goes with the keyboard on it hands it to the one that takes its place.
    const QWidget* focus = window()->focusWidget();
    // The focus may be on the tile itself or on its rename field. This is read before the tiles
    // are hidden, as hiding a focused widget moves the focus.
    const bool focusGoes = focus && std::any_of(previous.cbegin(), previous.cend(), [focus](const Tile* gone) {
        return gone == focus || gone->isAncestorOf(focus);
    });
    // Places and shows new tiles first, so the one taking over the focus is already visible.
    m_grid->setTiles(ordered);
    if (Tile* heir = m_keyboardTile ? m_tiles.value(*m_keyboardTile) : nullptr; focusGoes && heir)
        heir->setFocus(Qt::OtherFocusReason);
    // Deferred because a render can run inside an event of one of these tiles. They are hidden at
    // once below, so they do not linger on the grid until then.
    for (Tile* gone : std::as_const(previous))
        gone->deleteLater();
    for (Tile* gone : std::as_const(previous))
        gone->hide();
}

// Shows one thing at a time: an error comes before the last export, and that before the
// selection's count or the hint. OK belongs to the error, the file manager button to the export.
void ScreenshotSessionGalleryView::renderFooter()
{
    const auto& error = m_controller.error();
    const QPalette& colors = palette();
    m_footerOK->setVisible(error.has_value());
    m_showInFileManager->setVisible(!error && m_lastExport);
    m_footerSymbol->setVisible(error || m_lastExport);
    if (error) {
        m_footerSymbol->setPixmap(SymbolTable::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 14,
                                                      Theme::color(NamedColor::orange, colors), devicePixelRatioF()));
        const QString message = error->message();
        // A message can be empty, since one error case passes on a reason from elsewhere.
        m_footerFullText = message.isEmpty() ? QStringLiteral("Something went wrong.") : message;
        tint(m_footerText, Theme::color(HierarchicalStyle::primary, colors));
    } else if (m_lastExport) {
        m_footerSymbol->setPixmap(SymbolTable::pixmap(QStringLiteral("checkmark.circle.fill"), 14,
                                                      Theme::color(NamedColor::green, colors), devicePixelRatioF()));
        m_footerFullText = exportedText(*m_lastExport);
        tint(m_footerText, Theme::color(HierarchicalStyle::primary, colors));
    } else {
        m_footerFullText = m_selection.isEmpty()
                               ? QStringLiteral("Click to select · Ctrl+click or Shift+click for more · Space to preview")
                               : QString::number(m_selection.size()) + QStringLiteral(" selected");
        tint(m_footerText, Theme::color(HierarchicalStyle::secondary, colors));
    }
    // The label may show a shortened text, so assistive technologies and the tooltip get all of
    // it.
    m_footerText->setAccessibleName(m_footerFullText);
    m_footerText->setToolTip(m_footerFullText);
    layoutFooterText();
}

void ScreenshotSessionGalleryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The buttons go below the titles when the window is too narrow for both side by side.
    const QMargins margins = m_headerRow->contentsMargins();
    // Adds up the margins, the preferred widths and the gaps. Titles of 200 and buttons of 400
    // need 24 + 200 + 400 + 2 × 8 = 640 with the stretch between them, so a window 600 wide stacks
    // them.
    int sideBySide = margins.left() + margins.right();
    for (int i = 0; i < m_headerRow->count(); ++i)
        sideBySide += m_headerRow->itemAt(i)->sizeHint().width() + (i > 0 ? m_headerRow->spacing() : 0);
    m_headerRow->setDirection(sideBySide > width() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layoutFooterText();
}

// Always shortens from the full text and not from what the label shows, so widening the window
// brings the words back.
void ScreenshotSessionGalleryView::layoutFooterText()
{
    // Before the label has a width, a room of 10000 keeps the text from being cut to nothing; the
    // next resize fits it.
    const int room = m_footerText->width() > 0 ? m_footerText->width() : 10000;
    m_footerText->setText(m_footerText->fontMetrics().elidedText(m_footerFullText, Qt::ElideMiddle, room));
}

} // namespace quorvel

#include "moc_ScreenshotSessionGalleryView.cpp"
