#pragma once

#include <QString>
#include <QWidget>

namespace quorvel {

// Plain text on at most `maximumLines` lines, wrapped at word boundaries where it can be; what
// does not fit ends in "…". Never asks for more width than a few characters.
class ClampedTextLabel : public QWidget {
    Q_OBJECT
public:
    ClampedTextLabel(const QString& text, int maximumLines, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    void setTextColor(const QColor& color);
    // The lines as drawn at a width.
    QStringList shownLines(int width) const;
    // The lines `text` takes at a width in a font, at most `maximumLines` of them.
    static QStringList lines(const QString& text, const QFont& font, int maximumLines, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    int m_maximumLines;
};

} // namespace quorvel
