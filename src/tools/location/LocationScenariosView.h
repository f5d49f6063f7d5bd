#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>

class QPushButton;
class QVBoxLayout;

namespace quorvel {

class LocationRoutesViewModel;

// The scenarios mode of the Location tool: the simulator's built-in location scenarios with Run,
// and the command status.
// It lists them whenever it is shown and whenever the target simulator changes, and on Refresh.
class LocationScenariosView : public QWidget {
    Q_OBJECT
public:
    explicit LocationScenariosView(LocationRoutesViewModel& model, QWidget* parent = nullptr);
    ~LocationScenariosView() override;

    QPushButton* refreshButton() const { return m_refresh; }
    // What stands in the list area now.
    QWidget* listArea() const { return m_listArea; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void targetMayHaveChanged();
    void startLoading();
    void cancelLoading();
    void render();
    void renderRunButtons();

    LocationRoutesViewModel& m_model;
    QPushButton* m_refresh = nullptr;
    QVBoxLayout* m_listSlot = nullptr;
    QPointer<QWidget> m_listArea;
    QList<QPushButton*> m_runButtons;
    // The loading task, keyed by the target's UDID.
    std::optional<std::optional<QString>> m_loadingKey;
    std::unique_ptr<std::stop_source> m_loading;
};

} // namespace quorvel
