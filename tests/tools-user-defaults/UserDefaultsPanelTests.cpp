// The UserDefaults panel and its rows, offscreen, over the real model, the shared selection and a
// scripted `defaults`: what each state shows, when each control is enabled, the add form, inline
// editing, expansion, the row menu and the two confirmations.
#include "AccessibleRowReading.h"
#include "ConfirmationTestSupport.h"
#include "UserDefaultsTestSupport.h"

#include "ui-kit/ClampedTextLabel.h"
#include "tools/user-defaults/SwitchToggle.h"
#include "tools/user-defaults/UserDefaultsKeyList.h"
#include "tools/user-defaults/UserDefaultsKeyListModel.h"
#include "tools/user-defaults/UserDefaultsKindBadge.h"
#include "tools/user-defaults/UserDefaultsRow.h"
#include "tools/user-defaults/UserDefaultsView.h"

#include "ui-kit/ElidedLabel.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/SecondaryIconButton.h"
#include "ui-kit/StatusBanner.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>
#include <QToolTip>

namespace quorvel::test {
namespace {

using O = UserDefaultsOutcome;
using E = UserDefaultsError;
using Content = UserDefaultsView::Content;
using V = StructuredValue;

// Drives the real panel over the model of the base fixture. A test first calls launchWithTarget or
// another launch step, then show, or showLoaded for both; until then view is null and the helpers
// that go through it cannot be used. The helpers hide one split: a resting row is painted and gets
// its clicks through the list's viewport, while a row being edited or expanded is a widget found
// with openRow.
struct PanelFixture : UserDefaultsModelFixture {
    std::unique_ptr<QWidget> window;
    // Owned by window through Qt's parent link, so it dangles once window is reset. Tests that
    // close and reopen the panel must assign both again before using a helper.
    UserDefaultsView* view = nullptr;

    PanelFixture()
    {
        PlistDictionary& notes = defaultsTool.domain();
        // sampleDomain brings six keys; Account and Since below make the eight that "8 keys" and
        // "1 of 8 keys" count. Because notes is a reference into the scripted tool, the additions
        // land in what the next export answers.
        notes = sampleDomain();
        PlistDictionary account;
        account.insert("Plan", PlistValue(QStringLiteral("pro")));
        notes.insert("Account", PlistValue(std::move(account)));
        notes.insert("Since", PlistValue(PlistDate{QDateTime::fromSecsSinceEpoch(1'790'000'000, QTimeZone::utc())}));
    }
    // The view is built on a reference to the base fixture's model, so the window and its view go
    // here, before the base class and its model are torn down.
    ~PanelFixture() override { window.reset(); }

    // No layout ties the view to its window, so each is sized on its own. A test that changes the
    // width later has to resize both. The events processed at the end let the first show and
    // layout happen before a test looks at anything.
    void show()
    {
        window = std::make_unique<QWidget>();
        view = new UserDefaultsView(*model, {}, window.get());
        view->resize(320, 900);
        window->resize(320, 900);
        window->show();
        processEvents();
    }
    // Launched with the phone and Notes chosen, the panel shown and the preferences listed.
    void showLoaded()
    {
        // The target is chosen before the view exists, so the panel opens on a read that is under
        // way or done. Waiting for Content::list does not promise that the rows are in yet: tests
        // with long domains also wait for rowKeys to reach its full size.
        launchWithTarget();
        show();
        WAIT_UNTIL(view->content() == Content::list);
    }

    QStringList rowKeys() const { return view->shownKeys(); }

    // The list paints its rows; a row being edited or expanded is a widget of its own.
    UserDefaultsKeyList* list() const { return view->keyRows(); }
    QModelIndex index(const QString& key) const { return list()->rows().indexOf(key); }
    // The key must be listed: an invalid index has row -1, which is no row to ask the state of.
    // The result refers into the list's model, so read it afresh after a change instead of holding
    // it.
    const UserDefaultsRowState& rowState(const QString& key) const { return list()->rows().state(index(key).row()); }
    QString shown(const QString& key, int role) const { return index(key).data(role).toString(); }
    UserDefaultsRow* openRow(const QString& key) const { return view->openRow(key); }
    // A painted part of a row, scrolled into view first.
    QPoint partAt(const QString& key, QRect (UserDefaultsKeyList::*part)(const QString&) const) const
    {
        // The rect is asked for only after the scroll and its events have run, since scrolling
        // moves the row within the viewport and a rect taken earlier would aim the click at
        // another row.
        list()->scrollTo(index(key));
        processEvents();
        // The part is chosen by a pointer to member, so one helper serves lineRect, starRect,
        // switchRect and badgeRect. The rect is in viewport coordinates, which is why callers send
        // their mouse events to the viewport and not to the list.
        const QRect rect = (list()->*part)(key);
        // An empty rect is reported without stopping, as this function has to return a point. The
        // click that follows then lands somewhere meaningless, so this first failure is the one to
        // look at.
        EXPECT_FALSE(rect.isEmpty()) << key.toStdString();
        return rect.center();
    }
    // Clicks as a person would: on the row's line (away from the star and the switch), its star or
    // its switch.
    void clickRow(const QString& key) const
    {
        // An open row takes the click itself, on its top line: half way across avoids the controls
        // at the ends, and 5 pixels down stays on that line and off the editor or contents below.
        if (UserDefaultsRow* open = openRow(key))
            QTest::mouseClick(open->topLine(), Qt::LeftButton, {}, QPoint(open->topLine()->width() / 2, 5));
        else
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, partAt(key, &UserDefaultsKeyList::lineRect));
        processEvents();
    }
    void clickStar(const QString& key) const
    {
        if (UserDefaultsRow* open = openRow(key))
            open->starButton()->click();
        else
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, partAt(key, &UserDefaultsKeyList::starRect));
        processEvents();
    }
    // There is no branch for an open row here, unlike clickRow and clickStar: the key must belong
    // to a painted row that has a switch, or partAt reports an empty rect.
    void clickSwitch(const QString& key) const
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, partAt(key, &UserDefaultsKeyList::switchRect));
        processEvents();
    }
    // The painted switch: none for a row without one, else whether it shows on.
    std::optional<bool> switchOn(const QString& key) const
    {
        // An empty rect stands for "no switch". The dereference below relies on that: a row that
        // paints a switch must hold a Boolean, or asBoolean would have nothing to give.
        if (list()->switchRect(key).isEmpty())
            return std::nullopt;
        return *rowState(key).entry.value.asBoolean();
    }
    bool switchEnabled(const QString& key) const { return rowState(key).canChange; }
    // The tool tip a pause over a painted part shows.
    QString toolTipAt(const QString& key, QRect (UserDefaultsKeyList::*part)(const QString&) const) const
    {
        const QPoint point = partAt(key, part);
        // The tool tip event is built and sent directly, so that no test has to hover and wait for
        // the delay. It carries the point twice, in viewport and in global coordinates, as Qt's
        // own event does.
        QHelpEvent event(QEvent::ToolTip, point, list()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(list()->viewport(), &event);
        return QToolTip::text();
    }
    // The menu is made with no parent, so the caller owns it; the tests put it in a unique_ptr.
    // Its texts and enabled states are those of the moment it was made, so a test makes another
    // after a change.
    QMenu* rowMenu(const QString& key) const { return view->makeRowMenu(key, nullptr); }
    QString banner() const { return view->outcomeBanner() ? view->outcomeBanner()->message() : QString(); }
    // Empty when the content is not an EmptyStateView, as while reading, when a StatusBanner is
    // shown instead. An empty title therefore doesn't mean that there is no state.
    QString stateTitle() const
    {
        const auto* state = qobject_cast<EmptyStateView*>(view->contentState());
        return state ? state->title() : QString();
    }
    static QAction* menuItem(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // Flattens a menu into strings so that one comparison covers order, separators and enabled
    // states. A disabled Edit Value reads "Edit Value (off)" and a separator reads "—".
    static QStringList menuTexts(QMenu* menu)
    {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("—") : action->text() + (action->isEnabled() ? "" : " (off)"));
        return texts;
    }
    static QAbstractButton* dialogButton(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text)
                return button;
        return nullptr;
    }
    // Types into the add form's value field as a person would.
    void typeNewValue(const QString& text)
    {
        // Select all and Backspace clear what was there, then the text goes in key by key. The
        // field's editing signals fire as they would for a person, which a test of validation
        // while typing depends on.
        QTest::keyClick(view->newValueField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view->newValueField(), Qt::Key_Backspace);
        QTest::keyClicks(view->newValueField(), text);
    }
    void chooseKind(UserDefaultsEditableKind kind)
    {
        const int index = view->kindPicker()->findData(rawValue(kind));
        view->kindPicker()->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, the signal Qt keeps for a choice made by
        // the user, so it is emitted by hand for the form to take this as a person's choice.
        emit view->kindPicker()->activated(index);
    }
    void typeInEditor(const QString& key, const QString& text)
    {
        // The row must be open for editing already, since the field belongs to its widget. It is
        // kept as a plain QWidget because it is a QLineEdit for a number and a QPlainTextEdit for
        // a string; key events work on both.
        QWidget* field = openRow(key)->editorField();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
};

// MARK: states

TEST(UserDefaultsPanelTest, withoutATargetOnlyTheCaptionAndTheHintShow)
{
    PanelFixture f;
    f.launch();
    f.refreshDevices();
    // A device without an app is not yet a target: the hint must stay and the tool must not be
    // run, which the empty list of calls below confirms.
    f.choose(phoneUDID, std::nullopt);
    f.show();
    EXPECT_TRUE(f.view->targetContext()->isVisible());
    EXPECT_TRUE(f.view->unavailableState()->isVisible());
    EXPECT_EQ(f.view->unavailableState()->title(),
              "Choose a booted Simulator and an installed app to see its preferences.");
    EXPECT_FALSE(f.view->body()->isVisible()) << "no header, form or banner";
    EXPECT_EQ(f.defaultsTool.calls.size(), 0u);

    // Choosing the app while the panel is open is enough to start the read. Nothing here presses
    // Refresh.
    f.selection->selectApp(notesApp);
    WAIT_UNTIL(f.view->content() == Content::list);
    EXPECT_FALSE(f.view->unavailableState()->isVisible());
    EXPECT_TRUE(f.view->body()->isVisible());
}

// Reads the same preferences in three ways: through the painted list's model roles and tool tips,
// through the widget that replaces a row being edited, and through the list as a search narrows
// it.
TEST(UserDefaultsPanelTest, theListShowsCountsPreviewsBadgesAndSwitches)
{
    PanelFixture f;
    f.showLoaded();
    // Rows are sorted by key, whatever order the domain was filled in. Other tests count on this
    // order, for instance when an arrow key goes from Count to Enabled.
    EXPECT_EQ(f.rowKeys(), QStringList({"Account", "Cities", "Count", "Enabled", "Name", "Scale", "Since", "Token"}));
    EXPECT_EQ(f.view->countLine()->text(), "8 keys");
    EXPECT_FALSE(f.view->countProgress()->isVisible());

    using Role = UserDefaultsKeyListModel::Role;
    EXPECT_EQ(f.shown("Name", Qt::DisplayRole), "Name");
    EXPECT_EQ(f.shown("Name", Role::previewRole), "Alex");
    EXPECT_EQ(UserDefaultsKindBadge::text(f.rowState("Name").entry.value.kind()), "String");
    EXPECT_EQ(f.shown("Name", Qt::AccessibleTextRole), "Name");
    EXPECT_EQ(f.shown("Name", Qt::AccessibleDescriptionRole), "String");
    EXPECT_EQ(f.toolTipAt("Name", &UserDefaultsKeyList::starRect), "Add to favorites (kept in Quorvel only)");
    EXPECT_EQ(f.switchOn("Name"), std::nullopt);

    EXPECT_EQ(f.shown("Enabled", Role::previewRole), "") << "a Boolean has no preview";
    EXPECT_EQ(f.switchOn("Enabled"), true);
    EXPECT_TRUE(f.switchEnabled("Enabled"));

    EXPECT_EQ(f.shown("Account", Role::previewRole), "1 key");
    EXPECT_EQ(f.shown("Account", Qt::AccessibleDescriptionRole), "Dictionary, read-only");
    EXPECT_EQ(f.toolTipAt("Account", &UserDefaultsKeyList::badgeRect),
              "Read-only in Quorvel \u2014 click the row to see its contents");
    EXPECT_EQ(f.shown("Token", Role::previewRole), "2 bytes \u00B7 01 02");

    // A row being edited is a widget with the same parts, named for accessibility.
    f.clickRow("Name");
    UserDefaultsRow* name = f.openRow("Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->keyLabel()->text(), "Name");
    EXPECT_EQ(name->previewLabel()->text(), "Alex");
    EXPECT_EQ(name->badge()->accessibleName(), "String");
    EXPECT_FALSE(name->switchToggle()->isVisible());
    EXPECT_EQ(name->starButton()->accessibleName(), "Favorite Name");
    EXPECT_EQ(name->starButton()->toolTip(), "Add to favorites (kept in Quorvel only)");
    // Cancelling turns Name back into a painted row, so the search below starts from a list
    // without an open editor.
    name->cancelButton()->click();
    processEvents();

    // Searching narrows the list; nothing matching shows its own state.
    f.view->searchField()->setText("ALEX");
    // No key contains "ALEX". The match is on Name's value "Alex", so the search looks at values
    // as well as keys and ignores case.
    EXPECT_EQ(f.rowKeys(), QStringList{"Name"});
    EXPECT_EQ(f.view->countLine()->text(), "1 of 8 keys");
    f.view->searchField()->setText("zzz");
    EXPECT_EQ(f.view->content(), Content::noMatch);
    EXPECT_EQ(f.stateTitle(), "No keys match \u201Czzz\u201D.");
    EXPECT_EQ(qobject_cast<EmptyStateView*>(f.view->contentState())->shownSymbol(), "magnifyingglass");
    EXPECT_FALSE(f.view->keyList()->isVisible());
    f.view->searchField()->clear();
    // The search acts at once: content and rows are checked right after each change of the text,
    // with no events processed in between.
    EXPECT_EQ(f.view->content(), Content::list);
    EXPECT_EQ(f.rowKeys().size(), 8);
}

// Keys "key0000", "key0001", … holding their numbers.
PlistDictionary numberedDomain(int keys)
{
    // Padding to four digits makes the sorted order the numeric one, so key0007 is row 7 and
    // key1500 comes after key0999. It holds for up to 10,000 keys.
    PlistDictionary domain;
    for (int i = 0; i < keys; ++i)
        domain.insert(QStringLiteral("key%1").arg(i, 4, 10, QLatin1Char('0')), PlistValue(i));
    return domain;
}

// A long domain costs no more widgets than a short one: the list paints its rows, and only the row
// being edited is a widget.
TEST(UserDefaultsPanelTest, aLongDomainMakesNoWidgetPerKey)
{
    // Each count is taken on a fixture of its own, so nothing left from a shorter or longer list
    // is included. The optional step runs once the rows are in, and the result counts every widget
    // below the view, at any depth.
    const auto widgetsFor = [](int keys, const std::function<void(PanelFixture&)>& then = {}) {
        PanelFixture f;
        f.defaultsTool.domain() = numberedDomain(keys);
        f.showLoaded();
        // The content can turn to the list before a long domain's rows are in it, so the count
        // waits for the rows themselves. Counting earlier would compare an empty list with a full
        // one.
        EXPECT_EVENTUALLY(f.rowKeys().size() == keys);
        processEvents();
        if (then)
            then(f);
        return f.view->findChildren<QWidget*>().size();
    };
    const qsizetype few = widgetsFor(3);
    EXPECT_EQ(widgetsFor(2'000), few);

    // Editing a key far down the list adds that one row's widgets, wherever it is.
    const auto editing = [](const QString& key) {
        // The returned lambda gives back nothing, which the ASSERT macros need, as they leave the
        // function they stand in with a bare return. They end only this step; the widgets are
        // still counted afterwards.
        return [key](PanelFixture& f) {
            f.clickRow(key);
            ASSERT_EQ(f.view->editingKey(), key);
            ASSERT_NE(f.openRow(key), nullptr);
        };
    };
    const qsizetype oneEditor = widgetsFor(3, editing("key0001"));
    // clickRow scrolls to key1500 first. The comparison is with an editor open among 3 keys, so
    // any widget made for the rows passed on the way would show up as a difference.
    EXPECT_EQ(widgetsFor(2'000, editing("key1500")), oneEditor);
}

// A panel opened again on a long domain it has already read paints itself first: its rows are
// listed a turn after that paint, so that the listing and the first paint never hold up one turn.
TEST(UserDefaultsPanelTest, aLongDomainIsListedAfterThePanelFirstPaints)
{
    constexpr int keys = 2'000;
    PanelFixture f;
    f.defaultsTool.domain() = numberedDomain(keys);
    f.showLoaded();
    WAIT_UNTIL(f.rowKeys().size() == keys);
    // Closes only the panel. The model stays with the 2,000 entries it read, which is what makes
    // the next panel one opened on a domain already read.
    f.window.reset();

    struct FirstPaint : QObject {
        UserDefaultsView* view = nullptr;
        std::optional<int> listed; // the rows listed when the panel first painted
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Only the first paint is recorded, as later ones come after the rows are in.
            // Returning false lets the event go on to the view, so watching does not change what
            // is painted.
            if (event->type() == QEvent::Paint && !listed)
                listed = view->keyRows()->rows().rowCount();
            return false;
        }
    } firstPaint;
    f.window = std::make_unique<QWidget>();
    // The filter's view is set before the filter is installed, because eventFilter follows that
    // pointer on the first paint it sees.
    f.view = firstPaint.view = new UserDefaultsView(*f.model, {}, f.window.get());
    f.view->installEventFilter(&firstPaint);
    f.view->resize(320, 900);
    f.window->resize(320, 900);
    f.window->show();
    WAIT_UNTIL(f.rowKeys().size() == keys);
    ASSERT_TRUE(firstPaint.listed.has_value());
    // Zero means that the paint came before the listing. Had the rows been added while the panel
    // was being set up, this would read 2000.
    EXPECT_EQ(*firstPaint.listed, 0);
}

// A panel opened again takes the rows the closed one made while the entries it read stay (it knows
// their heights before laying anything out), and never rows of entries read since: whether the
// domain changed after the closed panel went or while it still lingered hidden.
TEST(UserDefaultsPanelTest, aPanelOpenedAgainTakesTheClosedOnesRowsOnlyOfTheSameRead)
{
    // One reopening to check. Without a change the domain is not read again; with one,
    // whileLingering decides whether the new read happens while the closed panel still exists
    // hidden or after it is deleted.
    struct Case {
        const char* name;
        std::function<void(PlistDictionary&)> change; // none: the domain stays
        bool whileLingering = false; // read again before the closed panel is deleted
    };
    // Puts a string where the number 7 was: the list of keys stays the same, so rows matched by
    // key or by count alone would wrongly pass as current. newKey adds a twenty-first key instead.
    const auto newValue = [](PlistDictionary& domain) { domain.insert("key0007", PlistValue(QStringLiteral("seven"))); };
    const auto newKey = [](PlistDictionary& domain) { domain.insert("key0100", PlistValue(100)); };
    const Case cases[] = {
        {"unchanged", {}},
        {"a value changed", newValue},
        {"a key added", newKey},
        {"a value changed while lingering", newValue, true},
        {"a key added while lingering", newKey, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        f.defaultsTool.domain() = numberedDomain(20);
        f.showLoaded();
        WAIT_UNTIL(f.rowKeys().size() == 20);
        // The list measures its rows when it lays them out, which it may do after it lists them.
        WAIT_UNTIL(f.list()->rows().measuredHeight(0, f.list()->viewport()->width()).has_value());
        // Heights are kept per width, so the new panel has to be asked about the same width as the
        // old one. Both are sized alike only once shown, hence the width is noted down here.
        const int width = f.list()->viewport()->width();
        const auto readAgain = [&] {
            // The generation is compared before and after the load to make sure that the model
            // really took new entries. Without that, a load that did nothing would turn the
            // changed cases into the unchanged one.
            const int read = f.model->entriesGeneration();
            c.change(f.defaultsTool.domain());
            QCoro::waitFor(f.model->load());
            ASSERT_NE(f.model->entriesGeneration(), read);
        };
        // Hiding leaves the old panel alive and connected to the model, which is the lingering
        // state. Resetting the window below is what ends it.
        f.window->hide();
        if (c.change && c.whileLingering)
            readAgain();
        f.window.reset();
        if (c.change && !c.whileLingering)
            readAgain();

        f.window = std::make_unique<QWidget>();
        f.view = new UserDefaultsView(*f.model, {}, f.window.get());
        // No events run between making the view and this check, so the rows, 20 or 21 of them,
        // must be there when the constructor returns. A longer domain of 2,000 keys is instead
        // listed after the first paint.
        ASSERT_EQ(f.rowKeys(), f.keys()) << "listed before it shows";
        // Rows kept current by the lingering panel serve as well as unchanged ones.
        EXPECT_EQ(f.list()->rows().measuredHeight(0, width).has_value(), !c.change || c.whileLingering);
        // Rows taken over from the closed panel have to match the model's entries place by place.
        // One stale row, such as key0007 still holding 7, fails here even if every key is right.
        for (std::size_t i = 0; i < f.model->entries().size(); ++i)
            EXPECT_EQ(f.list()->rows().state(int(i)).entry, f.model->entries()[i]);
        EXPECT_EQ(f.shown("key0007", UserDefaultsKeyListModel::previewRole),
                  f.model->valueTexts()[std::size_t(f.index("key0007").row())]);
    }
}

// A long list is placed once: each row moves and resizes a bounded number of times however many
// rows there are, both when the list first shows and when a search is cleared.
TEST(UserDefaultsPanelTest, aLongListIsLaidOutOncePerChange)
{
    constexpr int keys = 300;
    PanelFixture f;
    PlistDictionary domain;
    for (int i = 0; i < keys; ++i)
        domain.insert(QStringLiteral("key%1").arg(i, 3, 10, QLatin1Char('0')), PlistValue(i));
    f.defaultsTool.domain() = domain;

    // Counts the moves and resizes of row widgets anywhere in the application. Painted rows are
    // not widgets and add nothing, so the count grows only if rows are made and placed as widgets.
    struct Placements : QObject {
        int count = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if ((event->type() == QEvent::Move || event->type() == QEvent::Resize)
                && qobject_cast<UserDefaultsRow*>(watched))
                ++count;
            return false;
        }
    } placements;
    // The filter goes on the application, not on the view, as neither the view nor its rows exist
    // yet. It is in place before showLoaded so that the very first layout is counted.
    qApp->installEventFilter(&placements);
    f.showLoaded();
    WAIT_UNTIL(f.rowKeys().size() == keys);
    processEvents();
    // The bound is 8 placements a row, 2,400 for 300 keys. Placing all rows again for each one
    // added would come to about 300 × 300 = 90,000, so the limit tells the two apart without
    // fixing an exact number.
    EXPECT_LE(placements.count, 8 * keys) << "first listing";

    // Leaves key000 to key009, ten rows of 300, so that clearing the search brings 290 back at
    // once.
    f.view->searchField()->setText("key00");
    processEvents();
    // Reset only after the narrowing has settled, so that the second bound covers nothing but the
    // clearing.
    placements.count = 0;
    f.view->searchField()->clear();
    processEvents();
    EXPECT_EQ(f.rowKeys().size(), keys);
    EXPECT_LE(placements.count, 8 * keys) << "search cleared";
    qApp->removeEventFilter(&placements);
}

// Takes one panel through its content states in turn: reading, list, refreshing, no preferences,
// failed and list again. Each step starts from the state the last one left, so their order
// matters.
TEST(UserDefaultsPanelTest, readingEmptyAndFailedStates)
{
    PanelFixture f;
    // Holds back the answer to each export until completeNext gives it, which keeps the panel in
    // its reading state for as long as the checks need.
    f.defaultsTool.deferred = {"export"};
    f.launchWithTarget();
    f.show();
    EXPECT_EQ(f.view->content(), Content::reading);
    auto* reading = qobject_cast<StatusBanner*>(f.view->contentState());
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->message(), "Reading preferences\u2026");
    EXPECT_FALSE(f.view->refreshButton()->isEnabled());
    f.defaultsTool.completeNext("export");
    WAIT_UNTIL(f.view->content() == Content::list);
    EXPECT_TRUE(f.view->refreshButton()->isEnabled());

    // A refresh keeps the rows on screen, with the progress mark, and Refresh waits for it.
    f.view->refreshButton()->click();
    EXPECT_EQ(f.view->content(), Content::list);
    EXPECT_TRUE(f.view->countProgress()->isVisible());
    EXPECT_FALSE(f.view->refreshButton()->isEnabled());
    // The domain vanishes while the refresh is held, and the export then completes without one.
    // The rows stay until that answer arrives; only then does the panel turn to its empty state.
    f.defaultsTool.domains.clear();
    f.defaultsTool.completeNext("export");
    WAIT_UNTIL(f.view->content() != Content::list);
    EXPECT_EQ(f.view->content(), Content::noPreferences);
    EXPECT_EQ(f.stateTitle(), "com.example.Notes has no preferences yet.");

    // A failed read shows its message and Try Again, which reads again.
    f.defaultsTool.deferred.clear();
    // This is sampleDomain alone, without the Account and Since that the fixture's constructor
    // added, so the list at the end has 6 rows and not 8.
    f.defaultsTool.domain() = sampleDomain();
    // A scripted answer serves one call. Refresh uses it up and fails, and Try Again then gets the
    // restored domain.
    f.defaultsTool.answers["export"].push_back(exitWith(149));
    f.view->refreshButton()->click();
    WAIT_UNTIL(f.view->content() != Content::noPreferences);
    EXPECT_EQ(f.view->content(), Content::failed);
    EXPECT_EQ(f.stateTitle(), "The Simulator isn't booted.");
    auto* failed = qobject_cast<EmptyStateView*>(f.view->contentState());
    ASSERT_NE(failed->actionButton(), nullptr);
    EXPECT_EQ(failed->actionButton()->text(), "Try Again");
    failed->actionButton()->click();
    WAIT_UNTIL(f.view->content() == Content::list);
    EXPECT_EQ(f.rowKeys().size(), 6);
}

// The tool succeeds here but its output can't be parsed, so the failure comes from reading the
// answer and not from the exit code. The narrow width makes the message wrap onto more lines.
TEST(UserDefaultsPanelTest, anUnreadableDomainShowsItsWholeMessageAtAnyWidth)
{
    for (const int width : {320, 170}) {
        SCOPED_TRACE(width);
        PanelFixture f;
        f.defaultsTool.answers["export"].push_back(exitWith(0, "not a property list"));
        f.launchWithTarget();
        f.show();
        f.view->resize(width, 600);
        f.window->resize(width, 600);
        WAIT_UNTIL(f.view->content() == Content::failed);
        processEvents();
        EXPECT_EQ(f.stateTitle(), "The app's preferences couldn't be read.");
        // Tall enough for every line the text wraps to at the width it has.
        const QList<QLabel*> labels = f.view->contentState()->findChildren<QLabel*>();
        const auto title = std::find_if(labels.begin(), labels.end(), [](QLabel* label) {
            return label->text() == "The app's preferences couldn't be read.";
        });
        ASSERT_NE(title, labels.end());
        // heightForWidth gives the height the wrapped text needs at the label's present width. A
        // smaller height would cut off the last lines.
        EXPECT_GE((*title)->height(), (*title)->heightForWidth((*title)->width()));
    }
}

// MARK: the add form

TEST(UserDefaultsPanelTest, theAddFormValidatesAsYouTypeAndClosesOnSuccess)
{
    PanelFixture f;
    f.showLoaded();
    EXPECT_FALSE(f.view->addForm()->isVisible());
    f.view->addKeyButton()->click();
    ASSERT_TRUE(f.view->addForm()->isVisible());
    EXPECT_FALSE(f.view->addButton()->isEnabled()) << "no key yet";
    QTest::keyClicks(f.view->newKeyField(), "Volume");
    // A String is the kind the form starts with, and an empty string is valid for it, so a key
    // name is all that Add waits for.
    EXPECT_TRUE(f.view->addButton()->isEnabled()) << "an empty string is a value";

    f.chooseKind(UserDefaultsEditableKind::integer);
    EXPECT_EQ(f.view->newValueField()->placeholderText(), "Whole number");
    EXPECT_FALSE(f.view->addButton()->isEnabled());
    EXPECT_FALSE(f.view->validationLine()->isVisible()) << "nothing typed, no message";
    // A number, but not a whole one, so it fails for the integer kind. The message shows only now:
    // the empty field before it disabled Add too, but silently.
    f.typeNewValue("4.5");
    EXPECT_TRUE(f.view->validationLine()->isVisible());
    EXPECT_EQ(f.view->validationLine()->text(), "Enter a whole number.");
    EXPECT_FALSE(f.view->addButton()->isEnabled());
    // Return in the field must respect the same condition as the button. The count of imports
    // stays 0, so the invalid value never reached the tool.
    QTest::keyClick(f.view->newValueField(), Qt::Key_Return);
    EXPECT_EQ(f.defaultsTool.count("import"), 0) << "Return adds only when Add is enabled";

    f.chooseKind(UserDefaultsEditableKind::boolean);
    EXPECT_FALSE(f.view->newValueField()->isVisible());
    // The rejected "4.5" typed a moment ago no longer matters: a Boolean takes its value from the
    // switch, so its message goes along with the text field.
    EXPECT_FALSE(f.view->validationLine()->isVisible());
    EXPECT_TRUE(f.view->newBoolSwitch()->isVisible());
    EXPECT_TRUE(f.view->addButton()->isEnabled());

    f.chooseKind(UserDefaultsEditableKind::date);
    f.typeNewValue("2026-09-28T10:00:00Z");
    EXPECT_TRUE(f.view->addButton()->isEnabled());
    QTest::keyClick(f.view->newValueField(), Qt::Key_Return);
    WAIT_UNTIL(!f.view->isAdding());
    EXPECT_FALSE(f.view->addForm()->isVisible());
    EXPECT_EQ(f.banner(), "Added Volume");
    EXPECT_TRUE(f.rowKeys().contains("Volume"));
    // The trailing Z is read as UTC, so the stored date is 10:00 UTC whatever zone the test runs
    // in.
    EXPECT_EQ(*f.defaultsTool.domain().find("Volume"),
              PlistValue(PlistDate{QDateTime(QDate(2026, 9, 28), QTime(10, 0), QTimeZone::utc())}));

    // The form keeps its input after Cancel; Add key starts it empty again.
    f.view->addKeyButton()->click();
    // Name is already in the domain. Typing it leaves Add enabled, since a click on a disabled
    // button would do nothing and no banner would follow: the duplicate is found when adding, not
    // while typing.
    QTest::keyClicks(f.view->newKeyField(), "Name");
    f.view->addButton()->click();
    processEvents();
    EXPECT_TRUE(f.view->isAdding()) << "a failure keeps the form";
    EXPECT_EQ(f.banner(), "A key with that name already exists.");
    f.view->addFormCancelButton()->click();
    EXPECT_FALSE(f.view->addForm()->isVisible());
    // Cancel only hides the form; its text stays readable. The reset to an empty key, an empty
    // value, String and an unchecked switch comes with the next Add key.
    EXPECT_EQ(f.view->newKey(), "Name");
    f.view->addKeyButton()->click();
    EXPECT_EQ(f.view->newKeyField()->text(), "");
    EXPECT_EQ(f.view->newValueField()->text(), "");
    EXPECT_EQ(f.view->kindPicker()->currentText(), "String");
    EXPECT_FALSE(f.view->newBoolSwitch()->isChecked());

    // Dismiss clears the banner.
    auto* dismiss = f.view->outcomeBanner()->findChild<SecondaryIconButton*>();
    ASSERT_NE(dismiss, nullptr);
    dismiss->click();
    // Dismissing goes through to the model's outcome and does not just hide the widget, and the
    // banner disappears because that outcome is gone.
    EXPECT_EQ(f.model->outcome(), std::nullopt);
    EXPECT_EQ(f.view->outcomeBanner(), nullptr);
}

// MARK: rows

TEST(UserDefaultsPanelTest, clickingEditsScalarsExpandsContainersAndIgnoresBooleans)
{
    PanelFixture f;
    f.showLoaded();
    f.clickRow("Count");
    ASSERT_EQ(f.view->editingKey(), "Count");
    UserDefaultsRow* count = f.openRow("Count");
    ASSERT_NE(count, nullptr);
    // A number is edited on a single line, a string in a QPlainTextEdit, as Name shows further
    // down. The cast fails if the kinds are given each other's editor.
    auto* field = qobject_cast<QLineEdit*>(count->editorField());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "3");
    EXPECT_EQ(field->placeholderText(), "Whole number");
    EXPECT_EQ(field->accessibleName(), "Count value");
    f.typeInEditor("Count", "x");
    EXPECT_EQ(count->editorMessage()->text(), "Enter a whole number.");
    EXPECT_FALSE(count->saveButton()->isEnabled());
    f.typeInEditor("Count", "12");
    EXPECT_EQ(count->editorMessage()->text(), "");
    EXPECT_TRUE(count->saveButton()->isEnabled());

    // Opening another editor drops the first one's text.
    f.clickRow("Name");
    EXPECT_EQ(f.view->editingKey(), "Name");
    EXPECT_EQ(f.openRow("Count"), nullptr) << "the row is painted again";
    UserDefaultsRow* name = f.openRow("Name");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(qobject_cast<QPlainTextEdit*>(name->editorField()), nullptr) << "a string grows over lines";
    EXPECT_EQ(name->editorText(), "Alex");
    f.clickRow("Count");
    // The typed 12 was never saved, so the editor opens with the stored 3 again. The row is looked
    // up anew because the earlier count pointer belonged to a widget that has since been replaced.
    EXPECT_EQ(f.openRow("Count")->editorText(), "3");
    f.openRow("Count")->cancelButton()->click();
    processEvents();
    EXPECT_EQ(f.view->editingKey(), std::nullopt);
    EXPECT_EQ(f.list()->openRowCount(), 0);

    // A Boolean's click does nothing.
    f.clickRow("Enabled");
    EXPECT_EQ(f.view->editingKey(), std::nullopt);
    EXPECT_EQ(f.view->expandedKey(), std::nullopt);

    // Read-only rows expand and collapse; another read-only row takes the expansion.
    f.clickRow("Account");
    ASSERT_NE(f.openRow("Account"), nullptr);
    ASSERT_NE(f.openRow("Account")->expandedContents(), nullptr);
    // One line for each value, with two more spaces for each level. A container shows its number
    // of children in brackets, a dictionary's children their key and an array's their index, as
    // for Cities below.
    EXPECT_EQ(f.openRow("Account")->expandedContents()->text(), "Dictionary (1)\n  Plan: String pro");
    // Only one row is expanded at a time: opening Cities turns Account back into a painted row. A
    // second click on the same row closes it.
    f.clickRow("Cities");
    EXPECT_EQ(f.view->expandedKey(), "Cities");
    EXPECT_EQ(f.openRow("Account"), nullptr);
    EXPECT_EQ(f.openRow("Cities")->expandedContents()->text(), "Array (2)\n  [0] String Oslo\n  [1] String Lisbon");
    f.clickRow("Cities");
    EXPECT_EQ(f.view->expandedKey(), std::nullopt);
    // Opening, typing, switching editors and cancelling must not write. Only Save would have sent
    // an import.
    EXPECT_EQ(f.defaultsTool.count("import"), 0);
}

// The list is used from the keyboard: arrows choose a row, Return opens it as a click does and
// Space flips a Boolean.
TEST(UserDefaultsPanelTest, theKeyboardOpensRowsAndFlipsSwitches)
{
    PanelFixture f;
    f.showLoaded();
    f.list()->setFocus();
    f.list()->setCurrentIndex(f.index("Count"));
    QTest::keyClick(f.list(), Qt::Key_Return);
    EXPECT_EQ(f.view->editingKey(), "Count");
    ASSERT_NE(f.openRow("Count"), nullptr);
    // The editor takes the focus as it opens, so typing can go on without the mouse. The list
    // therefore has to be given the focus back before the arrow keys are tried.
    EXPECT_TRUE(f.openRow("Count")->editorField()->hasFocus());
    f.openRow("Count")->cancelButton()->click();
    processEvents();

    f.list()->setFocus();
    f.list()->setCurrentIndex(f.index("Count"));
    QTest::keyClick(f.list(), Qt::Key_Down);
    EXPECT_EQ(f.list()->currentIndex(), f.index("Enabled"));
    QTest::keyClick(f.list(), Qt::Key_Space);
    // The flip is written through the tool and finishes later. Reading the domain before the
    // change is over would still find true.
    WAIT_UNTIL(!f.model->isMutating());
    EXPECT_EQ(*f.defaultsTool.domain().find("Enabled"), PlistValue(false));
    EXPECT_EQ(f.switchOn("Enabled"), false);

    // Two steps up from Enabled: Count, then Cities. The Enter sent next is the keypad's key,
    // which Qt reports separately from Return, so both are covered.
    QTest::keyClick(f.list(), Qt::Key_Up);
    QTest::keyClick(f.list(), Qt::Key_Up);
    EXPECT_EQ(f.list()->currentIndex(), f.index("Cities"));
    QTest::keyClick(f.list(), Qt::Key_Enter);
    EXPECT_EQ(f.view->expandedKey(), "Cities");
}

// Starring or unstarring the keyboard's row moves it, and the keyboard with it: the row stays
// current, so that the arrows go on from where it now stands.
TEST(UserDefaultsPanelTest, aStarredRowKeepsTheKeyboard)
{
    PanelFixture f;
    f.showLoaded();
    // Offscreen, nothing activates the window by itself, and hasFocus is true only for a widget in
    // the active window, so the window is activated before the focus is checked.
    QApplication::setActiveWindow(f.window.get());
    f.list()->setFocus(Qt::TabFocusReason);
    f.list()->setCurrentIndex(f.index("Enabled"));
    for (const char* item : {"Add to Favorites", "Remove from Favorites"}) {
        SCOPED_TRACE(item);
        const QStringList before = f.rowKeys();
        std::unique_ptr<QMenu> menu(f.rowMenu("Enabled"));
        PanelFixture::menuItem(menu.get(), item)->trigger();
        processEvents();
        ASSERT_NE(f.rowKeys(), before) << "the row did not move";
        EXPECT_EQ(f.list()->currentIndex(), f.index("Enabled"));
        EXPECT_TRUE(f.list()->hasFocus());
        // Traced through: as a favorite Enabled goes from row 3 to row 0, and Down must reach row
        // 1. Unstarred it is back at row 3, and Down must reach Name in row 4.
        const qsizetype at = f.rowKeys().indexOf("Enabled");
        QTest::keyClick(f.list(), Qt::Key_Down);
        EXPECT_EQ(f.list()->currentIndex(), f.index(f.rowKeys().value(at + 1)));
        // Goes back to Enabled, so that the second round starts with the row it is about to move
        // as the current one.
        QTest::keyClick(f.list(), Qt::Key_Up);
    }
}

// A screen reader reads each preference as one list item: the key, its kind, whether a read-only
// one shows its contents and whether a switch is on. The star, the switch and the click on the line
// are the row's actions, and each does what its click does.
TEST(UserDefaultsPanelTest, assistiveTechnologyReadsEachRowAndActsOnIt)
{
    PanelFixture f;
    f.showLoaded();
    UserDefaultsKeyList* list = f.list();
    const auto item = QAccessible::ListItem;
    const QString toggle = QAccessibleActionInterface::toggleAction();
    struct Case {
        const char* key;
        AccessibleRowReading row;
    };
    const Case cases[] = {
        {"Name", {item, "Name", "String", {}, {"Favorite Name", "Edit Value"}}},
        {"Enabled", {item, "Enabled", "Bool", {"checkable", "checked"}, {"Favorite Enabled", toggle}}},
        {"Cities",
         {item, "Cities", "Array, read-only", {"expandable", "collapsed"}, {"Favorite Cities", "Expand Cities"}}},
    };
    // There must be one accessible item for each key, painted or not: with eight keys a reader
    // finds eight rows, not just those in view.
    EXPECT_EQ(readAccessibleRows(list).size(), f.rowKeys().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(readAccessibleRow(accessibleRowNamed(list, c.key)), c.row);
    }
    EXPECT_EQ(accessibleRowNamed(list, "Name")->actionInterface()->localizedActionDescription("Favorite Name"),
              "Add to favorites (kept in Quorvel only)");
    // The check state goes over AT-SPI only while it is on: the switch's row says either as its text.
    const auto switchText = [&] {
        // The interface is looked up on each call and not kept, because the row's state changes
        // between the two readings. A row without a text interface gives an empty string, which
        // fails against both "On" and "Off".
        QAccessibleInterface* row = accessibleRowNamed(list, "Enabled");
        QAccessibleTextInterface* text = row ? row->textInterface() : nullptr;
        return text ? text->text(0, text->characterCount()) : QString();
    };
    EXPECT_EQ(switchText(), "On");

    ASSERT_TRUE(doAccessibleAction(list, "Name", "Favorite Name"));
    processEvents();
    EXPECT_TRUE(f.rowState("Name").isFavorite);
    // Action names follow the state, so the name used a moment ago is gone. A caller that wants to
    // undo it has to ask the row again.
    EXPECT_EQ(readAccessibleRow(accessibleRowNamed(list, "Name")).actions.value(0), "Unfavorite Name");

    ASSERT_TRUE(doAccessibleAction(list, "Enabled", toggle));
    WAIT_UNTIL(!f.model->isMutating());
    EXPECT_EQ(*f.defaultsTool.domain().find("Enabled"), PlistValue(false));
    // Switched off, the row loses "checked" but stays "checkable", so it can still be told from a
    // row without a switch.
    EXPECT_EQ(readAccessibleRow(accessibleRowNamed(list, "Enabled")).states, QStringList{"checkable"});
    EXPECT_EQ(switchText(), "Off");

    ASSERT_TRUE(doAccessibleAction(list, "Cities", "Expand Cities"));
    processEvents();
    EXPECT_EQ(f.view->expandedKey(), "Cities");
    EXPECT_EQ(readAccessibleRow(accessibleRowNamed(list, "Cities")).states, (QStringList{"expandable", "expanded"}));

    ASSERT_TRUE(doAccessibleAction(list, "Count", "Edit Value"));
    processEvents();
    EXPECT_EQ(f.view->editingKey(), "Count");
}

TEST(UserDefaultsPanelTest, saveClosesTheEditorOnSuccessAndKeepsTheTextOnFailure)
{
    PanelFixture f;
    f.showLoaded();
    f.clickRow("Scale");
    ASSERT_NE(f.openRow("Scale"), nullptr);
    EXPECT_EQ(f.openRow("Scale")->editorText(), "1.5");
    f.typeInEditor("Scale", "2.75");
    // Only the next import fails. The second save finds no scripted answer left and goes through
    // to the domain, so one row shows both outcomes.
    f.defaultsTool.answers["import"].push_back(exitWith(1, {}, "Operation not permitted"));
    f.openRow("Scale")->saveButton()->click();
    // The wait is for the change to end, not for the editor to close: after a failure it has to
    // stay open with 2.75 in it, ready for another try.
    EXPECT_EVENTUALLY(!f.model->isMutating());
    EXPECT_EQ(f.view->editingKey(), "Scale");
    EXPECT_EQ(f.openRow("Scale")->editorText(), "2.75");
    EXPECT_EQ(f.banner(), "Operation not permitted");

    QTest::keyClick(f.openRow("Scale")->editorField(), Qt::Key_Return);
    // Closing the editor hands the keyboard back to the list, where Return opens the current row.
    // The key press that saved must not be taken a second time, or the editor would open again.
    EXPECT_TRUE(eventually([&] { return !f.view->editingKey(); }, "no key being edited"))
        << "the Return that saved opens nothing";
    EXPECT_EQ(f.banner(), "Saved Scale");
    EXPECT_EQ(f.shown("Scale", UserDefaultsKeyListModel::previewRole), "2.75");
    EXPECT_EQ(*f.defaultsTool.domain().find("Scale"), PlistValue(2.75));
}

// A value read again may take more or fewer lines: the rows below it move.
TEST(UserDefaultsPanelTest, aRowTakesTheHeightOfItsValueWhenReadAgain)
{
    PanelFixture f;
    f.showLoaded();
    const auto top = [&](const QString& key) { return f.list()->visualRect(f.index(key)).top(); };
    // Scale follows Name directly, so the distance between their tops is the space Name takes up.
    // Measured first with "Alex" on one line, it is what the longer value has to exceed.
    const int oneLine = top("Scale") - top("Name");
    // Changes the domain behind the model's back, as the app itself might. The panel learns of it
    // only through the refresh below.
    f.defaultsTool.domain().insert(
        "Name", PlistValue(QStringLiteral("A much longer name that wraps onto a second line at this width")));
    f.view->refreshButton()->click();
    WAIT_UNTIL(f.shown("Name", UserDefaultsKeyListModel::previewRole).startsWith("A much"));
    processEvents();
    EXPECT_GT(top("Scale") - top("Name"), oneLine);
    EXPECT_EQ(f.rowKeys(), QStringList({"Account", "Cities", "Count", "Enabled", "Name", "Scale", "Since", "Token"}));
}

// A row's height is kept across widths only where its preview's line count cannot differ.
TEST(UserDefaultsPanelTest, eachRowTakesTheHeightOfItsPreviewAtEveryWidth)
{
    PanelFixture f;
    f.defaultsTool.domain().insert("Name", PlistValue(QStringLiteral("A name of some fifty characters, wrapping when narrow")));
    f.showLoaded();
    // Scale holds the short "1.5" and serves as the measure of a one-line row at every width; Name
    // is the one whose height has to change.
    const auto height = [&](const QString& key) { return f.list()->visualRect(f.index(key)).height(); };
    const auto resize = [&](int width) {
        f.window->resize(width, 900);
        f.view->resize(width, 900);
        processEvents();
    };
    const int oneLine = height("Scale");
    struct Step {
        int width;
        bool wraps;
    };
    // The order tries the ways a kept height could go stale: from one line to two and back (800,
    // 320, 800), between widths that both fit on one line (800, 810), and between widths that both
    // wrap (280, 320).
    for (const Step step : {Step{800, false}, Step{320, true}, Step{800, false}, Step{810, false}, Step{280, true},
                            Step{320, true}, Step{800, false}}) {
        resize(step.width);
        EXPECT_EQ(height("Scale"), oneLine) << step.width;
        if (step.wraps)
            EXPECT_GT(height("Name"), oneLine) << step.width;
        else
            EXPECT_EQ(height("Name"), oneLine) << step.width;
    }
}

TEST(UserDefaultsPanelTest, aRunningChangeDisablesEveryWritingControlButNotStarsOrCopies)
{
    PanelFixture f;
    f.showLoaded();
    f.defaultsTool.deferred = {"import"};
    // The switch writes the negation of the stored value, whatever it was showing.
    f.clickSwitch("Enabled");
    ASSERT_TRUE(f.model->isMutating());
    // The switch shows the stored value, so it stays on while the write is pending and turns off
    // only when the import has finished and the entries have changed.
    EXPECT_EQ(f.switchOn("Enabled"), true) << "it follows the entries, not the click";
    EXPECT_TRUE(f.view->countProgress()->isVisible());
    EXPECT_FALSE(f.switchEnabled("Enabled"));
    // The domain is read and merged off the GUI thread before the import goes out.
    WAIT_UNTIL(f.defaultsTool.count("import") == 1);
    // The switch is still painted while disabled, so the click does land on it. The count staying
    // at 1 shows that it was refused, not queued.
    f.clickSwitch("Enabled");
    EXPECT_EQ(f.defaultsTool.count("import"), 1) << "a disabled switch does nothing";
    EXPECT_FALSE(f.view->addKeyButton()->isEnabled());
    EXPECT_FALSE(f.view->refreshButton()->isEnabled());
    EXPECT_FALSE(f.view->clearAllAction()->isEnabled());

    std::unique_ptr<QMenu> menu(f.rowMenu("Name"));
    // Only the items that write are off. Copying reads what is already loaded, and a favorite is
    // kept outside the app's preferences, so neither has to wait for the import.
    EXPECT_EQ(PanelFixture::menuTexts(menu.get()), QStringList({"Copy Key", "Copy Value", "Edit Value (off)",
                                                                "Add to Favorites", "—", "Delete Key\u2026 (off)"}));
    f.clickRow("Name");
    EXPECT_EQ(f.view->editingKey(), std::nullopt) << "no editing while a change runs";
    PanelFixture::menuItem(menu.get(), "Copy Value")->trigger();
    EXPECT_EQ(f.pasteboard->text, "Alex");
    f.clickStar("Name");
    // Name moves from fifth to first while the import is still held: starring rearranges the list
    // without waiting for the change or a new read.
    EXPECT_EQ(f.rowKeys().first(), "Name") << "a favourite sorts first";

    // The import starts once the export is merged on a worker.
    WAIT_UNTIL(f.defaultsTool.completeNext("import"));
    WAIT_UNTIL(!f.model->isMutating());
    EXPECT_EQ(f.switchOn("Enabled"), false);
    EXPECT_EQ(*f.defaultsTool.domain().find("Enabled"), PlistValue(false));
    EXPECT_TRUE(f.view->addKeyButton()->isEnabled());
    EXPECT_FALSE(f.view->countProgress()->isVisible());
}

TEST(UserDefaultsPanelTest, rowMenusFavoritesAndTheEmptyKey)
{
    PanelFixture f;
    // A key of no characters is a legal dictionary key, and every lookup here uses it as it is.
    // Only the text shown for it is replaced, by "(empty key)".
    f.defaultsTool.domain().insert("", PlistValue(7));
    f.showLoaded();
    ASSERT_TRUE(f.index("").isValid());
    EXPECT_EQ(f.shown("", Qt::DisplayRole), "(empty key)");

    std::unique_ptr<QMenu> boolMenu(f.rowMenu("Enabled"));
    // A Boolean has no Edit Value, since its switch does that job. Token, being data and
    // read-only, has none either: the item is left out, not disabled as it is during a change.
    EXPECT_EQ(PanelFixture::menuTexts(boolMenu.get()),
              QStringList({"Copy Key", "Copy Value", "Add to Favorites", "—", "Delete Key\u2026"}));
    std::unique_ptr<QMenu> dataMenu(f.rowMenu("Token"));
    EXPECT_EQ(PanelFixture::menuItem(dataMenu.get(), "Edit Value"), nullptr);
    PanelFixture::menuItem(dataMenu.get(), "Copy Key")->trigger();
    EXPECT_EQ(f.pasteboard->text, "Token");
    EXPECT_EQ(f.banner(), "Copied key");

    std::unique_ptr<QMenu> menu(f.rowMenu(""));
    PanelFixture::menuItem(menu.get(), "Add to Favorites")->trigger();
    EXPECT_EQ(f.rowKeys().first(), "");
    EXPECT_EQ(f.toolTipAt("", &UserDefaultsKeyList::starRect), "Remove from favorites");
    // A new store over the same defaults sees the favorite, so it was really saved under this app
    // and does not just live in the panel's own state.
    EXPECT_EQ(UserDefaultsFavoritesStore(*f.defaults).favorites(notesApp), QSet<QString>{""});
    std::unique_ptr<QMenu> again(f.rowMenu(""));
    EXPECT_NE(PanelFixture::menuItem(again.get(), "Remove from Favorites"), nullptr);

    PanelFixture::menuItem(again.get(), "Edit Value")->trigger();
    EXPECT_EQ(f.view->editingKey(), "");
    ASSERT_NE(f.openRow(""), nullptr);
    EXPECT_EQ(f.openRow("")->editorText(), "7");
    EXPECT_EQ(f.openRow("")->keyLabel()->text(), "(empty key)");
    EXPECT_EQ(f.openRow("")->starButton()->accessibleName(), "Unfavorite ");
    EXPECT_EQ(f.openRow("")->starButton()->toolTip(), "Remove from favorites");
}

// MARK: confirmations

TEST(UserDefaultsPanelTest, deleteAsksFirstAndDeletesTheKeyItNamed)
{
    PanelFixture f;
    f.showLoaded();
    std::unique_ptr<QMenu> menu(f.rowMenu("Name"));
    PanelFixture::menuItem(menu.get(), "Delete Key\u2026")->trigger();
    // The question is held as state beside the dialog. Cancelling or confirming has to clear it,
    // which the checks for nullopt below make sure of.
    EXPECT_EQ(f.view->pendingDeleteKey(), "Name");
    QMessageBox* box = f.view->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete Name?");
    EXPECT_EQ(f.defaultsTool.count("delete"), 0) << "never deletes by itself";
    PanelFixture::dialogButton(box, "Cancel")->click();
    processEvents();
    EXPECT_EQ(f.view->pendingDeleteKey(), std::nullopt);
    EXPECT_EQ(f.defaultsTool.count("delete"), 0);

    std::unique_ptr<QMenu> second(f.rowMenu("Name"));
    PanelFixture::menuItem(second.get(), "Delete Key\u2026")->trigger();
    // The wait that follows is for the banner, which comes with the end of the change, so the
    // row's absence is checked against the finished delete.
    PanelFixture::dialogButton(f.view->deleteConfirmation(), "Delete Key")->click();
    WAIT_UNTIL(f.banner() == "Deleted Name");
    EXPECT_FALSE(f.rowKeys().contains("Name"));
    EXPECT_EQ(f.view->pendingDeleteKey(), std::nullopt);
}

TEST(UserDefaultsPanelTest, clearAllConfirmsForTheTargetItNamed)
{
    PanelFixture f;
    f.showLoaded();
    ASSERT_TRUE(f.view->clearAllAction()->isEnabled());
    f.view->clearAllAction()->trigger();
    QMessageBox* box = f.view->clearAllConfirmation();
    ASSERT_NE(box, nullptr);
    // The question names both the app and the device, because the answer counts for that pair
    // alone. Choosing another app must therefore take the question away, as the next step checks.
    EXPECT_EQ(box->text(), "Clear all of com.example.Notes's preferences on iPhone 15?");
    EXPECT_EQ(box->informativeText(),
              "Every key is removed from the app's UserDefaults. The app may write some of them again.");
    PanelFixture::dialogButton(box, "Cancel")->click();
    processEvents();
    EXPECT_EQ(f.model->pendingClearAll(), std::nullopt);

    // Selecting another app withdraws the question.
    f.view->clearAllAction()->trigger();
    ASSERT_NE(f.view->clearAllConfirmation(), nullptr);
    f.selection->selectApp(shopApp);
    processEvents();
    // Both halves have to go: the model's pending question and the dialog. A dialog left open
    // would ask about Notes while Shop is the target.
    EXPECT_EQ(f.model->pendingClearAll(), std::nullopt);
    EXPECT_EQ(f.view->clearAllConfirmation(), nullptr);
    EXPECT_EQ(f.defaultsTool.count("delete"), 0);

    f.selection->selectApp(notesApp);
    WAIT_UNTIL(f.view->content() == Content::list);
    f.view->clearAllAction()->trigger();
    PanelFixture::dialogButton(f.view->clearAllConfirmation(), "Clear All Preferences")->click();
    WAIT_UNTIL(f.view->content() == Content::noPreferences);
    EXPECT_EQ(f.banner(), "Cleared all of com.example.Notes's preferences on iPhone 15");
    EXPECT_FALSE(f.view->clearAllAction()->isEnabled()) << "nothing left to clear";
}

TEST(UserDefaultsPanelTest, returnPressesCancelUntilTabReachesTheDestructiveButton)
{
    PanelFixture f;
    f.showLoaded();
    // Both confirmations are judged by the same sign, a delete call reaching the scripted tool, so
    // it must still be at 0 when the second dialog opens.
    const auto acted = [&] {
        return f.defaultsTool.count("delete") != 0;
    };
    // The shared helper does the key presses. Each case tells it how to open its dialog, what the
    // destructive button is called and how to see whether the action ran; the dialog is handed
    // over through whileShown.
    expectReturnPressesTheFocusedButton({
        {.name = "Delete Name?",
         .destructive = "Delete Key",
         .open =
             [&](const auto& whileShown) {
                 // The menu lives until the end of this function, so it outlasts whileShown and
                 // everything done to the dialog that one of its items opened.
                 std::unique_ptr<QMenu> menu(f.rowMenu("Name"));
                 PanelFixture::menuItem(menu.get(), "Delete Key\u2026")->trigger();
                 // Without a dialog whileShown is never called, which leaves it to the helper to
                 // notice that nothing was opened.
                 if (QMessageBox* box = f.view->deleteConfirmation())
                     whileShown(*box);
             },
         .acted = acted},
        {.name = "Clear all preferences?",
         .destructive = "Clear All Preferences",
         .open =
             [&](const auto& whileShown) {
                 f.view->clearAllAction()->trigger();
                 if (QMessageBox* box = f.view->clearAllConfirmation())
                     whileShown(*box);
             },
         .acted = acted},
    });
    EXPECT_TRUE(f.rowKeys().contains("Name"));
}

// MARK: target changes

TEST(UserDefaultsPanelTest, anotherAppClosesTheFormEditorAndExpansionAndReloads)
{
    PanelFixture f;
    // Gives the second app a domain of its own with one key, so the rows after the switch can't be
    // mistaken for what is left of the first app's.
    f.defaultsTool.domain(phoneUDID, shopApp).insert("Currency", PlistValue(QStringLiteral("EUR")));
    f.showLoaded();
    f.view->addKeyButton()->click();
    f.clickRow("Count");
    // The form, an editor and an expanded row can all be open together: expanding Account does not
    // close Count's editor. All three are asserted before the switch, so that their closing
    // afterwards means something.
    f.clickRow("Account");
    ASSERT_TRUE(f.view->isAdding());
    ASSERT_TRUE(f.view->editingKey());
    ASSERT_TRUE(f.view->expandedKey());

    f.selection->selectApp(shopApp);
    // Waits for the other app's own rows, and not just for a list, since Content::list already
    // holds for the app being left.
    WAIT_UNTIL(f.rowKeys() == QStringList{"Currency"});
    EXPECT_FALSE(f.view->isAdding());
    EXPECT_EQ(f.view->editingKey(), std::nullopt);
    EXPECT_EQ(f.view->expandedKey(), std::nullopt);
    EXPECT_FALSE(f.view->addForm()->isVisible());

    // No app: the hint again.
    f.selection->selectApp(std::nullopt);
    processEvents();
    EXPECT_TRUE(f.view->unavailableState()->isVisible());
    // Without an app the model goes back to idle as well, so no entries of the last target stay
    // loaded behind the hint.
    EXPECT_TRUE(f.model->loadState().is<UserDefaultsLoadState::Idle>());
}

TEST(UserDefaultsPanelTest, aboutEditingStartsCollapsed)
{
    PanelFixture f;
    f.showLoaded();
    EXPECT_EQ(f.view->aboutDisclosure()->text(), "About Editing");
    EXPECT_FALSE(f.view->aboutContent()->isVisible());
    f.view->aboutDisclosure()->click();
    EXPECT_TRUE(f.view->aboutContent()->isVisible());
    // Only the opening words are compared, so the rest of the explanation can be reworded without
    // touching this test.
    EXPECT_TRUE(qobject_cast<QLabel*>(f.view->aboutContent())->text().startsWith("Changes go through"));
}

} // namespace
} // namespace quorvel::test
