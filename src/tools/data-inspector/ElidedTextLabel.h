#pragma once

#include <QLabel>
#include <QString>

namespace quorvel {

// A label limited to one line: what does not fit ends in "…", and it asks for no more than a
// few characters of width, so a long value never widens its row.
class ElidedTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedTextLabel(const QString& text, QWidget* parent = nullptr);

    // The whole text; text() is what is drawn.
    const QString& fullText() const { return m_fullText; }
    void setFullText(const QString& text);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace quorvel
