#pragma once

#include <QLabel>

namespace quorvel {

// A one-line label that never widens its row: text too long for its width is shortened with an
// ellipsis where `mode` says; text() keeps the whole text, and so do the tool tip while the text
// is shortened and the accessible name.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent = nullptr);
    // One in a font and a colour, as the panels' plain labels are.
    ElidedLabel(const QString& text, Qt::TextElideMode mode, const QFont& font, const QColor& color, QWidget* parent);

    void setText(const QString& text);

    // The text as drawn at the label's width now.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Puts the whole text in the tool tip while it is shortened, unless the tool tip is the owner's.
    void updateToolTip();

    Qt::TextElideMode m_mode;
    bool m_ownsToolTip = false;
};

} // namespace quorvel
