#pragma once

#include "tools/scenarios/ScenarioResult.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QLabel;

namespace quorvel {

// How a step's outcome is drawn: its symbol, the colour's name and the line under the title.
struct ScenarioOutcomeLook {
    enum class Tint { green, yellow, red, secondary, accent };
    QString symbol;
    Tint tint = Tint::secondary;
    std::optional<QString> detail;
    bool operator==(const ScenarioOutcomeLook&) const = default;

    QColor color(const QWidget* widget) const;
};

// One step of a run or of its result: the outcome's symbol, the title on one line and the
// summary or error below it, uncut.
class ScenarioStepRowView : public QWidget {
    Q_OBJECT
public:
    explicit ScenarioStepRowView(const ScenarioStepResult& step, QWidget* parent = nullptr);

    static ScenarioOutcomeLook look(const ScenarioStepOutcome& outcome);

    const ScenarioStepResult& step() const { return m_step; }
    QString symbolName() const { return m_look.symbol; }
    QLabel* titleLabel() const { return m_title; }
    // Absent when the outcome has no detail line.
    QLabel* detailLabel() const { return m_detail; }

private:
    ScenarioStepResult m_step;
    ScenarioOutcomeLook m_look;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
};

} // namespace quorvel
