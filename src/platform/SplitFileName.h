#pragma once

#include <QString>

#include <utility>

namespace quorvel {

// A file name's path extension: the text after its last dot, empty when there is none, when the
// dot starts the name (".profile") or ends it ("draft."). The one rule for dropped files, free
// names and the media check.
QString pathExtension(const QString& fileName);

// Stem and extension: "report.final.pdf" gives "report.final" and "pdf", "README" gives "README"
// and "". The extension keeps its letter case.
std::pair<QString, QString> splitFileName(const QString& fileName);

} // namespace quorvel
