/*
 * Lets the user put together one new scenario step: a type picker, the inputs for that type and an
 * Add button that hands the step to a callback. m_fields holds the entered values, and the input
 * widgets are a disposable view of it. Picking a type runs setKind() and buildInputs(), which
 * replaces those widgets; an edit runs change(), which writes m_fields and calls refresh() to
 * bring the button and the location message up to date. Turning fields into a step, and judging
 * whether they suffice, is left to ScenarioComposerFields.
 */
#include "tools/scenarios/ScenarioStepComposerView.h"

#include "simulator/SimulatorPrivacyAction.h"
#include "simulator/SimulatorPrivacyServiceType.h"

#include "ui-kit/PanelPieces.h"
#include "ui-kit/MonospacedFont.h"

#include "ui-kit/SectionHeader.h"
#include "ui-kit/Theme.h"
#include "ui-kit/PanelScrolling.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvel {

namespace {

// A picker over values; `current` is selected, and each choice calls `choose` with its value.
template <typename T>
QComboBox* picker(const QString& name, const QList<std::pair<QString, T>>& entries, const T& current,
                  std::function<void(const T&)> choose, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setAccessibleName(name);
    takeWheelOnlyWhenFocused(box);
    box->setFont(Theme::font(TextStyle::caption));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        box->addItem(entries[i].first);
        if (entries[i].second == current)
            box->setCurrentIndex(int(i));
    }
    // Connected after the entries are added and the current one is selected, so building the box
    // doesn't call `choose`. The lambda copies both captures because the parameters are gone by
    // the time the user picks something. The range check covers the -1 that Qt sends when nothing
    // is selected.
    QObject::connect(box, &QComboBox::currentIndexChanged, box, [entries, choose](int index) {
        if (index >= 0 && index < entries.size())
            choose(entries[index].second);
    });
    return box;
}

// The title serves as placeholder, accessible name and object name at once, so rewording it also
// changes the name the field is found by.
QLineEdit* textField(const QString& title, const QString& text, std::function<void(const QString&)> edit,
                     QWidget* parent)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(title);
    field->setPlaceholderText(title);
    field->setAccessibleName(title);
    field->setFont(Theme::font(TextStyle::caption));
    // textEdited fires for the user's typing but not for setText(), so a value set from code would
    // not reach `edit`.
    QObject::connect(field, &QLineEdit::textEdited, field, std::move(edit));
    return field;
}

// Raises the first character and leaves the rest alone: "some mode" becomes "Some mode".
QString capitalized(const QString& text)
{
    return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1);
}

// Puts an "Unset" entry holding nullopt first, so a field without a value matches an entry and the
// user can go back to having none. Callers spell out T because it can't be deduced from a lambda
// passed as a std::function; N comes from the array.
template <typename T, std::size_t N>
QList<std::pair<QString, std::optional<T>>> optionalEntries(const std::array<T, N>& all,
                                                            const std::function<QString(T)>& text)
{
    QList<std::pair<QString, std::optional<T>>> entries{{QStringLiteral("Unset"), std::nullopt}};
    for (T value : all)
        entries.append({text(value), value});
    return entries;
}

} // namespace

ScenarioStepComposerView::ScenarioStepComposerView(LocationRouteLibrary routeLibrary, qsizetype nextStepNumber,
                                                   std::function<void(ScenarioStepKind)> onAdd, QWidget* parent)
    : QWidget(parent), m_routeLibrary(std::move(routeLibrary)), m_nextStepNumber(nextStepNumber),
      m_onAdd(std::move(onAdd))
{
    setObjectName(QStringLiteral("composer"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);

    m_header = new SectionHeader(QStringLiteral("New Step"), detailText(m_nextStepNumber), nullptr, this);
    m_column->addWidget(m_header);

    m_kindPicker = new QComboBox(this);
    m_kindPicker->setObjectName(QStringLiteral("kind"));
    m_kindPicker->setAccessibleName(QStringLiteral("New step type"));
    takeWheelOnlyWhenFocused(m_kindPicker);
    m_kindPicker->setFont(Theme::font(TextStyle::caption));
    // Filled before the signal is connected. The first item added makes index 0 current, and a
    // handler in place by then would run setKind() and, through it, refresh() before m_add exists.
    for (ComposerKind kind : allComposerKinds)
        m_kindPicker->addItem(title(kind), rawValue(kind));
    // Turns an index into a type through allComposerKinds, while setKind() turns the type back
    // into an index with a plain cast. The two agree as long as that list follows the enumerators'
    // values, counted from 0.
    connect(m_kindPicker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < int(allComposerKinds.size()))
            setKind(allComposerKinds[std::size_t(index)]);
    });
    m_column->addWidget(m_kindPicker);

    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setFont(Theme::font(TextStyle::caption));
    connect(m_add, &QPushButton::clicked, this, &ScenarioStepComposerView::add);
    m_column->addWidget(m_add, 0, Qt::AlignLeft);
    // Needs the column, the type picker and the Add button in place: it inserts below the picker
    // and ends in refresh(), which writes to the button.
    buildInputs();
}

// Uses the title of the actual step when the fields already form one, and the type's general title
// while they don't, so the label can change as the user types.
QString ScenarioStepComposerView::addTitle(const ScenarioComposerFields& fields, ComposerKind kind)
{
    const std::optional<ScenarioStepKind> step = fields.stepKind(kind);
    const QString name = step ? step->title() : title(kind);
    return QStringLiteral("Add \u201C") + name + QStringLiteral("\u201D");
}

QString ScenarioStepComposerView::detailText(qsizetype nextStepNumber)
{
    return QStringLiteral("Builds step ") + QString::number(nextStepNumber)
        + QStringLiteral(". Existing steps don't change.");
}

void ScenarioStepComposerView::setKind(ComposerKind kind)
{
    // Keeps the picker in step when the call comes from code. If the index changes, the signal
    // re-enters setKind(), and that inner call sets m_kind and builds the inputs; back here the
    // test below finds the type current and returns, so they are built once. When the picker
    // itself was the source, the index is already right and no signal follows.
    m_kindPicker->setCurrentIndex(int(kind));
    // The m_inputs test lets a call for the current type through while no inputs have been built
    // yet.
    if (kind == m_kind && m_inputs)
        return;
    m_kind = kind;
    buildInputs();
}

void ScenarioStepComposerView::setNextStepNumber(qsizetype number)
{
    m_nextStepNumber = number;
    if (QLabel* detail = m_header->detailLabel())
        detail->setText(detailText(number));
    // The step number is also part of the Add button's accessible name, which refresh() composes.
    refresh();
}

// The input controls write to m_fields through here, so the button and the message can't lag
// behind an edit. It refreshes and doesn't rebuild, which leaves the control being edited alive
// with its focus and cursor.
void ScenarioStepComposerView::change(const std::function<void(ScenarioComposerFields&)>& edit)
{
    edit(m_fields);
    refresh();
}

void ScenarioStepComposerView::buildInputs()
{
    // Deletes the old controls with their container. Their values live on in m_fields, so a
    // latitude typed earlier is back when the user returns to that type. Don't call this from a
    // signal of a control inside m_inputs, as it would destroy the sender while it is still
    // emitting.
    delete m_inputs;
    // The label was a child of the deleted container. Types without a location message leave this
    // null, which refresh() tests for.
    m_locationMessage = nullptr;
    m_inputs = new QWidget(this);
    m_inputs->setObjectName(QStringLiteral("inputs"));
    auto* form = new QFormLayout(m_inputs);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    QWidget* inputs = m_inputs;
    // Created without a parent; the layout it is added to gives it one and so takes care of its
    // lifetime.
    const auto label = [](const QString& text) {
        auto* title = new QLabel(text);
        title->setFont(Theme::font(TextStyle::caption));
        return title;
    };
    // Orange marks a line as a warning, the secondary colour as plain information.
    const auto secondaryLine = [this, inputs](const QString& text, bool orange) {
        const QColor color = orange ? Theme::color(NamedColor::orange, palette()) : PanelPieces::secondary(this);
        return PanelPieces::text(text, Theme::font(TextStyle::caption2), color, true, inputs);
    };

    switch (m_kind) {
    case ComposerKind::setAppearance: {
        QList<std::pair<QString, SimulatorAppearance>> entries;
        for (SimulatorAppearance appearance : allSimulatorAppearances)
            entries.append({title(appearance), appearance});
        form->addRow(picker<SimulatorAppearance>(
            QStringLiteral("Appearance"), entries, m_fields.appearance,
            [this](const SimulatorAppearance& value) { change([&](auto& f) { f.appearance = value; }); }, inputs));
        break;
    }
    case ComposerKind::setContentSize: {
        QList<std::pair<QString, SimulatorContentSize>> entries;
        for (SimulatorContentSize size : allSimulatorContentSizes)
            entries.append({title(size), size});
        form->addRow(picker<SimulatorContentSize>(
            QStringLiteral("Text Size"), entries, m_fields.contentSize,
            [this](const SimulatorContentSize& value) { change([&](auto& f) { f.contentSize = value; }); }, inputs));
        break;
    }
    case ComposerKind::setStatusBarOverride: {
        // A picker entry pairs the display text with the enumerator itself, so upper-casing or
        // capitalizing the text has no effect on the value stored in m_fields.
        form->addRow(
            label(QStringLiteral("Data Network")),
            picker<std::optional<StatusBarDataNetwork>>(
                QStringLiteral("Data Network"),
                optionalEntries<StatusBarDataNetwork>(
                    allStatusBarDataNetworks, [](StatusBarDataNetwork value) { return rawValue(value).toUpper(); }),
                m_fields.dataNetwork, [this](const auto& value) { change([&](auto& f) { f.dataNetwork = value; }); },
                inputs));
        form->addRow(
            label(QStringLiteral("Wi-Fi")),
            picker<std::optional<StatusBarWifiMode>>(
                QStringLiteral("Wi-Fi"),
                optionalEntries<StatusBarWifiMode>(
                    allStatusBarWifiModes, [](StatusBarWifiMode value) { return capitalized(rawValue(value)); }),
                m_fields.wifiMode, [this](const auto& value) { change([&](auto& f) { f.wifiMode = value; }); },
                inputs));
        form->addRow(label(QStringLiteral("Cellular")),
                     picker<std::optional<StatusBarCellularMode>>(
                         QStringLiteral("Cellular"),
                         optionalEntries<StatusBarCellularMode>(
                             allStatusBarCellularModes, [](StatusBarCellularMode value) { return title(value); }),
                         m_fields.cellularMode,
                         [this](const auto& value) { change([&](auto& f) { f.cellularMode = value; }); }, inputs));
        // Kept as typed text, with no check of the range here; whether the step can be added is
        // asked of canAdd() in refresh().
        form->addRow(textField(
            QStringLiteral("Battery level (0\u2013100, optional)"), m_fields.batteryLevelText,
            [this](const QString& text) { change([&](auto& f) { f.batteryLevelText = text; }); }, inputs));
        break;
    }
    case ComposerKind::setLocation:
        form->addRow(textField(
            QStringLiteral("Latitude"), m_fields.latitudeText,
            [this](const QString& text) { change([&](auto& f) { f.latitudeText = text; }); }, inputs));
        form->addRow(textField(
            QStringLiteral("Longitude"), m_fields.longitudeText,
            [this](const QString& text) { change([&](auto& f) { f.longitudeText = text; }); }, inputs));
        // Starts out empty. The refresh() at the end of this method sets its text and hides it if
        // there is nothing to say.
        m_locationMessage = secondaryLine({}, true);
        m_locationMessage->setObjectName(QStringLiteral("locationMessage"));
        form->addRow(m_locationMessage);
        break;
    case ComposerKind::runLocationRoute: {
        // Read when the inputs are built, so the list on screen stays as it is until the next
        // build.
        const QList<LocationRouteRecent> recents = m_routeLibrary.recents();
        if (recents.isEmpty()) {
            // Without routes neither the picker nor the speed row is made, as a speed means
            // nothing without a route to run.
            form->addRow(
                secondaryLine(QStringLiteral("No saved routes. Import one in the Location tool first."), false));
            break;
        }
        // The nullopt entry matches a route not chosen yet; without it the box would show the
        // first route as if it had been picked while routeID was still empty.
        QList<std::pair<QString, std::optional<QUuid>>> entries{{QStringLiteral("Choose\u2026"), std::nullopt}};
        for (const LocationRouteRecent& recent : recents)
            entries.append({recent.name, recent.id});
        form->addRow(label(QStringLiteral("Route")),
                     picker<std::optional<QUuid>>(
                         QStringLiteral("Route"), entries, m_fields.routeID,
                         [this](const auto& value) { change([&](auto& f) { f.routeID = value; }); }, inputs));
        // Named and given its unit as the Location tool's speed row is: a placeholder alone is gone
        // once something is typed.
        auto* speedRow = new QWidget(inputs);
        // The field and its unit share one widget because a form row takes a single widget beside
        // its label. The field has the stretch, so the unit keeps its own width at the end.
        auto* speedLine = new QHBoxLayout(speedRow);
        speedLine->setContentsMargins(0, 0, 0, 0);
        speedLine->setSpacing(4);
        speedLine->addWidget(textField(
                                 QStringLiteral("Speed (m/s)"), m_fields.speedText,
                                 [this](const QString& text) { change([&](auto& f) { f.speedText = text; }); },
                                 speedRow),
                             1);
        QLabel* unit = label(QStringLiteral("m/s"));
        // Changes one role in a copy of the label's own palette, which leaves its other colours as
        // they were.
        QPalette unitPalette = unit->palette();
        unitPalette.setColor(QPalette::WindowText, PanelPieces::secondary(this));
        unit->setPalette(unitPalette);
        speedLine->addWidget(unit);
        form->addRow(label(QStringLiteral("Speed")), speedRow);
        break;
    }
    case ComposerKind::privacyAction: {
        // Shows titles but stores the simctl names, since m_fields holds the service as a string.
        // The names must be in the same form as that field's value, or the picker can't preselect
        // it.
        QList<std::pair<QString, QString>> services;
        for (SimulatorPrivacyServiceType service : individualPrivacyServices())
            services.append({title(service), simctlName(service)});
        // Appended separately, so the choice that covers the services together comes last in the
        // list.
        services.append({title(SimulatorPrivacyServiceType::all), simctlName(SimulatorPrivacyServiceType::all)});
        form->addRow(label(QStringLiteral("Service")),
                     picker<QString>(
                         QStringLiteral("Service"), services, m_fields.privacyServiceRaw,
                         [this](const QString& value) { change([&](auto& f) { f.privacyServiceRaw = value; }); },
                         inputs));
        QList<std::pair<QString, QString>> actions;
        for (SimulatorPrivacyAction action : allSimulatorPrivacyActions)
            actions.append({title(action), rawValue(action)});
        form->addRow(label(QStringLiteral("Action")),
                     picker<QString>(
                         QStringLiteral("Action"), actions, m_fields.privacyActionRaw,
                         [this](const QString& value) { change([&](auto& f) { f.privacyActionRaw = value; }); },
                         inputs));
        break;
    }
    case ComposerKind::resetAppData: {
        auto* toggle = new QCheckBox(QStringLiteral("Also reset permissions"), inputs);
        toggle->setObjectName(QStringLiteral("resetPermissions"));
        toggle->setFont(Theme::font(TextStyle::caption));
        // Set before the connection below, so restoring the stored state doesn't count as an edit.
        toggle->setChecked(m_fields.resetPermissions);
        connect(toggle, &QCheckBox::toggled, this,
                [this](bool on) { change([&](auto& f) { f.resetPermissions = on; }); });
        form->addRow(toggle);
        form->addRow(
            secondaryLine(QStringLiteral("Removes the app's data container. Irreversible once it runs."), true));
        break;
    }
    case ComposerKind::openDeepLink:
        form->addRow(textField(
            QStringLiteral("myapp://path or https://\u2026"), m_fields.deepLinkURL,
            [this](const QString& text) { change([&](auto& f) { f.deepLinkURL = text; }); }, inputs));
        break;
    case ComposerKind::sendPush: {
        auto* editor = new QPlainTextEdit(m_fields.pushPayload, inputs);
        editor->setObjectName(QStringLiteral("payload"));
        editor->setAccessibleName(QStringLiteral("Push payload"));
        const QFont mono = monospacedFont(Theme::font(TextStyle::caption2));
        editor->setFont(mono);
        editor->setFixedHeight(80);
        const QColor outline = Theme::withOpacity(PanelPieces::secondary(this), 0.3);
        // HexArgb keeps the 0.3 opacity in the colour's name; the default format would drop the
        // alpha and draw a solid border.
        editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 4px; }")
                                  .arg(outline.name(QColor::HexArgb)));
        // QPlainTextEdit has no signal for user edits alone, and textChanged can also fire when
        // just the formatting changes. The comparison drops those calls, so change() runs for a
        // real difference in the text.
        connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
            const QString text = editor->toPlainText();
            if (text != m_fields.pushPayload)
                change([&](auto& f) { f.pushPayload = text; });
        });
        form->addRow(editor);
        break;
    }
    // These types take no values. They still get the empty container, so m_inputs is set whichever
    // type is chosen.
    case ComposerKind::clearStatusBarOverrides:
    case ComposerKind::clearLocation:
    case ComposerKind::terminateApp:
    case ComposerKind::launchApp:
        break;
    }
    // The position is looked up from the picker, so the inputs land between it and the Add button:
    // with the header at 0 and the picker at 1 they go in at 2 and push the button to 3. The old
    // container left the layout when it was deleted.
    m_column->insertWidget(m_column->indexOf(m_kindPicker) + 1, m_inputs);
    refresh();
}

// Derives the button's state from m_fields, m_kind and the step number, and keeps nothing itself,
// so calling it again is harmless. Run it after a change to one of the three.
void ScenarioStepComposerView::refresh()
{
    const QString name = addTitle(m_fields, m_kind);
    m_add->setText(name);
    const std::optional<ScenarioStepKind> step = m_fields.stepKind(m_kind);
    const QString stepTitle = step ? step->title() : title(m_kind);
    // The visible label has no step number, so the accessible name adds it, as in "Add step 3: "
    // followed by the step's title.
    m_add->setAccessibleName(QStringLiteral("Add step ") + QString::number(m_nextStepNumber) + QStringLiteral(": ")
                             + stepTitle);
    m_add->setEnabled(m_fields.canAdd(m_kind));
    if (m_locationMessage) {
        const std::optional<QString> message = m_fields.locationMessage();
        m_locationMessage->setText(message.value_or(QString()));
        m_locationMessage->setVisible(message.has_value());
    }
}

void ScenarioStepComposerView::add()
{
    // Asked again here, so the rule holds even if add() is reached by a path other than the
    // enabled button.
    if (!m_fields.canAdd(m_kind))
        return;
    // Moves the step to the callback, if one was given. m_fields is left as it is, so the same
    // values stay in the inputs for a further step.
    if (std::optional<ScenarioStepKind> step = m_fields.stepKind(m_kind); step && m_onAdd)
        m_onAdd(std::move(*step));
}

} // namespace quorvel

#include "moc_ScenarioStepComposerView.cpp"
