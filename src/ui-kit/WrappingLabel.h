#pragma once

#include <QLabel>
#include <QStringList>

namespace quorvel {

// A plain-text label that wraps onto as many lines as it needs, like a word-wrapped QLabel, and
// also breaks a word too wide for a line (a key, a path, a bundle identifier), which a QLabel would
// cut at its edge. Nor does such a word make it ask for more width. text() keeps the whole text;
// the text can be selected wherever every word fits its line.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The lines as drawn at a width of the text area.
    QStringList linesAt(int width) const;
    // Whether a word is wider than a line at the label's width now, so that it is broken.
    bool breaksWords() const;

    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool breaksWordsAt(int width) const;
    int textWidth(int width) const;
};

} // namespace quorvel
