#include "tools/controls/StatusBarEditorView.h"

#include "ui-kit/PanelPieces.h"

#include "tools/controls/ControlsPieces.h"
#include "tools/controls/SimulatorControlsViewModel.h"

#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/PanelScrolling.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace quorvel {
namespace {

QString capitalized(const QString& raw)
{
    return raw.left(1).toUpper() + raw.mid(1);
}

// "Unset", then one entry per case; entry i + 1 is case i.
template <typename Enum, std::size_t N>
QComboBox* makePicker(const QString& title, const std::array<Enum, N>& cases, QString (*entryTitle)(Enum),
                      QWidget* parent)
{
    auto* picker = new QComboBox(parent);
    picker->setAccessibleName(title);
    takeWheelOnlyWhenFocused(picker);
    picker->addItem(QStringLiteral("Unset"));
    for (const Enum value : cases)
        picker->addItem(entryTitle(value));
    return picker;
}

template <typename Enum, std::size_t N>
int pickerIndex(const std::array<Enum, N>& cases, const std::optional<Enum>& value)
{
    if (!value)
        return 0;
    return int(std::find(cases.begin(), cases.end(), *value) - cases.begin()) + 1;
}

template <typename Enum, std::size_t N>
std::optional<Enum> pickerValue(const std::array<Enum, N>& cases, int index)
{
    if (index <= 0 || index > int(N))
        return std::nullopt;
    return cases[std::size_t(index - 1)];
}

QLineEdit* makeField(const QString& placeholder, const QString& accessibleName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    return field;
}

QSpinBox* makeStepper(const QString& accessibleName, int maximum, QWidget* parent)
{
    auto* stepper = new QSpinBox(parent);
    stepper->setAccessibleName(accessibleName);
    takeWheelOnlyWhenFocused(stepper);
    stepper->setRange(0, maximum);
    stepper->setSingleStep(1);
    return stepper;
}

void setText(QLineEdit* field, const QString& text)
{
    // Only a change from elsewhere is written back, so typing keeps its cursor.
    if (field->text() != text)
        field->setText(text);
}

void setIndex(QComboBox* picker, int index)
{
    const QSignalBlocker quiet(picker);
    picker->setCurrentIndex(index);
}

void setStepperValue(QSpinBox* stepper, std::int64_t value)
{
    const QSignalBlocker quiet(stepper);
    stepper->setValue(int(std::clamp<std::int64_t>(value, stepper->minimum(), stepper->maximum())));
}

} // namespace

StatusBarEditorView::StatusBarEditorView(SimulatorControlsViewModel& model, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Custom Status Bar Override"));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // 340 wide; the height follows the content, the error line included.
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addStrut(340 - 2 * 16);

    auto* heading =
        PanelPieces::text(QStringLiteral("Custom Status Bar Override"), Theme::font(TextStyle::headline),
                          palette().color(QPalette::WindowText), false, this, PanelPieces::OneLine::natural);
    heading->setAccessibleName(heading->text());
    column->addWidget(heading);

    m_time = makeField(QStringLiteral("9:41"), QStringLiteral("Status bar time"), this);
    m_dataNetwork = makePicker(
        QStringLiteral("Data Network"), allStatusBarDataNetworks,
        +[](StatusBarDataNetwork value) { return rawValue(value).toUpper(); }, this);
    m_wifiMode = makePicker(
        QStringLiteral("Wi-Fi Mode"), allStatusBarWifiModes,
        +[](StatusBarWifiMode value) { return capitalized(rawValue(value)); }, this);
    m_wifiBars = makeStepper(QStringLiteral("Wi-Fi Bars"), 3, this);
    m_cellularMode = makePicker(
        QStringLiteral("Cellular Mode"), allStatusBarCellularModes,
        +[](StatusBarCellularMode value) { return title(value); }, this);
    m_cellularBars = makeStepper(QStringLiteral("Cellular Bars"), 4, this);
    m_operator = makeField(QStringLiteral("Carrier"), QStringLiteral("Operator name"), this);
    m_batteryState = makePicker(
        QStringLiteral("Battery State"), allStatusBarBatteryStates,
        +[](StatusBarBatteryState value) { return capitalized(rawValue(value)); }, this);
    m_batteryLevel = makeField(QStringLiteral("0-100"), QStringLiteral("Battery level"), this);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    const std::pair<const char*, QWidget*> rows[] = {
        {"Time", m_time},           {"Data Network", m_dataNetwork},   {"Wi-Fi Mode", m_wifiMode},
        {"Wi-Fi Bars", m_wifiBars}, {"Cellular Mode", m_cellularMode}, {"Cellular Bars", m_cellularBars},
        {"Operator", m_operator},   {"Battery State", m_batteryState}, {"Battery Level", m_batteryLevel},
    };
    int row = 0;
    for (const auto& [label, control] : rows) {
        grid->addWidget(PanelPieces::text(QString::fromLatin1(label), Theme::font(TextStyle::body),
                                          palette().color(QPalette::WindowText), false, this,
                                          PanelPieces::OneLine::natural),
                        row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        control->setMinimumWidth(140);
        ++row;
    }
    column->addLayout(grid);

    m_errorLabel =
        PanelPieces::text(QString(), Theme::font(TextStyle::caption), Theme::color(NamedColor::orange, palette()), true,
                          this, PanelPieces::OneLine::natural);
    m_errorLabel->setObjectName(QStringLiteral("error"));
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = ControlsPieces::button(
        QStringLiteral("Cancel"), [this] { reject(); }, this);
    buttons->addWidget(m_cancel);
    m_apply = new QuorvelActionButton(
        QStringLiteral("Apply"), std::nullopt, QuorvelActionRole::primary, [this] { apply(); }, this);
    m_apply->setAutoDefault(false);
    // Return in a field applies, as the sheet's default.
    m_apply->setDefault(true);
    buttons->addWidget(m_apply);
    column->addLayout(buttons);

    // Every edit goes to the model at once.
    connect(m_time, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setDraftTime(text); });
    connect(m_operator, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setDraftOperatorName(text); });
    connect(m_batteryLevel, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setDraftBatteryLevelText(text); });
    connect(m_dataNetwork, &QComboBox::activated, this,
            [this](int index) { m_model.setDraftDataNetwork(pickerValue(allStatusBarDataNetworks, index)); });
    connect(m_wifiMode, &QComboBox::activated, this,
            [this](int index) { m_model.setDraftWifiMode(pickerValue(allStatusBarWifiModes, index)); });
    connect(m_cellularMode, &QComboBox::activated, this,
            [this](int index) { m_model.setDraftCellularMode(pickerValue(allStatusBarCellularModes, index)); });
    connect(m_batteryState, &QComboBox::activated, this,
            [this](int index) { m_model.setDraftBatteryState(pickerValue(allStatusBarBatteryStates, index)); });
    connect(m_wifiBars, &QSpinBox::valueChanged, this, [this](int value) { m_model.setDraftWifiBars(value); });
    connect(m_cellularBars, &QSpinBox::valueChanged, this, [this](int value) { m_model.setDraftCellularBars(value); });

    for (auto signal :
         {&SimulatorControlsViewModel::draftTimeChanged, &SimulatorControlsViewModel::draftDataNetworkChanged,
          &SimulatorControlsViewModel::draftWifiModeChanged, &SimulatorControlsViewModel::draftWifiBarsChanged,
          &SimulatorControlsViewModel::draftCellularModeChanged, &SimulatorControlsViewModel::draftCellularBarsChanged,
          &SimulatorControlsViewModel::draftOperatorNameChanged, &SimulatorControlsViewModel::draftBatteryStateChanged,
          &SimulatorControlsViewModel::draftBatteryLevelTextChanged})
        connect(&m_model, signal, this, &StatusBarEditorView::render);
    render();
}

void StatusBarEditorView::render()
{
    setText(m_time, m_model.draftTime());
    setIndex(m_dataNetwork, pickerIndex(allStatusBarDataNetworks, m_model.draftDataNetwork()));
    setIndex(m_wifiMode, pickerIndex(allStatusBarWifiModes, m_model.draftWifiMode()));
    setStepperValue(m_wifiBars, m_model.draftWifiBars());
    // The bars are sent only with a mode, so they cannot be set without one.
    m_wifiBars->setEnabled(m_model.draftWifiMode().has_value());
    setIndex(m_cellularMode, pickerIndex(allStatusBarCellularModes, m_model.draftCellularMode()));
    setStepperValue(m_cellularBars, m_model.draftCellularBars());
    m_cellularBars->setEnabled(m_model.draftCellularMode().has_value());
    setText(m_operator, m_model.draftOperatorName());
    setIndex(m_batteryState, pickerIndex(allStatusBarBatteryStates, m_model.draftBatteryState()));
    setText(m_batteryLevel, m_model.draftBatteryLevelText());
}

void StatusBarEditorView::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

void StatusBarEditorView::apply()
{
    // Only proves the draft valid; the model converts it again when it applies it.
    if (const auto override = m_model.makeDraftOverride(); !override) {
        setError(override.error().message());
        return;
    }
    setError(std::nullopt);
    const QPointer<SimulatorControlsViewModel> model(&m_model);
    accept();
    // Its progress and outcome show in the Controls view, never here.
    if (model)
        model->applyDraftOverride();
}

} // namespace quorvel
