#pragma once

#include "tools/location/LocationRouteLibrary.h"
#include "tools/scenarios/ScenarioComposerFields.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class SectionHeader;

// Below the editor's steps: the kind menu, that kind's inputs and the add control, which hands the
// step kind the inputs make to the host. Keeps the inputs of every kind while it lives, and keeps
// them after an add.
class ScenarioStepComposerView : public QWidget {
    Q_OBJECT
public:
    ScenarioStepComposerView(LocationRouteLibrary routeLibrary, qsizetype nextStepNumber,
                             std::function<void(ScenarioStepKind)> onAdd, QWidget* parent = nullptr);

    ComposerKind kind() const { return m_kind; }
    void setKind(ComposerKind kind);
    void setNextStepNumber(qsizetype number);
    const ScenarioComposerFields& fields() const { return m_fields; }

    // "Add “<title>”": the title of the step the inputs make, or the kind's menu title.
    static QString addTitle(const ScenarioComposerFields& fields, ComposerKind kind);
    // "Builds step N. Existing steps don't change."
    static QString detailText(qsizetype nextStepNumber);

    SectionHeader* header() const { return m_header; }
    QComboBox* kindPicker() const { return m_kindPicker; }
    QPushButton* addButton() const { return m_add; }
    // The inputs of the kind shown now.
    QWidget* inputs() const { return m_inputs; }
    // Under the coordinates, while they are numbers that make no location.
    QLabel* locationMessageLabel() const { return m_locationMessage; }

private:
    void buildInputs();
    void refresh();
    void add();
    void change(const std::function<void(ScenarioComposerFields&)>& edit);

    LocationRouteLibrary m_routeLibrary;
    qsizetype m_nextStepNumber;
    std::function<void(ScenarioStepKind)> m_onAdd;
    ScenarioComposerFields m_fields;
    ComposerKind m_kind = ComposerKind::setAppearance;
    QVBoxLayout* m_column = nullptr;
    SectionHeader* m_header = nullptr;
    QComboBox* m_kindPicker = nullptr;
    QWidget* m_inputs = nullptr;
    QLabel* m_locationMessage = nullptr;
    QPushButton* m_add = nullptr;
};

} // namespace quorvel
