#pragma once

#include <QFontMetrics>
#include <QLabel>

namespace quorvel {

// A label that wraps its text at word boundaries, where a word too wide for a whole line (a long
// folder path, an identifier) is shortened in the middle with "…", so that its start and its end
// stay readable. fullText() keeps the whole text, and so do the accessible name and, while a word
// is shortened, the tool tip. (A word-wrapped QLabel cuts such a word at its edge.)
class WordWrapLabel : public QLabel {
    Q_OBJECT
public:
    explicit WordWrapLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& fullText() const { return m_text; }

    // `text` with every word wider than `width` shortened in the middle to fit it.
    static QString shortenedToWidth(const QString& text, const QFontMetrics& metrics, int width);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit();

    QString m_text;
    bool m_ownsToolTip = false;
};

} // namespace quorvel
