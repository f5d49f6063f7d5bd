// Where the keyboard goes when the control that has it is busy or goes away: a busy control keeps it
// (or a control that shares its place stands in) until its work ends; a control that goes leaves it
// waiting in the window until its copy made anew, the neighbour row or a control that took its
// place takes it; never the next control in the chain (a Close button first of all, a destructive
// one, another row's button). The person moving it ends the wait.

#include "RunEventsUntil.h"

#include "ui-kit/FocusReturn.h"
#include "ui-kit/TabPlace.h"
#include "ui-kit/Theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <string>

namespace quorvel {
namespace {

// A window that chooses where Tab goes, as the tool panels do.
class Window : public QWidget {
public:
    Window() { FocusReturn::keepKeyboardIn(this); }

protected:
    bool focusNextPrevChild(bool next) override
    {
        return FocusReturn::keepInWindow(this) || TabPlace::moveInReadingOrder(this, next)
            || QWidget::focusNextPrevChild(next);
    }
};

struct Parts {
    QWidget* window;
    QPushButton* close; // first in the chain
    QPushButton* busy;
    QPushButton* next; // after busy, in the same box
    QWidget* box;
    QWidget* list; // rows "a", "b" and "c", each with "Load" and a destructive "Remove"
    QPushButton* other;
    QWidget* dialog; // another window, as a confirmation is

    // The button of that name; a shown one before a hidden one.
    QPushButton* button(const QString& name) const
    {
        QPushButton* hidden = nullptr;
        for (QPushButton* each : window->findChildren<QPushButton*>()) {
            if (each->accessibleName() != name)
                continue;
            if (each->isVisible())
                return each;
            hidden = each;
        }
        return hidden;
    }
    QPushButton* add(const QString& name, QWidget* parent) const
    {
        auto* made = new QPushButton(name, parent);
        made->setAccessibleName(name);
        if (parent->layout())
            parent->layout()->addWidget(made);
        return made;
    }
    QWidget* addRow(const QString& key, int at = -1) const
    {
        auto* row = new QWidget(list);
        auto* line = new QHBoxLayout(row);
        // The destructive button first: the keyboard must pass over it.
        FocusReturn::markDestructive(add(QStringLiteral("Remove ") + key, row));
        add(QStringLiteral("Load ") + key, row);
        FocusReturn::markRow(row, key);
        static_cast<QVBoxLayout*>(list->layout())->insertWidget(at, row);
        line->setContentsMargins(0, 0, 0, 0);
        return row;
    }
};

// Brings a window to the front and waits until it is.
void activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(test::eventually([&] { return window->isActiveWindow(); }, "the window in front"));
}

struct ReturnCase {
    std::string name;
    // What happens once `busy` has the keyboard; `during` names where it is meanwhile (none: not asked;
    // the window where it waits there).
    std::function<void(const Parts&)> steps;
    std::function<QWidget*(const Parts&)> during;
    // What ends the work.
    std::function<void(const Parts&)> ends;
    // Where the keyboard is afterwards: the window itself where it waits.
    std::function<QWidget*(const Parts&)> after;
};

void PrintTo(const ReturnCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string describe(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    if (widget->isWindow())
        return "the window";
    return '"' + widget->accessibleName().toStdString() + '"';
}

class FocusReturnTest : public ::testing::TestWithParam<ReturnCase> {};

void disable(QWidget* widget)
{
    widget->setEnabled(false);
}

} // namespace

TEST_P(FocusReturnTest, theKeyboardStaysWithTheBusyControlOrComesBackToTheRightOne)
{
    Theme::useForApplication();
    Window window;
    QWidget dialog;
    auto* column = new QVBoxLayout(&window);
    Parts parts{&window, nullptr, nullptr, nullptr, new QWidget(&window), new QWidget(&window), nullptr, &dialog};
    parts.close = parts.add(QStringLiteral("Close"), &window);
    new QVBoxLayout(parts.box);
    parts.busy = parts.add(QStringLiteral("Set Location"), parts.box);
    parts.next = parts.add(QStringLiteral("Clear"), parts.box);
    column->addWidget(parts.box);
    new QVBoxLayout(parts.list);
    column->addWidget(parts.list);
    for (const char* key : {"a", "b", "c"})
        parts.addRow(QString::fromLatin1(key));
    parts.other = parts.add(QStringLiteral("Copy"), &window);
    new QPushButton(QStringLiteral("OK"), &dialog);
    ASSERT_NO_FATAL_FAILURE(activate(&window));
    parts.busy->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::eventually([&] { return parts.busy->hasFocus(); }, "the keyboard on the busy button"));

    const ReturnCase& c = GetParam();
    c.steps(parts);
    if (c.during) {
        QWidget* meanwhile = c.during(parts);
        EXPECT_TRUE(test::eventually(
            [&] { return window.focusWidget() == meanwhile && QApplication::focusWidget() == meanwhile; },
            "the keyboard's place meanwhile"))
            << "meanwhile the keyboard is on " << describe(window.focusWidget()) << ", not on " << describe(meanwhile);
    }
    c.ends(parts);
    QWidget* expected = nullptr;
    const bool arrived = test::eventually(
        [&] { return (expected = c.after(parts)) && window.focusWidget() == expected; }, "the keyboard's place");
    EXPECT_TRUE(arrived) << "the keyboard is on " << describe(window.focusWidget()) << ", not on "
                         << describe(expected);
    // and stays there
    QCoreApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), expected) << "the keyboard moved on to " << describe(window.focusWidget());
}

namespace {

auto on(QPushButton* Parts::* control)
{
    return [control](const Parts& p) -> QWidget* { return p.*control; };
}
auto named(const char* name)
{
    return [name](const Parts& p) -> QWidget* { return p.button(QString::fromLatin1(name)); };
}
const auto inTheWindow = [](const Parts& p) -> QWidget* { return p.window; };
const auto nothing = [](const Parts&) {};
// The first row's Load button has the keyboard.
const auto onRowA = [](const Parts& p) { p.button(QStringLiteral("Load a"))->setFocus(Qt::TabFocusReason); };

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, FocusReturnTest,
    ::testing::Values(
        ReturnCase{"backAfterTheButtonsOwnWork", [](const Parts& p) { disable(p.busy); }, on(&Parts::busy),
                   [](const Parts& p) { p.busy->setEnabled(true); }, on(&Parts::busy)},
        ReturnCase{"backWhenEnabledInTheSameTurn",
                   [](const Parts& p) {
                       p.busy->setEnabled(false);
                       p.busy->setEnabled(true);
                   },
                   {}, nothing, on(&Parts::busy)},
        ReturnCase{"backAfterARowOfButtonsWasBusy",
                   [](const Parts& p) {
                       disable(p.busy);
                       disable(p.next);
                   },
                   on(&Parts::busy),
                   [](const Parts& p) {
                       p.next->setEnabled(true);
                       p.busy->setEnabled(true);
                   },
                   on(&Parts::busy)},
        ReturnCase{"backAfterItsContainerWasBusy", [](const Parts& p) { disable(p.box); }, on(&Parts::busy),
                   [](const Parts& p) { p.box->setEnabled(true); }, on(&Parts::busy)},
        ReturnCase{"backAfterWorkStartedFromAnotherWindow",
                   [](const Parts& p) {
                       activate(p.dialog);
                       // The confirmation's answer starts the work before its window has gone.
                       disable(p.box);
                       p.dialog->hide();
                       activate(p.window);
                   },
                   on(&Parts::busy), [](const Parts& p) { p.box->setEnabled(true); }, on(&Parts::busy)},
        ReturnCase{"staysWhereThePersonMovedItMeanwhile",
                   [](const Parts& p) {
                       disable(p.busy);
                       QCoreApplication::processEvents();
                       p.other->setFocus(Qt::TabFocusReason);
                   },
                   on(&Parts::other), [](const Parts& p) { p.busy->setEnabled(true); }, on(&Parts::other)},
        // A panel showing a new view places the keyboard on its field before it comes to the front.
        ReturnCase{"staysWhereAViewPlacedItBehindAnotherWindow",
                   [](const Parts& p) {
                       activate(p.dialog);
                       p.busy->hide();
                       p.next->setFocus(Qt::OtherFocusReason);
                       FocusReturn::forget(p.window);
                       p.dialog->hide();
                       activate(p.window);
                   },
                   on(&Parts::next), nothing, on(&Parts::next)},
        ReturnCase{"notTakenBackByAControlThePersonLeftBefore",
                   [](const Parts& p) {
                       p.next->setFocus(Qt::TabFocusReason);
                       disable(p.busy);
                   },
                   on(&Parts::next), [](const Parts& p) { p.busy->setEnabled(true); }, on(&Parts::next)},
        ReturnCase{"waitsInTheWindowForAControlThatWentAway",
                   [](const Parts& p) {
                       disable(p.busy);
                       QCoreApplication::processEvents();
                       p.busy->hide();
                   },
                   inTheWindow, [](const Parts& p) { p.busy->setEnabled(true); }, inTheWindow},
        ReturnCase{"toItsCopyMadeAnew",
                   [](const Parts& p) {
                       disable(p.busy);
                       QCoreApplication::processEvents();
                       delete p.busy;
                       disable(p.add(QStringLiteral("Set Location"), p.box));
                   },
                   named("Set Location"),
                   [](const Parts& p) { p.button(QStringLiteral("Set Location"))->setEnabled(true); },
                   named("Set Location")},
        ReturnCase{"toTheRestOfItsRowMadeAnew",
                   [](const Parts& p) {
                       onRowA(p);
                       delete p.button(QStringLiteral("Load a"))->parentWidget();
                       QWidget* row = p.addRow(QStringLiteral("a"), 0);
                       row->findChildren<QPushButton*>().last()->setAccessibleName(QStringLiteral("Open a"));
                   },
                   {}, nothing, named("Open a")},
        ReturnCase{"toTheNextRowWhenItsRowGoes, never to a destructive control",
                   [](const Parts& p) {
                       onRowA(p);
                       p.button(QStringLiteral("Load a"))->parentWidget()->hide();
                   },
                   {}, nothing, named("Load b")},
        ReturnCase{"toTheNextRowWhenItsRowGoesBehindAConfirmation",
                   [](const Parts& p) {
                       onRowA(p);
                       activate(p.dialog);
                       QWidget* row = p.button(QStringLiteral("Load a"))->parentWidget();
                       row->hide();
                       row->deleteLater();
                       p.dialog->hide();
                       activate(p.window);
                   },
                   {}, nothing, named("Load b")},
        ReturnCase{"toTheRowBeforeWhenTheLastRowGoes",
                   [](const Parts& p) {
                       p.button(QStringLiteral("Load c"))->setFocus(Qt::TabFocusReason);
                       delete p.button(QStringLiteral("Load c"))->parentWidget();
                   },
                   {}, nothing, named("Load b")},
        ReturnCase{"toAControlThatTookItsPlace",
                   [](const Parts& p) {
                       FocusReturn::sharePlace({p.busy, p.add(QStringLiteral("Stop"), p.box)});
                       p.button(QStringLiteral("Stop"))->hide();
                       QCoreApplication::processEvents();
                       p.busy->hide();
                       p.button(QStringLiteral("Stop"))->show();
                   },
                   {}, nothing, named("Stop")},
        ReturnCase{"toAControlStandingInWhileItIsBusyThenBack",
                   [](const Parts& p) {
                       disable(p.busy);
                       QCoreApplication::processEvents();
                       FocusReturn::sharePlace({p.busy, p.add(QStringLiteral("Cancel"), p.box)});
                   },
                   named("Cancel"),
                   [](const Parts& p) {
                       p.button(QStringLiteral("Cancel"))->hide();
                       p.busy->setEnabled(true);
                   },
                   on(&Parts::busy)},
        ReturnCase{"tabGoesOnFromTheBusyControl",
                   [](const Parts& p) {
                       disable(p.busy);
                       QCoreApplication::processEvents();
                       QTest::keyClick(p.window, Qt::Key_Tab);
                   },
                   on(&Parts::next), nothing, on(&Parts::next)}),
    [](const ::testing::TestParamInfo<ReturnCase>& info) {
        std::string name = info.param.name.substr(0, info.param.name.find(','));
        return name;
    });

} // namespace quorvel
