#pragma once

#include <QByteArrayView>
#include <QString>

#include <expected>

namespace quorvel {

// What an XML document from outside may hold before Qt's stream reader sees it. The reader checks
// the attributes of a start tag against each other and looks each prefixed name up among the
// namespace declarations in scope, so one element with many attributes, or many declarations
// around prefixed names, costs it time that grows with their square: 200,000 attributes on one
// element take minutes.
struct XMLTextBounds {
    qsizetype elements = 2'000'000;
    // Counted with the namespace declarations of the enclosing elements, which stay in scope, and
    // the default attributes that a document type declares.
    qsizetype attributesPerElement = 64;
};

enum class XMLTextRefusal {
    undecodable, // an encoding Qt does not know, or bytes that are not text in it
    tooManyElements,
    tooManyAttributes,
};

// The document's text, decoded as the XML reader would (a byte order mark, the shape of the first
// character, else the declared encoding, else UTF-8), once it is known to keep within the bounds.
// Give the reader this text rather than the bytes, so that it reads exactly what was measured.
// Markup the measure cannot follow is left to the reader, which stops at the same place.
std::expected<QString, XMLTextRefusal> boundedXMLText(QByteArrayView data, const XMLTextBounds& bounds = {});

} // namespace quorvel
