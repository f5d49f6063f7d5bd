#pragma once

#include "tools/location/LocationActiveOperation.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace quorvel {

class LocationRoutesViewModel;

// The routes and scenarios the program started and regards as running, one row per simulator with
// Stop, under "STARTED BY QUORVEL". Nothing at all while there are none.
class LocationActiveOperationsView : public QWidget {
    Q_OBJECT
public:
    explicit LocationActiveOperationsView(LocationRoutesViewModel& model, QWidget* parent = nullptr);

    QList<QPushButton*> stopButtons() const { return m_stopButtons; }

signals:
    // The Stop that had the keyboard went with the operation it stopped: the view around says
    // where the keyboard goes, to what starts one again.
    void stopLeftKeyboard();

private:
    void render();
    void renderEnabled();

    LocationRoutesViewModel& m_model;
    QVBoxLayout* m_column = nullptr;
    QPointer<QWidget> m_content;
    QList<QPushButton*> m_stopButtons;
    QList<LocationActiveOperation> m_shown;
};

} // namespace quorvel
