// Rows read by assistive technology follow the model: rows that come, go or move are read under
// their own names, and a row that is gone is never read.
#include "AccessibleRowReading.h"

#include "ui-kit/AccessibleRows.h"

#include <QListView>
#include <QStringListModel>

#include <gtest/gtest.h>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A list whose rows are chosen by name and pressed to choose them.
class ChoiceList : public QListView, public AccessibleRowSource {
public:
    QString chosen;

    ChoiceList()
    {
        setModel(&names);
        // A name given first makes Qt's own interface for the list.
        setAccessibleName(QStringLiteral("Choices"));
        installAccessibleRows(this);
    }
    std::optional<bool> accessibleRowSelection(const QModelIndex& row) const override
    {
        return row.data().toString() == chosen;
    }
    QList<AccessibleRowAction> accessibleRowActions(const QModelIndex&) const override
    {
        return {{QAccessibleActionInterface::pressAction(), QString()}};
    }
    void triggerAccessibleRowAction(const QModelIndex& row, const QString&) override { chosen = row.data().toString(); }

    QStringListModel names{{"alpha", "beta"}};
};

QStringList namesRead(QObject* list)
{
    QStringList names;
    for (const AccessibleRowReading& row : readAccessibleRows(list))
        names << row.name + (row.states.contains("selected") ? "*" : "");
    return names;
}

TEST(AccessibleRows, RowsFollowTheModelAndAGoneRowIsNeverRead)
{
    ChoiceList list;
    list.show();
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(interface, nullptr);
    EXPECT_EQ(interface->role(), QAccessible::List);
    EXPECT_EQ(namesRead(&list), (QStringList{"alpha", "beta"}));

    // A row read before others come above it is read again under its own name.
    const QAccessible::Id beta = QAccessible::uniqueId(interface->child(1));
    list.names.insertRows(0, 1);
    list.names.setData(list.names.index(0), "first");
    EXPECT_EQ(namesRead(&list), (QStringList{"first", "alpha", "beta"}));
    EXPECT_EQ(QAccessible::accessibleInterface(beta), nullptr) << "the old row is forgotten";

    ASSERT_TRUE(doAccessibleAction(&list, "beta", QAccessibleActionInterface::pressAction()));
    EXPECT_EQ(namesRead(&list), (QStringList{"first", "alpha", "beta*"}));

    list.names.removeRows(0, 2);
    EXPECT_EQ(namesRead(&list), (QStringList{"beta*"}));
    list.names.setStringList({"gamma"});
    EXPECT_EQ(namesRead(&list), (QStringList{"gamma"}));
    EXPECT_EQ(accessibleRowNamed(&list, "beta"), nullptr);
}

} // namespace
