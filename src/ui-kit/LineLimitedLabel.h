#pragma once

#include <QLabel>
#include <QStringList>

namespace quorvel {

// A label that wraps its text onto at most `maxLines` lines and ends the last with an ellipsis
// when more would be needed. text() keeps the whole text, and so do the accessible name and, while
// the text is shortened, the tool tip. (A word-wrapped QLabel given a fixed height instead draws
// the lines past it over its neighbours.)
class LineLimitedLabel : public QLabel {
    Q_OBJECT
public:
    LineLimitedLabel(int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);

    // The lines as drawn at the label's width now.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStringList linesAt(int width, bool* shortened = nullptr) const;
    void updateToolTip();

    int m_maxLines;
    bool m_ownsToolTip = false;
};

} // namespace quorvel
