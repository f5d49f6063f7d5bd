// The keyboard tests' world: the simulator stand-in's demo set, its phone and the Notes app chosen,
// the toolbar docked beside the phone's window, and a tool panel opened from its tile; keys as a
// person types them; and the states the tests bring a panel to before they act in it.
#pragma once

#include "AppFakes.h"
#include "QuietWait.h"
#include "RunEventsUntil.h"
#include "StandinSupport.h"
#include "WidgetText.h"

#include "app/AppEnvironment.h"
#include "panels/EdgePanelController.h"
#include "panels/EdgePanelViews.h"
#include "panels/InteractivePanel.h"
#include "platform/ExternalURLOpening.h"
#include "platform/KeychainQuickInputSecretStore.h"
#include "process/ProcessRunner.h"
#include "simulator/SimctlRunner.h"
#include "tools/capture/SimulatorRecordingService.h"
#include "tools/location/LocationRoutesViewModel.h"
#include "tools/sandbox/SandboxBrowserViewModel.h"
#include "tools/location/LocationSimulatorViewModel.h"
#include "tools/quick-input/QuickInputViewModel.h"
#include "tools/scenarios/ScenariosViewModel.h"
#include "tools/workspaces/WorkspaceEditorView.h"
#include "ui-kit/Theme.h"

#include <QCoroSignal>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

#ifdef QUORVEL_STANDIN_XCRUN

namespace quorvel::test::keyboard {


// What a failure calls a widget.
inline std::string nameOf(const QWidget* widget)
{
    if (!widget)
        return "nothing";
    QString text = widget->accessibleName();
    if (text.isEmpty())
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
    if (text.isEmpty())
        text = widget->objectName();
    return (QString::fromLatin1(widget->metaObject()->className()) + " \"" + text + '"').toStdString();
}

inline bool takesTyping(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

inline bool caretAtEnd(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return line->cursorPosition() == line->text().size() && !line->hasSelectedText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return plain->textCursor().atEnd() && !plain->textCursor().hasSelection();
    return false;
}

// The control as its window draws it, where it is now.
inline QImage drawnArea(QWidget* widget)
{
    QWidget* window = widget->window();
    return window->grab(QRect(widget->mapTo(window, QPoint()), widget->size())).toImage();
}

// Whether the control looks different with the keyboard on it: a ring, or the mark of a list's
// current row. How well it stands out is the look tests' to say.
inline bool showsFocus(const QImage& focused, const QImage& plain)
{
    if (focused.size() != plain.size())
        return true; // it changed its look altogether
    int marked = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (Theme::contrastRatio(focused.pixelColor(x, y), plain.pixelColor(x, y)) >= 1.5)
                ++marked;
    return marked >= 4;
}

// Keys as a person types them: through the window that has the keyboard, a popup first.
inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    if (QWidget* popup = QApplication::activePopupWidget())
        window = popup->windowHandle();
    QTest::keyClick(window, Qt::Key(key), modifiers);
}

inline void type(const QString& text)
{
    for (const QChar c : text) {
        QWindow* window = QGuiApplication::focusWindow();
        ASSERT_NE(window, nullptr) << "no window has the keyboard";
        QTest::keyClick(window, c.toLatin1());
    }
}

// Takes the links that would open in another program (a folder shown in the file manager).
class URLHandlerSink : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl&) { }
};

inline void clickThroughWindow(QWidget* widget)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(widget->window(), widget->rect().center()));
}

// Holds back the answers to the simctl commands of the verbs it is told, until let go: the test
// looks at the panel while their work runs.
class AnswerGate {
public:
    void hold(QStringList verbs) { m_verbs = std::move(verbs); }
    // Every command from now on, as a slow simulator answers: the work of whatever is pressed is
    // still in flight when the test looks.
    void holdEvery() { m_every = true; }
    void letGo()
    {
        m_verbs.clear();
        m_every = false;
        m_latch.setObjectName(QString::number(++m_rounds));
    }
    int held() const { return m_held; }

    SimctlRunner around(SimctlRunner real)
    {
        auto run = [this, real](ProcessRequest request, std::stop_token stop) {
            return answer(this, real, std::move(request), std::move(stop));
        };
        return SimctlRunner(run, [real](ProcessRequest request) { return real.start(std::move(request)); });
    }

private:
    static QCoro::Task<ProcessRunner::Result> answer(AnswerGate* gate, SimctlRunner real, ProcessRequest request,
                                                     std::stop_token stop)
    {
        if (gate->m_every || gate->m_verbs.contains(request.arguments.value(1))) {
            ++gate->m_held;
            co_await qCoro(&gate->m_latch, &QObject::objectNameChanged);
            --gate->m_held;
        }
        co_return co_await real(std::move(request), std::move(stop));
    }

    QObject m_latch;
    QStringList m_verbs;
    bool m_every = false;
    int m_held = 0;
    int m_rounds = 0;
};

// Quick Input's keyring, which refuses every save while it is told to.
class RefusingKeyring final : public QuickInputSecretStoring {
public:
    std::expected<void, QuickInputSecretError> save(const QString& secret, const QString& account) const override
    {
        if (refusesSaves)
            return std::unexpected(QuickInputSecretError(QuickInputSecretError::Keychain{-25308}));
        return m_keyring.save(secret, account);
    }
    std::expected<QString, QuickInputSecretError> secret(const QString& account) const override
    {
        return m_keyring.secret(account);
    }
    std::expected<void, QuickInputSecretError> deleteSecret(const QString& account) const override
    {
        return m_keyring.deleteSecret(account);
    }

    std::atomic<bool> refusesSaves = false;

private:
    KeychainQuickInputSecretStore m_keyring{AppPersistence::quickInputSecretService};
};

// The environment over the stand-in's demo set, its phone and the Notes app chosen, the toolbar
// docked beside the phone's window, and another window of ours that has the keyboard before a
// panel opens. Its simctl commands pass the gate.
class KeyboardDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        Theme::useForApplication();
        m_defaults.emplace();
        const QString state = m_dir.filePath(QStringLiteral("standin"));
        m_home.emplace("SIMCTL_STANDIN_HOME", QFile::encodeName(state));
        m_xcrun.emplace("QUORVEL_XCRUN", QUORVEL_STANDIN_XCRUN);
        ASSERT_TRUE(layOutStandinDemo(state)) << "the stand-in's demo set";

        AppEnvironment::Options options;
        auto tracker = std::make_unique<FakeTracker>();
        m_tracker = tracker.get();
        options.attachmentTracker = std::move(tracker);
        options.recordingService = SimulatorRecordingService({.temporaryDirectory = m_dir.filePath("recordings")});
        options.screens = [screen = m_screen] {
            return std::vector<ScreenArea>{{1, screen, screen}};
        };
        options.run = m_gate.around(makeSimctlRunner());
        // Links and folders opened elsewhere go nowhere.
        options.externalURLOpener = m_opened;
        AppPersistence persistence = m_defaults->persistence();
        persistence.quickInputSecrets = m_keyring;
        m_environment = std::make_unique<AppEnvironment>(std::move(persistence), std::move(options));
        await(m_environment->simulatorDiscovery().refresh());
        m_environment->selection().selectSimulator(demo::phone);
        await(m_environment->selection().refreshApps(demo::phone));
        m_environment->selection().selectApp(demo::notes);

        EdgePanelDependencies dependencies;
        dependencies.views = EdgePanelViews::standard(*m_environment);
        dependencies.screens = [screen = m_screen] {
            return std::vector<ScreenArea>{{1, screen, screen}};
        };
        m_controller =
            std::make_unique<EdgePanelController>(*m_environment, PanelPresentation::visible, std::move(dependencies));
        EdgePanelController* controller = m_controller.get();
        m_environment->setAttachedWindowFrames([controller] { return controller->attachedWindowFrames(); });
        m_tracker->report(AttachmentState::attached(
            {AttachmentTargetKind::simulatorDisplay, 4242, 7, QStringLiteral("Simulator"), m_simulatorWindow},
            AttachmentAttachReason::activeTarget));
        ASSERT_TRUE(quiet());

        m_holder.setWindowTitle(QStringLiteral("Holder"));
        m_holder.show();
        m_holder.activateWindow();
        m_holderField->setFocus();
        ASSERT_TRUE(eventually([&] { return holderHasKeyboard(); }, "the holder to have the keyboard"));
    }

    void TearDown() override
    {
        m_gate.letGo();
        if (m_environment) {
            m_environment->setAttachedWindowFrames({});
            m_controller.reset();
            EXPECT_TRUE(quiet());
        }
    }

    bool holderHasKeyboard() const
    {
        return QApplication::focusWidget() == m_holderField && m_holder.isActiveWindow();
    }
    InteractivePanel* panel() const { return m_controller->toolPanelController().panel(); }
    AppEnvironment& environment() { return *m_environment; }

    // Opens the tool from its tile; answers once its panel has the keyboard and has loaded.
    ::testing::AssertionResult open(EdgeTool tool)
    {
        m_environment->toggleTool(tool);
        return quietAnd([&] { return panel()->isVisible() && panel()->isActiveWindow(); },
                          "the panel to open with the keyboard");
    }

    AnswerGate m_gate;
    TempDir m_dir;
    std::shared_ptr<RefusingKeyring> m_keyring = std::make_shared<RefusingKeyring>();
    // The screen and the simulator's window on it, as a fixture sets them before SetUp.
    Rect m_screen{0, 0, 1440, 900};
    Rect m_simulatorWindow{400, 100, 500, 800};
    // As tall as a 1440x900 screen at twice the scale: a panel's content scrolls there.
    void onASmallScreen()
    {
        m_screen = Rect(0, 0, 1440, 450);
        m_simulatorWindow = Rect(400, 25, 500, 400);
    }

private:
    struct URLSink : ExternalURLOpening {
        void open(const QUrl&) override { }
    };

    std::shared_ptr<URLSink> m_opened = std::make_shared<URLSink>();
    std::optional<TestDefaults> m_defaults;
    std::optional<ScopedVariable> m_home;
    std::optional<ScopedVariable> m_xcrun;
    FakeTracker* m_tracker = nullptr;
    std::unique_ptr<AppEnvironment> m_environment;
    std::unique_ptr<EdgePanelController> m_controller;
    QWidget m_holder;
    QLineEdit* m_holderField = new QLineEdit(&m_holder);
};

// A text field that keeps Tab for itself (a JSON payload takes tab characters) is left with Ctrl+Tab.
inline bool keepsTab(const QWidget* widget)
{
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->tabChangesFocus() && !plain->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->tabChangesFocus() && !text->isReadOnly();
    return false;
}

inline void tab()
{
    press(Qt::Key_Tab, keepsTab(QApplication::focusWidget()) ? Qt::ControlModifier : Qt::NoModifier);
}

// MARK: where the keyboard goes after an action

// A control in the panel, shown, by its accessible name or text.
inline QWidget* shownControl(QWidget& panel, const QString& name)
{
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->focusPolicy() == Qt::NoFocus)
            continue;
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (widget->accessibleName() == name || (button && button->text() == name))
            return widget;
    }
    return nullptr;
}

// Where the keyboard is: a control's accessible name (or text), or "the panel" where it waits in the
// panel itself, where no key acts.
inline QString keyboardPlace(const QWidget& panel)
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("nothing");
    if (focus == &panel)
        return QStringLiteral("the panel");
    if (focus->window() != &panel)
        return QStringLiteral("another window");
    QString name = focus->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(focus); button && name.isEmpty())
        name = button->text();
    return name;
}

// The scroll area holding `widget` whose visible part does not show it whole (nor, where it is the
// larger, is filled by it); none when every area that holds it shows it. With `part` (in the
// widget's terms), that part of it: a list's current row.
inline const QScrollArea* areaHiding(const QWidget* widget, std::optional<QRect> part = std::nullopt)
{
    const QRect shape = part.value_or(widget->rect());
    for (const QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        const auto* area = qobject_cast<const QScrollArea*>(up);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        const QRect seen = area->viewport()->rect();
        const QRect at(widget->mapTo(area->viewport(), shape.topLeft()), shape.size());
        const QRect shown = seen & at;
        if (shown.width() < std::min(at.width(), seen.width()) || shown.height() < std::min(at.height(), seen.height()))
            return area;
    }
    return nullptr;
}

inline const QString inThePanel = QStringLiteral("the panel");

class PanelActions;

struct ActionCase {
    std::string name = {};
    EdgeTool tool = EdgeTool::files;
    // Brings the panel to where the action can be pressed.
    std::function<void(PanelActions&)> prepare = {};
    // The control Space presses, by its accessible name or text; the one prepare chose when empty.
    QString control = {};
    // The simctl verbs whose answers wait until the test has looked at the panel meanwhile.
    QStringList held = {};
    // Where the keyboard is once the work has ended (the control pressed when empty), and while it
    // runs: on the control that started it (busy, it keeps the keyboard), unless another stands in.
    QString after = {};
    QString during = {};
    // The action asks first: its confirmation is answered by keyboard.
    bool confirms = false;
    // The item the control's menu is answered with, by keyboard.
    QString menuItem = {};
    // The work has ended; once all is quiet when none.
    std::function<bool(PanelActions&)> ended = {};
    // Acts in place of Space on the control (a double click on a list's row).
    std::function<void(PanelActions&)> act = {};
    // What else must hold once the work ended.
    std::function<void(PanelActions&)> check = {};
    // The panel stands as tall as on a small screen at twice the scale, where its content scrolls.
    bool smallScreen = false;
};

inline void PrintTo(const ActionCase& c, std::ostream* out)
{
    *out << c.name;
}

// The demo environment with what the keyboard tests of actions do in a panel.
class PanelActions : public KeyboardDemo {
public:
    using KeyboardDemo::environment;
    using KeyboardDemo::m_gate;
    using KeyboardDemo::m_keyring;
    using KeyboardDemo::onASmallScreen;
    using KeyboardDemo::open;
    using KeyboardDemo::panel;

    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        return path;
    }

    // The keyboard on the control, as Tab would put it there.
    QWidget* focusControl(const QString& name)
    {
        QWidget* control = nullptr;
        EXPECT_TRUE(eventually([&] { return (control = shownControl(*panel(), name)) && control->isEnabled(); },
                               "the control to show"))
            << '"' << name.toStdString() << '"';
        if (!control)
            return nullptr;
        control->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(eventually([&] { return control->hasFocus(); }, "the keyboard on the control"));
        lastFocused = control;
        return control;
    }

    // The control a preparation put the keyboard on last: what opened an editor it left open.
    QPointer<QWidget> lastFocused;
    // What opened the editor a preparation left open, where the preparation went on into its fields.
    QPointer<QWidget> editorOpener;

    // Answers the confirmation that is open by its button that goes ahead, by keyboard.
    void confirm()
    {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(eventually(
            [&] {
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box && box->isActiveWindow();
            },
            "the confirmation"));
        for (QAbstractButton* button : box->buttons()) {
            const QMessageBox::ButtonRole role = box->buttonRole(button);
            if (role == QMessageBox::AcceptRole || role == QMessageBox::DestructiveRole || role == QMessageBox::YesRole) {
                button->setFocus(Qt::TabFocusReason);
                ASSERT_NO_FATAL_FAILURE(press(Qt::Key_Space));
                return;
            }
        }
        FAIL() << "the confirmation has no button that goes ahead";
    }

    // Answers the menu that is about to open with its item, by keyboard, from within the menu's loop.
    void answerMenuWith(const QString& item)
    {
        QTimer::singleShot(0, panel(), [item] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu) << "no menu opened";
            for (QAction* action : menu->actions())
                if (action->text() == item) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            menu->close();
            FAIL() << "the menu has no item " << item.toStdString();
        });
    }

    QString chosen; // the control prepare chose
    std::optional<ScopedVariable> fault;
    int scrolled = 0;
};


inline const QByteArray walk = R"(<?xml version="1.0"?>
<gpx version="1.1" creator="test"><trk><name>Walk</name><trkseg>
<trkpt lat="37.3300" lon="-122.0300"/><trkpt lat="37.3400" lon="-122.0200"/>
</trkseg></trk></gpx>
)";

// The Location panel in its route mode with a route loaded.
inline void loadRoute(PanelActions& t)
{
    clickThroughWindow(shownControl(*t.panel(), QStringLiteral("Route")));
    LocationRoutesViewModel& routes = t.environment().locationSimulator().routes();
    await(routes.importRoute(QUrl::fromLocalFile(t.writeFile(QStringLiteral("walk.gpx"), walk))));
    ASSERT_TRUE(routes.loadedRoute().has_value());
}

inline void startRoute(PanelActions& t)
{
    ASSERT_NO_FATAL_FAILURE(loadRoute(t));
    await(t.environment().locationSimulator().routes().startRoute());
    ASSERT_FALSE(t.environment().locationSimulator().routes().activeOperations().isEmpty());
}

// A Quick Input profile with an email.
inline void emailProfile(PanelActions& t)
{
    QuickInputViewModel& model = t.environment().quickInput();
    const QuickInputProfile profile{QUuid::createUuid(),
                                    QStringLiteral("Demo"),
                                    {QuickInputField({.id = QUuid::createUuid(),
                                                      .kind = QuickInputFieldKind::email,
                                                      .label = QStringLiteral("Email"),
                                                      .plainValue = QStringLiteral("dev@example.com")})}};
    model.setProfiles({profile});
    model.setSelectedProfileID(profile.id);
}

// The Quick Input editor on a new profile's fields with a password typed in, which the keyring
// refuses to keep.
inline void refusedSave(PanelActions& t)
{
    QuickInputViewModel& model = t.environment().quickInput();
    const QuickInputProfile profile{QUuid::createUuid(), QStringLiteral("Demo"), QuickInputField::defaultFields()};
    model.setProfiles({profile});
    model.setSelectedProfileID(profile.id);
    model.editSelectedProfile();
    std::optional<QuickInputDraft> draft = model.draft();
    ASSERT_TRUE(draft);
    for (QuickInputDraft::Row& row : draft->rows)
        if (row.field.isSecret())
            row.value = QStringLiteral("hunter2");
    model.setDraft(std::move(draft));
    t.m_keyring->refusesSaves = true;
}

inline void copiedEmail(PanelActions& t)
{
    ASSERT_NO_FATAL_FAILURE(emailProfile(t));
    QuickInputViewModel& model = t.environment().quickInput();
    await(model.copy(model.selectedProfile()->fields.first()));
    ASSERT_TRUE(model.hasPendingCopy());
}

// Stored scenarios, each of the steps given.
inline QList<QUuid> storeScenarios(PanelActions& t, const QStringList& names, QList<ScenarioStepKind> steps)
{
    ScenariosViewModel& model = t.environment().scenarios();
    QList<QUuid> ids;
    for (const QString& name : names) {
        ScenarioDefinition scenario = ScenarioDefinition::makeNew();
        scenario.name = name;
        for (const ScenarioStepKind& kind : steps)
            scenario.steps << ScenarioStep{QUuid::createUuid(), kind};
        model.setDraft(scenario);
        EXPECT_TRUE(model.saveDraft());
        ids << scenario.id;
    }
    return ids;
}

using K = ScenarioStepKindCases;

inline void editThreeSteps(PanelActions& t)
{
    const QList<QUuid> ids = storeScenarios(
        t, {QStringLiteral("Steps")},
        {ScenarioStepKind(K::ClearLocation{}), ScenarioStepKind(K::SetAppearance{}),
         ScenarioStepKind(K::ClearStatusBarOverrides{})});
    t.environment().scenarios().editScenario(ids.first());
}

inline QScrollArea* editorScrollArea(PanelActions& t)
{
    for (QWidget* up = t.panel()->findChild<WorkspaceEditorView*>(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up))
            return area;
    return nullptr;
}

// The workspace editor, with the keyboard's action an action candidate far down its list.
inline void pinCandidate(PanelActions& t)
{
    t.focusControl(QStringLiteral("New"));
    press(Qt::Key_Space);
    QList<QPushButton*> candidates;
    ASSERT_TRUE(eventually(
        [&] {
            candidates.clear();
            for (QPushButton* button : t.panel()->findChildren<QPushButton*>())
                if (button->objectName().startsWith(QLatin1String("candidate:")) && button->isVisible())
                    candidates << button;
            return candidates.size() >= 8;
        },
        "the action candidates"));
    t.chosen = candidates.last()->accessibleName();
    ASSERT_TRUE(quiet());
    // Where Tab would have scrolled the editor to.
    t.focusControl(t.chosen);
    QScrollArea* area = editorScrollArea(t);
    ASSERT_TRUE(area);
    t.scrolled = area->verticalScrollBar()->value();

    ASSERT_GT(t.scrolled, 0) << "the candidate is in view without scrolling";
}
// The Sandbox's listing with the keyboard on the row of that name, after the folders given were
// opened from it by Return, as a person goes down a container.
inline void sandboxOn(PanelActions& t, const QStringList& folders, const QString& name)
{
    auto* list = qobject_cast<QAbstractItemView*>(t.focusControl(QStringLiteral("Sandbox items")));
    ASSERT_TRUE(list);
    const auto rowNamed = [list](const QString& text) {
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (list->model()->index(row, 0).data().toString() == text)
                return list->model()->index(row, 0);
        return QModelIndex();
    };
    for (const QString& folder : folders) {
        ASSERT_TRUE(quietAnd([&] { return rowNamed(folder).isValid(); }, "the folder's row")) << folder.toStdString();
        list->setCurrentIndex(rowNamed(folder));
        press(Qt::Key_Return);
    }
    ASSERT_TRUE(quietAnd([&] { return rowNamed(name).isValid(); }, "the row")) << name.toStdString();
    list->setCurrentIndex(rowNamed(name));
    // Space chooses the row the keyboard is on.
    press(Qt::Key_Space);
    ASSERT_TRUE(quietAnd([&] { return t.environment().sandboxBrowser().selectedItem().has_value(); }, "the choice"));
    ASSERT_TRUE(list->hasFocus());
}

// The Weather app's forecast chosen in the Sandbox, a JSON file the inspector edits, and the
// keyboard on Inspect Data.
inline void sandboxOnForecast(PanelActions& t)
{
    t.environment().selection().selectApp(QStringLiteral("com.example.Weather"));
    ASSERT_TRUE(quiet());
    sandboxOn(t, {QStringLiteral("Documents")}, QStringLiteral("forecast.json"));
    t.focusControl(QStringLiteral("Inspect Data\u2026"));
}

// The Shop app's database chosen in the Sandbox, tables of more rows than one page, and the
// keyboard on Inspect Data.
inline void sandboxOnDatabase(PanelActions& t)
{
    t.environment().selection().selectApp(demo::shop);
    ASSERT_TRUE(quiet());
    sandboxOn(t, {QStringLiteral("Library"), QStringLiteral("Application Support")}, QStringLiteral("Shop.sqlite"));
    t.focusControl(QStringLiteral("Inspect Data\u2026"));
}

// The cases of the table of actions, in ToolKeyboardTests.cpp.
std::vector<ActionCase> actionCases();

} // namespace quorvel::test::keyboard

#endif
