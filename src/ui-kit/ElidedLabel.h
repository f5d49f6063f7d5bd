#pragma once

#include <QLabel>

namespace quorvel {

// A one-line label that never widens its row: text too long for its width is shortened with an
// ellipsis where `mode` says; text() keeps the whole text.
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
