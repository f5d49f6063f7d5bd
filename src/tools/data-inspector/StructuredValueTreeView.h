#pragma once

#include "values/StructuredValue.h"
#include "tools/data-inspector/StructuredValueOutline.h"
#include "tools/data-inspector/StructuredValueRow.h"
#include "ui-kit/AccessibleRows.h"

#include <QTreeView>

#include <memory>
#include <optional>

namespace quorvel {

class StructuredValueRowDelegate;
class StructuredValueTreeModel;

// The inspector's value tree: a tree view over StructuredValueTreeModel whose rows its delegate
// draws, so only the rows on screen cost anything. Each level is indented 14 points; arrays and
// dictionaries, empty ones included, have a disclosure chevron ("chevron.down" while expanded,
// "chevron.right" while collapsed) that flips them; every container starts expanded unless its
// place is among the collapsed places, which the view keeps up to date and which survive new trees
// and searches. The view expands a container when it comes on screen, so a big document costs
// only the rows seen. The pencil of a row asks for its value to be edited (editRequested), and so do
// Return and F2 on the keyboard's current row when it has a pencil. Assistive technology gets the
// disclosure and the pencil as the row's actions, under their labels ("Collapse " or "Expand ",
// "Edit ", then the key).
class StructuredValueTreeView : public QTreeView, public AccessibleRowSource {
    Q_OBJECT
public:
    static constexpr int disclosureSize = 9;

    explicit StructuredValueTreeView(StructuredValueRow::CollapsedPlaces collapsed, QWidget* parent = nullptr);

    StructuredValueTreeModel& treeModel() const { return *m_model; }
    StructuredValueRowDelegate& rowDelegate() const { return *m_delegate; }

    // See StructuredValueTreeModel: the tree is read in place and must outlive its showing.
    void setTree(const StructuredValue* tree, bool editable,
                 std::shared_ptr<const StructuredValueOutline> outline = nullptr);
    // See StructuredValueTreeModel::replaceTree; the rows and what is expanded stay when they can.
    void replaceTree(const StructuredValue* tree, const std::optional<StructuredValue::Path>& changed,
                     std::shared_ptr<const StructuredValueOutline> outline = nullptr);
    void setSearchText(const QString& text);

    // Whether an array or a dictionary row shows its children (when it has any).
    bool isRowExpanded(const QModelIndex& index) const;
    void toggleExpanded(const QModelIndex& index);
    // In the viewport: the disclosure of a container row, the pencil of a row that offers one;
    // empty for other rows and rows not laid out.
    QRect disclosureRect(const QModelIndex& index) const;
    QRect pencilRect(const QModelIndex& index) const;

    std::optional<bool> accessibleRowSelection(const QModelIndex& row) const override;
    std::optional<bool> accessibleRowExpansion(const QModelIndex& row) const override;
    QList<AccessibleRowAction> accessibleRowActions(const QModelIndex& row) const override;
    void triggerAccessibleRowAction(const QModelIndex& row, const QString& name) override;

signals:
    void editRequested(const StructuredValue::Path& path, const StructuredValue& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // After every reset: everything expanded but the collapsed places, as rows come on screen.
    void restoreExpansion();
    void expandShownRows();
    bool isContainer(const QModelIndex& index) const;
    // Whether a click lands on a disclosure; a press there flips it.
    bool hitsDisclosure(QMouseEvent* event) const;
    // What the row's pencil does; false for a row without one.
    bool requestEdit(const QModelIndex& index);

    StructuredValueTreeModel* m_model = nullptr;
    StructuredValueRowDelegate* m_delegate = nullptr;
    StructuredValueRow::CollapsedPlaces m_collapsed;
    bool m_restoring = false;
};

} // namespace quorvel
