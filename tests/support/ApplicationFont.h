#pragma once

#include <QApplication>
#include <QFont>

namespace quorvel::test {

// The application's font at a point size for the life of the object, as a desktop's text size
// setting gives it; then the font there was before.
class ScopedApplicationFont {
public:
    explicit ScopedApplicationFont(qreal pointSize) : m_old(QApplication::font())
    {
        QFont font = m_old;
        font.setPointSizeF(pointSize);
        QApplication::setFont(font);
    }
    ~ScopedApplicationFont() { QApplication::setFont(m_old); }
    ScopedApplicationFont(const ScopedApplicationFont&) = delete;
    ScopedApplicationFont& operator=(const ScopedApplicationFont&) = delete;

private:
    QFont m_old;
};

} // namespace quorvel::test
