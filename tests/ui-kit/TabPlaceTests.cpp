// The order Tab takes through a panel: rows from the top, each from its leading side, and the
// controls of a group (a card beside another) together, before the ones beside it.
#include "ui-kit/TabPlace.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

QStringList names(const QList<QWidget*>& widgets)
{
    QStringList texts;
    for (const QWidget* widget : widgets) {
        const auto* button = qobject_cast<const QPushButton*>(widget);
        texts << (button ? button->text() : QString::fromLatin1(widget->metaObject()->className()));
    }
    return texts;
}

TEST(TabPlaceTest, theStopsOfAGroupComeTogetherWhereTheGroupStands)
{
    struct Case {
        const char* name;
        bool cardsAreGroups;
        QStringList order;
    };
    const Case cases[] = {
        {"rows across the cards", false, {"Top", "A1", "B1", "A2", "B2", "Bottom"}},
        {"one card, then the next", true, {"Top", "A1", "A2", "B1", "B2", "Bottom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A button above two cards side by side, each of two rows, and one below them.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QPushButton(QStringLiteral("Top"), &window));
        auto* cards = new QHBoxLayout;
        for (const QString& card : {QStringLiteral("A"), QStringLiteral("B")}) {
            auto* box = new QWidget(&window);
            auto* rows = new QVBoxLayout(box);
            // Made bottom first: Qt's own chain would meet them in that order.
            rows->addWidget(new QPushButton(card + u'2', box));
            rows->insertWidget(0, new QPushButton(card + u'1', box));
            if (c.cardsAreGroups)
                TabPlace::markGroup(box);
            cards->addWidget(box);
        }
        column->addLayout(cards);
        column->addWidget(new QPushButton(QStringLiteral("Bottom"), &window));
        window.show();
        QApplication::setActiveWindow(&window);

        EXPECT_EQ(names(TabPlace::stopsInReadingOrder(&window)), c.order);
        // Tab takes that order, and Shift+Tab the other way.
        const QList<QWidget*> stops = TabPlace::stopsInReadingOrder(&window);
        stops.front()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> met{stops.front()};
        for (qsizetype i = 1; i < stops.size(); ++i) {
            ASSERT_TRUE(TabPlace::moveInReadingOrder(&window, true));
            met << QApplication::focusWidget();
        }
        EXPECT_EQ(names(met), c.order);
        ASSERT_TRUE(TabPlace::moveInReadingOrder(&window, false));
        EXPECT_EQ(QApplication::focusWidget(), stops[stops.size() - 2]);
    }
}

// A scroll area that keeps a band under its viewport, as a panel keeps its status line.
class BandedScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    using QScrollArea::setViewportMargins;
};

// A band the scroll area holds under its viewport (a status line with its Cancel) reads after every
// row the area scrolls, those out of view below included, however far the rows are scrolled.
TEST(TabPlaceTest, aBandUnderAScrolledViewportComesAfterAllItsRows)
{
    // Scrolled to the start, to the middle and to the end.
    for (const int scrolledTo : {0, 50, 100}) {
        SCOPED_TRACE(scrolledTo);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QPushButton(QStringLiteral("Top"), &window));
        auto* area = new BandedScrollArea(&window);
        area->setWidgetResizable(true);
        area->setFixedHeight(120);
        // As a panel's: the rows take the keyboard, not the area.
        area->setFocusPolicy(Qt::NoFocus);
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        for (int i = 1; i <= 8; ++i) {
            auto* row = new QPushButton(QStringLiteral("Row %1").arg(i), content);
            row->setMinimumHeight(30);
            rows->addWidget(row);
        }
        area->setWidget(content);
        column->addWidget(area);
        window.show();
        QApplication::setActiveWindow(&window);

        constexpr int band = 40;
        area->setViewportMargins(0, 0, 0, band);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), area);
        cancel->setGeometry(4, area->height() - band + 4, 80, band - 8);
        cancel->show();
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the rows do not scroll";
        bar->setValue(bar->maximum() * scrolledTo / 100);

        QStringList order{QStringLiteral("Top")};
        for (int i = 1; i <= 8; ++i)
            order << QStringLiteral("Row %1").arg(i);
        order << QStringLiteral("Cancel");
        EXPECT_EQ(names(TabPlace::stopsInReadingOrder(&window)).join(u", ").toStdString(),
                  order.join(u", ").toStdString());
    }
}

} // namespace
} // namespace quorvel
