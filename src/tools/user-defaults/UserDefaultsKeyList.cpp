#include "tools/user-defaults/UserDefaultsKeyList.h"

#include "ui-kit/MonospacedFont.h"

#include "ui-kit/ClampedTextLabel.h"
#include "tools/user-defaults/SwitchToggle.h"
#include "tools/user-defaults/UserDefaultsKeyListModel.h"
#include "tools/user-defaults/UserDefaultsKindBadge.h"
#include "tools/user-defaults/UserDefaultsRow.h"
#include "tools/user-defaults/UserDefaultsView.h"
#include "tools/user-defaults/UserDefaultsViewModel.h"

#include "ui-kit/EditorFocus.h"
#include "ui-kit/RowDelegate.h"
#include "ui-kit/RowFocusMark.h"
#include "ui-kit/SymbolTable.h"
#include "ui-kit/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <utility>

namespace quorvel {
namespace {

// The row's measures, as the row widget lays itself out: 3 above and below its line, the star,
// 6 between parts and 4 more before the badge, then 2, the divider and 2 before the next row.
constexpr int rowMarginY = 3;
constexpr int partSpacing = 6;
constexpr int badgeSpacing = 4;
constexpr int textSpacing = 1;
constexpr int rowSpacing = 2;
constexpr int dividerHeight = 3;
constexpr int starIconSize = 12;
constexpr int previewLines = 2;


} // namespace

// Where one row's parts go within its item.
struct UserDefaultsRowParts {
    QRect line; // the row above its divider: what a click on the row hits
    QRect star;
    QRect key;
    QRect preview;
    QRect badge;
    QRect toggle;
    QRect divider;
    QStringList previewLines;
    // Measured without the lines: how much wider than the preview its room is, when it fits on one
    // line; else negative.
    int previewFits = -1;
    qsizetype previewLineCount = 0;
};

// Paints the rows and measures them; a row that is a widget gets the widget's height.
class UserDefaultsRowDelegate : public RowDelegate {
public:
    explicit UserDefaultsRowDelegate(UserDefaultsKeyList& list)
        : RowDelegate(&list), m_list(list), m_keyFont(monospacedFont(12, QFont::Medium)),
          m_previewFont(monospacedFont(11)), m_badgeFont(Theme::font(TextStyle::caption2)),
          m_previewMetrics(m_previewFont), m_keyHeight(QFontMetrics(m_keyFont).height())
    {
    }

    // Where a row's parts go; the preview's lines themselves only when painting.
    UserDefaultsRowParts parts(const QRect& item, int row, bool withLines = true) const
    {
        const UserDefaultsKeyListModel& model = m_list.rows();
        const UserDefaultsRowState& state = model.state(row);
        const bool isBoolean = state.entry.value.asBoolean() != nullptr;
        UserDefaultsRowParts parts;
        const QSize star = starSize();
        const QSize badge = badgeSize(state.entry.value.kind());
        const QSize toggle = SwitchToggle::size(SwitchToggle::Size::mini);
        int right = item.right() + 1;
        int textRight = right;
        if (isBoolean) {
            textRight -= toggle.width() + partSpacing;
        }
        textRight -= badge.width() + badgeSpacing + partSpacing;
        const int textLeft = item.left() + star.width() + partSpacing;
        const int textWidth = qMax(0, textRight - textLeft);
        const int keyHeight = m_keyHeight;
        int textHeight = keyHeight;
        if (!isBoolean) {
            qsizetype lines = 1;
            if (withLines) {
                parts.previewLines = ClampedTextLabel::lines(model.preview(row), m_previewFont, previewLines, textWidth);
                lines = qMax<qsizetype>(1, parts.previewLines.size());
            } else {
                lines = previewLineCount(model.preview(row), textWidth, &parts.previewFits);
            }
            parts.previewLineCount = lines;
            textHeight += textSpacing + qCeil(m_previewMetrics.lineSpacing() * qreal(lines));
        }
        const int lineHeight = std::max({textHeight, star.height(), badge.height(), isBoolean ? toggle.height() : 0});
        const int top = item.top() + rowMarginY;
        parts.line = QRect(item.left(), item.top(), item.width(), lineHeight + 2 * rowMarginY);
        parts.star = QRect(QPoint(item.left(), top + (lineHeight - star.height()) / 2), star);
        // The key over its preview, the pair centred on the line.
        const int textTop = top + (lineHeight - textHeight) / 2;
        parts.key = QRect(textLeft, textTop, textWidth, keyHeight);
        if (!isBoolean)
            parts.preview = QRect(textLeft, textTop + keyHeight + textSpacing, textWidth,
                                  textHeight - keyHeight - textSpacing);
        int x = textRight + partSpacing + badgeSpacing;
        parts.badge = QRect(QPoint(x, top + (lineHeight - badge.height()) / 2), badge);
        x += badge.width() + partSpacing;
        if (isBoolean)
            parts.toggle = QRect(QPoint(x, top + (lineHeight - toggle.height()) / 2), toggle);
        parts.divider = QRect(item.left(), parts.line.bottom() + 1 + rowSpacing, item.width(), dividerHeight);
        return parts;
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int width = m_list.viewport()->width();
        const UserDefaultsKeyListModel& model = m_list.rows();
        int lineHeight = 0;
        if (UserDefaultsRow* open = m_list.openRow(model.state(index.row()).entry.key)) {
            lineHeight = open->hasHeightForWidth() ? open->heightForWidth(width) : open->sizeHint().height();
        } else if (const std::optional<int> measured = model.measuredHeight(index.row(), width)) {
            lineHeight = *measured;
        } else {
            const UserDefaultsRowParts row = parts(QRect(0, 0, width, 0), index.row(), false);
            lineHeight = row.line.height();
            const auto [from, to] = widthsOfSameHeight(width, row);
            model.setMeasuredHeight(index.row(), from, to, lineHeight);
        }
        return QSize(width, lineHeight + rowSpacing + dividerHeight + rowSpacing);
    }

    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const UserDefaultsKeyListModel& model = m_list.rows();
        const UserDefaultsRowState& state = model.state(index.row());
        const QPalette& palette = m_list.palette();
        const UserDefaultsRowParts parts = this->parts(option.rect, index.row());
        painter->save();
        // The divider, as a faint line across the row's width.
        painter->setPen(Theme::withOpacity(Theme::color(HierarchicalStyle::tertiary, palette), 0.4));
        // At the item's foot, below a row widget as below a painted row.
        const int dividerY = option.rect.bottom() + 1 - rowSpacing - dividerHeight + dividerHeight / 2;
        painter->drawLine(parts.divider.left(), dividerY, parts.divider.right(), dividerY);
        if (m_list.openRow(state.entry.key)) {
            painter->restore();
            return;
        }
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const bool favorite = state.isFavorite;
        const QColor starColor = favorite ? Theme::color(NamedColor::yellow, palette)
                                          : Theme::color(HierarchicalStyle::secondary, palette);
        const QPixmap star = SymbolTable::pixmap(favorite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                                 starIconSize, starColor, ratio);
        // Whole pixels, as a tool button places its icon.
        painter->drawPixmap(QPoint(parts.star.left() + (parts.star.width() - starIconSize) / 2,
                                   parts.star.top() + (parts.star.height() - starIconSize) / 2),
                            star);

        painter->setFont(m_keyFont);
        painter->setPen(palette.color(QPalette::WindowText));
        const QString key = UserDefaultsRow::shownKey(state.entry.key);
        painter->drawText(parts.key, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(m_keyFont).elidedText(key, Qt::ElideMiddle, parts.key.width()));

        if (!parts.preview.isNull()) {
            painter->setFont(m_previewFont);
            painter->setPen(Theme::color(HierarchicalStyle::secondary, palette));
            const QFontMetricsF metrics(m_previewFont);
            qreal y = parts.preview.top() + metrics.ascent();
            for (const QString& line : parts.previewLines) {
                painter->drawText(QPointF(parts.preview.left(), y), line);
                y += metrics.lineSpacing();
            }
        }
        UserDefaultsKindBadge::paint(*painter, parts.badge, state.entry.value.kind(), m_badgeFont, palette, ratio);
        if (const bool* flag = state.entry.value.asBoolean()) {
            const bool focused = (option.state & QStyle::State_HasFocus) && m_list.hasFocus();
            SwitchToggle::paint(*painter, parts.toggle, SwitchToggle::Size::mini, *flag, state.canChange, focused,
                                palette);
        } else if ((option.state & QStyle::State_HasFocus) && m_list.hasFocus()) {
            // The keyboard's row, where the switch has no ring of its own to show it.
            RowFocusMark::paint(*painter, QRectF(parts.line), 6, palette);
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (!event || !index.isValid() || event->type() != QEvent::ToolTip)
            return RowDelegate::helpEvent(event, view, option, index);
        const UserDefaultsRowState& state = m_list.rows().state(index.row());
        const UserDefaultsRowParts parts = this->parts(option.rect, index.row());
        QString tip;
        if (parts.star.contains(event->pos()))
            tip = UserDefaultsRow::starToolTip(state.isFavorite);
        else if (parts.badge.contains(event->pos()))
            tip = UserDefaultsKindBadge::toolTipFor(state.entry.value.kind());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
        return true;
    }

private:
    // The list widths over which a row measured at `width` keeps its height: only the number of
    // its preview's lines depends on the width. One line stays one on any wider list; the most
    // lines stay the most on any narrower one.
    std::pair<int, int> widthsOfSameHeight(int width, const UserDefaultsRowParts& measured) const
    {
        constexpr int any = std::numeric_limits<int>::max();
        if (measured.preview.isNull())
            return {0, any};
        if (measured.previewFits >= 0)
            return {width - measured.previewFits, any};
        if (measured.previewLineCount >= previewLines)
            return {width - measured.key.width() + 1, width};
        return {width, width};
    }

    // How many lines a preview takes at a width, at most two; text that plainly fits on one line
    // is not laid out, and `fits` says by how much it fits.
    qsizetype previewLineCount(const QString& preview, int width, int* fits) const
    {
        bool plain = true;
        bool ascii = true;
        for (const QChar c : preview) {
            if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
                plain = false;
                break;
            }
            ascii = ascii && c.unicode() < 0x7f;
        }
        if (plain) {
            // Every font has the printable ASCII characters, none wider than its widest: such a
            // preview that fits at that width is not shaped.
            const qreal widest = ascii ? m_previewMetrics.maxWidth() * qreal(preview.size()) : qreal(width) + 1;
            const int advance = qCeil(widest <= width ? widest : m_previewMetrics.horizontalAdvance(preview));
            if (advance <= width) {
                *fits = width - advance;
                return 1;
            }
        }
        return qMax<qsizetype>(1, ClampedTextLabel::lines(preview, m_previewFont, previewLines, width).size());
    }

    QSize badgeSize(StructuredValue::Kind kind) const
    {
        const auto found = m_badgeSizes.constFind(int(kind));
        if (found != m_badgeSizes.cend())
            return *found;
        const QSize size = UserDefaultsKindBadge::size(kind, m_badgeFont);
        m_badgeSizes.insert(int(kind), size);
        return size;
    }

    QSize starSize() const
    {
        if (!m_starSize.isValid()) {
            QStyleOptionToolButton option;
            option.initFrom(&m_list);
            option.iconSize = QSize(starIconSize, starIconSize);
            option.toolButtonStyle = Qt::ToolButtonIconOnly;
            option.features = QStyleOptionToolButton::None;
            option.subControls = QStyle::SC_ToolButton;
            option.state |= QStyle::State_AutoRaise;
            option.icon = QIcon(QPixmap(starIconSize, starIconSize));
            QSize content(starIconSize, starIconSize);
            m_starSize = m_list.style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, &m_list);
        }
        return m_starSize;
    }

    UserDefaultsKeyList& m_list;
    QFont m_keyFont;
    QFont m_previewFont;
    QFont m_badgeFont;
    QFontMetricsF m_previewMetrics;
    int m_keyHeight = 0;
    mutable QSize m_starSize;
    mutable QHash<int, QSize> m_badgeSizes;
};

UserDefaultsKeyList::UserDefaultsKeyList(UserDefaultsView& view, UserDefaultsKeyListModel& model, QWidget* parent)
    : RowReadList(parent), m_view(view), m_rows(model)
{
    setObjectName(QStringLiteral("keyRows"));
    setAccessibleName(QStringLiteral("Preferences"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setResizeMode(QListView::Adjust);
    // A long domain's rows are placed a slice a turn of the event loop, so that listing tens of
    // thousands of them never holds the main thread up; a short one is placed at once.
    setLayoutMode(QListView::Batched);
    setBatchSize(placedPerTurn);
    // As the row's own controls were: Tab reaches the list, a click leaves the focus where it is
    // (in an open editor, say).
    setFocusPolicy(Qt::TabFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new UserDefaultsRowDelegate(*this));
    setModel(&m_rows);
    // A list view places its rows again only when rows come or go; a changed value may change a
    // row's height. A change of state alone (a change running, a star) leaves every height: placing
    // tens of thousands of rows again for it would hold the main thread up. A row that opens or
    // closes an editor is placed again by syncOpenRows.
    connect(&m_rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last, const QList<int>& roles) {
                if (roles != QList<int>{UserDefaultsKeyListModel::stateRole} && !keepsHeights(first.row(), last.row()))
                    scheduleDelayedItemsLayout();
            });
    // Rows in a new order (a key starred moves up) keep the keyboard on the row it was on; a row that
    // went (a key deleted) leaves it on the row that took its place, else the one before.
    connect(&m_rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = currentIndex();
        m_currentKey = current.isValid() ? m_rows.state(current.row()).entry.key : QString();
        m_currentRow = current.isValid() ? current.row() : -1;
    });
    connect(&m_rows, &QAbstractItemModel::modelReset, this, [this] {
        QModelIndex row = m_currentKey.isEmpty() ? QModelIndex() : m_rows.indexOf(m_currentKey);
        if (!row.isValid() && m_currentRow >= 0 && m_rows.rowCount() > 0)
            row = m_rows.index(std::min(m_currentRow, m_rows.rowCount() - 1));
        if (!row.isValid())
            return;
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        scrollTo(row);
    });
    installAccessibleRows(this);
}

std::optional<bool> UserDefaultsKeyList::accessibleRowExpansion(const QModelIndex& row) const
{
    const UserDefaultsRowState& state = m_rows.state(row.row());
    return editableKind(state.entry.value) ? std::nullopt : std::optional(state.isExpanded);
}

std::optional<bool> UserDefaultsKeyList::accessibleRowCheck(const QModelIndex& row) const
{
    const bool* flag = m_rows.state(row.row()).entry.value.asBoolean();
    return flag ? std::optional(*flag) : std::nullopt;
}

QString UserDefaultsKeyList::accessibleRowValue(const QModelIndex& row) const
{
    // What the row shows under its key. A Boolean's switch reads as the row's check state too, which
    // Qt's AT-SPI bridge passes on only while it is on: its text says either.
    if (const bool* flag = m_rows.state(row.row()).entry.value.asBoolean())
        return *flag ? QStringLiteral("On") : QStringLiteral("Off");
    return row.data(UserDefaultsKeyListModel::previewRole).toString();
}

QList<AccessibleRowAction> UserDefaultsKeyList::accessibleRowActions(const QModelIndex& row) const
{
    // The star, then what a click on the line does: flip a Boolean's switch, edit a value, or show
    // or hide a read-only one's contents.
    const UserDefaultsRowState& state = m_rows.state(row.row());
    const QString& key = state.entry.key;
    QList<AccessibleRowAction> actions{
        {UserDefaultsRow::starAccessibleName(key, state.isFavorite), UserDefaultsRow::starToolTip(state.isFavorite)}};
    const std::optional<UserDefaultsEditableKind> kind = editableKind(state.entry.value);
    if (!kind)
        actions << AccessibleRowAction{
            (state.isExpanded ? QStringLiteral("Collapse ") : QStringLiteral("Expand ")) + key, QString()};
    else if (state.canChange)
        actions << (kind == UserDefaultsEditableKind::boolean
                        ? AccessibleRowAction{QAccessibleActionInterface::toggleAction(), QString()}
                        : AccessibleRowAction{QStringLiteral("Edit Value"), QString()});
    return actions;
}

void UserDefaultsKeyList::triggerAccessibleRowAction(const QModelIndex& row, const QString& name)
{
    const UserDefaultsRowState state = m_rows.state(row.row());
    if (name == UserDefaultsRow::starAccessibleName(state.entry.key, state.isFavorite))
        m_view.toggleFavorite(state.entry.key);
    else if (state.entry.value.asBoolean())
        m_view.flipSwitch(state.entry.key);
    else
        m_view.clickRow(state.entry);
}

UserDefaultsKeyList::~UserDefaultsKeyList() = default;

bool UserDefaultsKeyList::keepsHeights(int first, int last) const
{
    // A value written and read back changes a row or a few: when each keeps its height, the rows
    // stay where they are and only those are painted again, instead of placing every row anew.
    constexpr int fewRows = 16;
    if (first < 0 || last < first || last - first >= fewRows)
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QRect changed;
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_rows.index(row);
        const QRect placed = visualRect(index);
        if (!placed.isValid() || itemDelegate()->sizeHint(option, index).height() != placed.height())
            return false;
        changed |= placed;
    }
    viewport()->update(changed);
    return true;
}

void UserDefaultsKeyList::syncOpenRows()
{
    bool changed = false;
    // Rows that are no longer edited or expanded go back to being painted.
    for (auto it = m_openRows.begin(); it != m_openRows.end();) {
        const QModelIndex index = m_rows.indexOf(it->first);
        const bool stays = index.isValid() && it->second
            && (m_rows.state(index.row()).isEditing || m_rows.state(index.row()).isExpanded);
        if (stays) {
            it->second->setState(m_rows.state(index.row()));
            ++it;
            continue;
        }
        if (UserDefaultsRow* row = it->second) {
            // An editor closed with the keyboard in it (Save, Cancel) hands it back to its row, once
            // the key that closed it is done: the Return that saved goes on up to the list, which
            // must not take it as its own.
            if (EditorFocus::holds(row)) {
                const QPersistentModelIndex edited(index);
                QMetaObject::invokeMethod(
                    this,
                    [this, edited] {
                        if (edited.isValid())
                            setCurrentIndex(edited);
                        setFocus(Qt::OtherFocusReason);
                    },
                    Qt::QueuedConnection);
            }
            row->hide();
            row->deleteLater();
        }
        it = m_openRows.erase(it);
        changed = true;
    }
    // The view names at most the edited and the expanded key.
    for (const std::optional<QString>& key : {m_view.editingKey(), m_view.expandedKey()}) {
        if (!key || m_openRows.contains(*key))
            continue;
        const QModelIndex index = m_rows.indexOf(*key);
        if (!index.isValid())
            continue;
        const UserDefaultsRowState& state = m_rows.state(index.row());
        if (!state.isEditing && !state.isExpanded)
            continue;
        auto* row = new UserDefaultsRow(m_view, state, viewport());
        row->installEventFilter(this);
        m_openRows.emplace(*key, row);
        row->show();
        changed = true;
    }
    if (changed)
        scheduleDelayedItemsLayout();
    placeOpenRows();
}

UserDefaultsRow* UserDefaultsKeyList::openRow(const QString& key) const
{
    const auto found = m_openRows.find(key);
    return found == m_openRows.end() ? nullptr : found->second.data();
}

void UserDefaultsKeyList::placeOpenRows()
{
    for (const auto& [key, row] : m_openRows) {
        if (!row)
            continue;
        const QModelIndex index = m_rows.indexOf(key);
        const QRect item = visualRect(index);
        if (!item.isValid()) {
            row->hide();
            continue;
        }
        const int height = item.height() - (rowSpacing + dividerHeight + rowSpacing);
        row->setGeometry(QRect(item.topLeft(), QSize(item.width(), qMax(0, height))));
        row->show();
    }
}

void UserDefaultsKeyList::updateGeometries()
{
    QListView::updateGeometries();
    placeOpenRows();
}

void UserDefaultsKeyList::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeOpenRows();
}

bool UserDefaultsKeyList::eventFilter(QObject* watched, QEvent* event)
{
    // An open row that grows or shrinks (its editor, its message) moves the rows below it.
    if (event->type() == QEvent::LayoutRequest && qobject_cast<UserDefaultsRow*>(watched))
        scheduleDelayedItemsLayout();
    return QListView::eventFilter(watched, event);
}

QRect UserDefaultsKeyList::lineRect(const QString& key) const
{
    const QModelIndex index = m_rows.indexOf(key);
    if (!index.isValid())
        return {};
    if (UserDefaultsRow* open = openRow(key))
        return open->topLine()->geometry().translated(open->pos());
    auto* delegate = static_cast<UserDefaultsRowDelegate*>(itemDelegate());
    return delegate->parts(visualRect(index), index.row()).line;
}

QRect UserDefaultsKeyList::paintedPart(const QString& key, QRect UserDefaultsRowParts::*part) const
{
    const QModelIndex index = m_rows.indexOf(key);
    if (!index.isValid() || openRow(key))
        return {};
    auto* delegate = static_cast<UserDefaultsRowDelegate*>(itemDelegate());
    return delegate->parts(visualRect(index), index.row()).*part;
}

QRect UserDefaultsKeyList::starRect(const QString& key) const
{
    return paintedPart(key, &UserDefaultsRowParts::star);
}

QRect UserDefaultsKeyList::switchRect(const QString& key) const
{
    return paintedPart(key, &UserDefaultsRowParts::toggle);
}

QRect UserDefaultsKeyList::badgeRect(const QString& key) const
{
    return paintedPart(key, &UserDefaultsRowParts::badge);
}

void UserDefaultsKeyList::mousePressEvent(QMouseEvent* event)
{
    m_pressed = QPersistentModelIndex();
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            m_pressed = index;
            m_pressPosition = event->position().toPoint();
            setCurrentIndex(index);
        }
    }
    event->accept();
}

void UserDefaultsKeyList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Two clicks act twice, as on the row's own controls.
    mousePressEvent(event);
}

void UserDefaultsKeyList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPersistentModelIndex pressed = m_pressed;
    m_pressed = QPersistentModelIndex();
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed.isValid())
        return;
    const QPoint position = event->position().toPoint();
    if ((position - m_pressPosition).manhattanLength() >= QApplication::startDragDistance())
        return;
    if (indexAt(position) != QModelIndex(pressed))
        return;
    const UserDefaultsRowState state = m_rows.state(pressed.row());
    auto* delegate = static_cast<UserDefaultsRowDelegate*>(itemDelegate());
    const UserDefaultsRowParts parts = delegate->parts(visualRect(pressed), pressed.row());
    if (parts.star.contains(position)) {
        m_view.toggleFavorite(state.entry.key);
    } else if (!parts.toggle.isNull() && parts.toggle.contains(position)) {
        if (state.canChange)
            m_view.flipSwitch(state.entry.key);
    } else if (parts.line.contains(position)) {
        m_view.clickRow(state.entry);
    }
}

void UserDefaultsKeyList::keyPressEvent(QKeyEvent* event)
{
    // A key an open row's editor leaves (Return after its own save) is not the list's to act on.
    if (!hasFocus()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const QModelIndex index = currentIndex();
    if (index.isValid() && event->modifiers() == Qt::NoModifier) {
        const UserDefaultsRowState state = m_rows.state(index.row());
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_view.clickRow(state.entry);
            return;
        case Qt::Key_Space:
            if (state.entry.value.asBoolean() && state.canChange)
                m_view.flipSwitch(state.entry.key);
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void UserDefaultsKeyList::contextMenuEvent(QContextMenuEvent* event)
{
    QModelIndex index;
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        index = indexAt(event->pos());
    } else {
        index = currentIndex();
        if (index.isValid())
            at = viewport()->mapToGlobal(visualRect(index).center());
    }
    if (!index.isValid())
        return;
    openMenu(index, at);
}

void UserDefaultsKeyList::openMenu(const QModelIndex& index, const QPoint& globalPosition)
{
    QMenu* menu = m_view.makeRowMenu(m_rows.state(index.row()).entry.key, this);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

} // namespace quorvel

#include "moc_UserDefaultsKeyList.cpp"
