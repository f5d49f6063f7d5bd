#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::GraphemeText {

// Texts measured in user-perceived characters (extended grapheme clusters), not in UTF-16 units.
qsizetype count(const QString& text);
// The first `n` user-perceived characters.
QString left(const QString& text, qsizetype n);
// Each user-perceived character as a text of its own.
QStringList split(const QString& text);

} // namespace quorvel::GraphemeText
