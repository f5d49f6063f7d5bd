#pragma once

#include <QLabel>

namespace quorvel {

// One line of text that fits any width: what does not fit is elided where the mode says, and the
// whole text stays the label's text, its tooltip and its accessible name.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);

    // The text as drawn at the label's width now.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_mode;
};

} // namespace quorvel
