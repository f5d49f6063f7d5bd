#pragma once

#include "simulator/SimulatorPrivacyAction.h"
#include "simulator/SimulatorPrivacyServiceType.h"

#include "selection/TargetContext.h"
#include "simulator/SimulatorDevice.h"
#include "ui-kit/EmptyStateView.h"
#include "ui-kit/StatusBanner.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class PrivacyPermissionsViewModel;
class QuorvelActionButton;
class SectionHeader;
struct PrivacyTarget;

// One privacy service: its title with Grant, Revoke and Reset, its explanation and, for a few
// services, a note on what could not be verified.
class PrivacyServiceRow : public QWidget {
    Q_OBJECT
public:
    PrivacyServiceRow(SimulatorPrivacyServiceType service, std::function<void(SimulatorPrivacyAction)> perform,
                      QWidget* parent = nullptr);

    SimulatorPrivacyServiceType service() const { return m_service; }
    QPushButton* button(SimulatorPrivacyAction action) const;
    QLabel* explanationLabel() const { return m_explanation; }
    // The third line; absent for most services.
    QLabel* noteLabel() const { return m_note; }
    void setRowEnabled(bool enabled);
    // The third line's text for a service, when it has one.
    static std::optional<QString> note(SimulatorPrivacyServiceType service);

private:
    SimulatorPrivacyServiceType m_service;
    std::map<SimulatorPrivacyAction, QPushButton*> m_buttons;
    QLabel* m_explanation = nullptr;
    QLabel* m_note = nullptr;
};

// The Privacy & Permissions panel: the target, one row per individual service, Reset All with its
// confirmation, the status line with Cancel while a change runs, and a folded note.
class PrivacyPermissionsView : public QScrollArea {
    Q_OBJECT
public:
    struct Options {
        // The Apps tool's picker for the target's app row.
        AppPickerFactory makeAppPicker{};
    };

    PrivacyPermissionsView(PrivacyPermissionsViewModel& model, Options options, QWidget* parent = nullptr);

    PrivacyPermissionsViewModel& model() const { return m_model; }
    TargetContext* targetContext() const { return m_targetContext; }
    // Shown instead of the rows while the target has an issue.
    EmptyStateView* unavailableState() const { return m_unavailable; }
    QWidget* permissionsSection() const { return m_permissions; }
    SectionHeader* permissionsHeader() const { return m_permissionsHeader; }
    const QList<PrivacyServiceRow*>& rows() const { return m_rows; }
    // The dividers between rows.
    const QList<QWidget*>& rowDividers() const { return m_rowDividers; }
    QWidget* resetAllSection() const { return m_resetAll; }
    SectionHeader* resetAllHeader() const { return m_resetAllHeader; }
    QuorvelActionButton* resetAllButton() const { return m_resetAllButton; }
    // The status line while one is shown.
    StatusBanner* statusBanner() const { return m_status; }
    QPushButton* cancelButton() const { return m_cancel; }
    QToolButton* aboutDisclosure() const { return m_aboutDisclosure; }
    QWidget* aboutContent() const { return m_aboutContent; }
    // The Reset All confirmation while it is shown.
    QMessageBox* resetConfirmation() const { return m_confirmation; }

    // A row's action: starts the change as a task the model holds, unless one runs.
    void perform(SimulatorPrivacyAction action, SimulatorPrivacyServiceType service);
    void requestResetAll();
    void confirmResetAll();

    static QString resetAllHelpText(const std::optional<PrivacyTarget>& target);
    static QString confirmationTitle(const std::optional<PrivacyTarget>& target);
    static QString confirmationMessage(const std::optional<PrivacyTarget>& target);

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The control of this view that has the keyboard, if any.
    QWidget* keyboardControl() const;
    void placeStatus();
    void render();
    void renderStatus();
    void syncConfirmation();
    void bootedDevicesChanged();

    PrivacyPermissionsViewModel& m_model;
    Options m_options;
    QVBoxLayout* m_column = nullptr;
    TargetContext* m_targetContext = nullptr;
    QPointer<EmptyStateView> m_unavailable;
    QString m_shownIssue;
    QWidget* m_permissions = nullptr;
    SectionHeader* m_permissionsHeader = nullptr;
    QList<PrivacyServiceRow*> m_rows;
    QList<QWidget*> m_rowDividers;
    QWidget* m_resetAll = nullptr;
    SectionHeader* m_resetAllHeader = nullptr;
    QuorvelActionButton* m_resetAllButton = nullptr;
    QPointer<StatusBanner> m_status;
    QPointer<QPushButton> m_cancel;
    // The control that started the change under way: the keyboard comes back to it from Cancel.
    QPointer<QWidget> m_startedBy;
    QToolButton* m_aboutDisclosure = nullptr;
    QWidget* m_aboutContent = nullptr;
    QPointer<QMessageBox> m_confirmation;
    std::optional<QList<SimulatorDevice>> m_lastBooted;
};

} // namespace quorvel
