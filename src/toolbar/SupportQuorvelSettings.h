#pragma once

#include <QPushButton>
#include <QWidget>

namespace quorvel {

class ToolbarEnvironment;

// The last pane of the Settings tool: a note that Quorvel can be supported by a voluntary
// donation, and a button that opens the support page in the default browser.
class SupportQuorvelSettings : public QWidget {
    Q_OBJECT
public:
    explicit SupportQuorvelSettings(ToolbarEnvironment& environment, QWidget* parent = nullptr);

    QPushButton* supportButton() const { return m_button; }

private:
    QPushButton* m_button = nullptr;
};

} // namespace quorvel
