#pragma once

#include <QObject>

namespace quorvel {

// Whether a drag is over one of our windows, from the moment it enters one until it leaves or is
// dropped. The window server lets go of the pointer button before the drop reaches us; until then
// the drag still counts as the button held. Watches every window of the application.
class ExternalDragWatch : public QObject {
    Q_OBJECT
public:
    explicit ExternalDragWatch(QObject* parent = nullptr);
    ~ExternalDragWatch() override;

    bool isDragOver() const { return m_isDragOver; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_isDragOver = false;
};

} // namespace quorvel
