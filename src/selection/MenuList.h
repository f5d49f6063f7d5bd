#pragma once

#include <QListView>

class QMenu;
class QWidgetAction;

namespace quorvel {

// A list of bounded height that scrolls, held in a menu as one entry: rows are laid out and drawn
// only as they show, so a menu of thousands stays within the screen and quick to open. It opens on
// the checked row (or the first) with the keys, Return or a click chooses, Escape closes.
class MenuList : public QListView {
    Q_OBJECT
public:
    // Puts the list at the top of `menu`; the model comes with `setModel`.
    MenuList(QMenu* menu, const QString& accessibleName);

    QWidgetAction* entry() const { return m_entry; }
    // At most a dozen rows high and never taller than half the screen `near` is on; as wide as the
    // first rows read, within bounds the font sets.
    void fit(const QWidget* near);
    // What fit() gave.
    QSize sizeHint() const override;

signals:
    // A row chosen; the menu is closed by then.
    void chosen(const QModelIndex& index);

protected:
    // A row's tool tip shows only where its text is shortened.
    bool viewportEvent(QEvent* event) override;
    // Return and Enter choose the current row and end there.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMenu* m_menu;
    QWidgetAction* m_entry;
};

} // namespace quorvel
