#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace quorvel {

class LocationRoutesViewModel;
class SymbolTextLine;

// The state of the last route, stop or scenario command, and the routes model's side error with
// Dismiss. Takes no space when there is neither.
class LocationOperationStatusView : public QWidget {
    Q_OBJECT
public:
    explicit LocationOperationStatusView(LocationRoutesViewModel& model, QWidget* parent = nullptr);

    // The state line; null while idle.
    QWidget* stateLine() const { return m_stateLine; }
    // The side-error row; null without an error.
    QWidget* errorRow() const { return m_errorRow; }
    QPushButton* dismissButton() const { return m_dismiss; }

private:
    void renderState();
    void renderError();

    LocationRoutesViewModel& m_model;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_stateLine;
    QPointer<QWidget> m_errorRow;
    QPointer<QPushButton> m_dismiss;
};

} // namespace quorvel
