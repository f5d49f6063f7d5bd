#include "tools/controls/StatusBarEditorView.h"

#include "ui-kit/PanelPieces.h"

#include "tools/controls/ControlsPieces.h"
#include "tools/controls/SimulatorControlsViewModel.h"

#include "ui-kit/QuorvelActionButton.h"
#include "ui-kit/FittingScrollArea.h"
#include "ui-kit/PanelScrolling.h"
#include "ui-kit/WindowPlacement.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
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

// The sheet's column, as wide as it is told (or as its content needs) and as high as its content
// is at that width, up to the height it is given; its fields scroll in what is left.
class SheetColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;

    void setRoom(int width, int height)
    {
        m_width = width;
        m_height = height;
        invalidate();
    }

    QSize sizeHint() const override
    {
        const int width = std::max(m_width, minimumSize().width());
        return {width, hasHeightForWidth() ? heightForWidth(width) : QVBoxLayout::sizeHint().height()};
    }

    int heightForWidth(int width) const override
    {
        const int height = QVBoxLayout::heightForWidth(width);
        return m_height > 0 ? std::max(std::min(height, m_height), minimumSize().height()) : height;
    }

private:
    int m_width = 0;
    int m_height = 0;
};

StatusBarEditorView::StatusBarEditorView(SimulatorControlsViewModel& model, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    setWindowTitle(QStringLiteral("Custom Status Bar Override"));
    setWindowModality(Qt::WindowModal);
    auto* column = new SheetColumn(this);
    column->setRoom(preferredWidth, 0);
    m_column = column;
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    // 340 wide where the screen has the room; the height follows the content, the error line
    // included.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // Wraps where a large font makes it wider than a small screen's room.
    auto* heading =
        PanelPieces::text(QStringLiteral("Custom Status Bar Override"), Theme::font(TextStyle::headline),
                          palette().color(QPalette::WindowText), true, this, PanelPieces::OneLine::natural);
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

    // A row too wide for a narrow sheet (a small screen, a large font) takes its control below its
    // label; the fields scroll in a sheet lower than they are.
    auto* fields = new QWidget(this);
    fields->setAutoFillBackground(false);
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    const std::pair<const char*, QWidget*> rows[] = {
        {"Time", m_time},           {"Data Network", m_dataNetwork},   {"Wi-Fi Mode", m_wifiMode},
        {"Wi-Fi Bars", m_wifiBars}, {"Cellular Mode", m_cellularMode}, {"Cellular Bars", m_cellularBars},
        {"Operator", m_operator},   {"Battery State", m_batteryState}, {"Battery Level", m_batteryLevel},
    };
    // The form decides whether a row fits side by side without the gap between label and field,
    // then takes the gap from the field, which its least width pushes past the edge. The gap is the
    // label's own margin instead, so that the decision counts it.
    const int gap = form->horizontalSpacing() >= 0
        ? form->horizontalSpacing()
        : fields->style()->layoutSpacing(QSizePolicy::Label, QSizePolicy::LineEdit, Qt::Horizontal);
    form->setHorizontalSpacing(0);
    for (const auto& [label, control] : rows) {
        control->setMinimumWidth(140);
        QLabel* title = PanelPieces::text(QString::fromLatin1(label), Theme::font(TextStyle::body),
                                          palette().color(QPalette::WindowText), false, this,
                                          PanelPieces::OneLine::natural);
        title->setContentsMargins(0, 0, std::max(gap, 0), 0);
        form->addRow(title, control);
    }
    auto* scroll = new FittingScrollArea(this);
    scroll->setWidget(fields);
    column->addWidget(scroll);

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

void StatusBarEditorView::setVisible(bool visible)
{
    if (visible) {
        // No wider than the room beside the toolbar, which stays above every window.
        QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
        int width = preferredWidth;
        int height = 0;
        if (screen) {
            // As high as the screen at the most: its room beside the toolbar is.
            const QMargins frame = WindowPlacement::decorations(this);
            const QRect room = WindowPlacement::clearOfToolbar(
                QRect(QPoint(), QSize(preferredWidth + frame.left() + frame.right(), screen->availableGeometry().height())),
                screen->availableGeometry());
            width = std::min(width, room.width() - frame.left() - frame.right());
            height = room.height() - frame.top() - frame.bottom();
        }
        m_column->setRoom(width, height);
    }
    QDialog::setVisible(visible);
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

#include "moc_StatusBarEditorView.cpp"
