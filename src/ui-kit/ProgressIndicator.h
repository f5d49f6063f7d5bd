#pragma once

#include <QProgressBar>

class QTimer;

namespace quorvel {

// The panels' small indeterminate progress indicator: an arc turning in a faint ring, 16 points
// square, in the palette's secondary text colour; it turns only while shown. To assistive
// technologies it is a busy progress bar named "In progress".
class ProgressIndicator : public QProgressBar {
    Q_OBJECT
public:
    explicit ProgressIndicator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer = nullptr;
    int m_angle = 0;
};

} // namespace quorvel
