#include "platform/XMLTextBounds.h"

#include <QStringDecoder>

#include <optional>
#include <vector>

namespace quorvel {

namespace {

bool isXMLSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The encoding an XML declaration in ASCII at the very start names, if any.
std::optional<QByteArray> declaredXMLEncoding(QByteArrayView data)
{
    if (!data.startsWith("<?xml"))
        return std::nullopt;
    const qsizetype end = data.indexOf("?>");
    if (end < 0)
        return std::nullopt;
    const QByteArrayView declaration = data.first(end);
    qsizetype i = declaration.indexOf("encoding");
    if (i < 0)
        return std::nullopt;
    i += 8;
    const auto skipSpace = [&] {
        while (i < declaration.size() && isXMLSpace(QLatin1Char(declaration[i])))
            ++i;
    };
    skipSpace();
    if (i >= declaration.size() || declaration[i] != '=')
        return std::nullopt;
    ++i;
    skipSpace();
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return std::nullopt;
    const qsizetype close = declaration.indexOf(declaration[i], i + 1);
    if (close < 0)
        return std::nullopt;
    return declaration.sliced(i + 1, close - i - 1).toByteArray();
}

std::optional<QString> decodedXMLText(QByteArrayView data)
{
    QStringDecoder decoder;
    const std::optional<QStringConverter::Encoding> detected = QStringConverter::encodingForData(data, u'<');
    // UTF-8 without a byte order mark is only the default: a declaration may name another encoding.
    if (detected && (*detected != QStringConverter::Utf8 || data.startsWith("\xEF\xBB\xBF")))
        decoder = QStringDecoder(*detected);
    else if (const std::optional<QByteArray> name = declaredXMLEncoding(data))
        decoder = QStringDecoder(name->constData());
    else
        decoder = QStringDecoder(QStringConverter::Utf8);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// One pass over the markup: comments, CDATA sections, processing instructions and the document
// type are stepped over whole; start tags are counted with their attributes. Where the markup is
// broken the pass ends, as the reader's parse will at the same place.
class XMLBoundsMeasure {
public:
    XMLBoundsMeasure(QStringView text, const XMLTextBounds& bounds) : m_text(text), m_bounds(bounds) { }

    std::optional<XMLTextRefusal> run()
    {
        qsizetype i = 0;
        while ((i = m_text.indexOf(u'<', i)) >= 0) {
            const QStringView rest = m_text.sliced(i);
            if (rest.startsWith(u"<!--"))
                i = after(u"-->", i + 4);
            else if (rest.startsWith(u"<![CDATA["))
                i = after(u"]]>", i + 9);
            else if (rest.startsWith(u"<?"))
                i = after(u"?>", i + 2);
            else if (rest.startsWith(u"<!"))
                i = afterDeclaration(i + 2);
            else if (rest.startsWith(u"</"))
                i = afterEndTag(i + 2);
            else if (const auto refusal = startTag(i + 1, i))
                return refusal;
            if (i < 0)
                return std::nullopt;
        }
        return std::nullopt;
    }

private:
    qsizetype after(QStringView terminator, qsizetype from) const
    {
        const qsizetype at = m_text.indexOf(terminator, from);
        return at < 0 ? -1 : at + terminator.size();
    }

    // A document type declaration with its internal subset, whose literals, comments and
    // processing instructions may hold any of "[]<>". The reader gives every element the default
    // attributes declared there, so each attribute declaration counts for every element: its
    // default is a literal, #REQUIRED or #IMPLIED.
    qsizetype afterDeclaration(qsizetype i)
    {
        int depth = 0;
        bool inAttributeList = false;
        for (; i >= 0 && i < m_text.size(); ++i) {
            const QChar c = m_text[i];
            const QStringView rest = m_text.sliced(i);
            if (c == u'"' || c == u'\'') {
                m_declaredAttributes += inAttributeList ? 1 : 0;
                if ((i = m_text.indexOf(c, i + 1)) < 0)
                    return -1;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']') {
                --depth;
            } else if (c == u'>' && inAttributeList) {
                inAttributeList = false;
            } else if (c == u'>' && depth <= 0) {
                return i + 1;
            } else if (rest.startsWith(u"<!--") || rest.startsWith(u"<?")) {
                const qsizetype end = rest.startsWith(u"<!--") ? after(u"-->", i + 4) : after(u"?>", i + 2);
                if (end < 0)
                    return -1;
                i = end - 1; // the loop steps past it
            } else if (rest.startsWith(u"<!ATTLIST")) {
                inAttributeList = true;
            } else if (inAttributeList && (rest.startsWith(u"#REQUIRED") || rest.startsWith(u"#IMPLIED"))) {
                ++m_declaredAttributes;
            }
        }
        return -1;
    }

    qsizetype afterEndTag(qsizetype i)
    {
        const qsizetype close = m_text.indexOf(u'>', i);
        if (!m_openDeclarations.empty()) {
            m_inheritedDeclarations -= m_openDeclarations.back();
            m_openDeclarations.pop_back();
        }
        return close < 0 ? -1 : close + 1;
    }

    // Counts the start tag whose name begins at `i`; `next` becomes where the pass goes on.
    std::optional<XMLTextRefusal> startTag(qsizetype i, qsizetype& next)
    {
        next = -1;
        if (++m_elements > m_bounds.elements)
            return XMLTextRefusal::tooManyElements;
        const qsizetype inherited = m_inheritedDeclarations + m_declaredAttributes;
        if (inherited > m_bounds.attributesPerElement)
            return XMLTextRefusal::tooManyAttributes;
        const qsizetype size = m_text.size();
        const auto endsName = [this](qsizetype at) {
            const QChar c = m_text[at];
            return isXMLSpace(c) || c == u'>' || c == u'/' || c == u'=';
        };
        while (i < size && !endsName(i))
            ++i;
        qsizetype attributes = 0;
        qsizetype declarations = 0;
        for (;;) {
            while (i < size && isXMLSpace(m_text[i]))
                ++i;
            if (i >= size)
                return std::nullopt;
            if (m_text[i] == u'>') {
                m_openDeclarations.push_back(declarations);
                m_inheritedDeclarations += declarations;
                next = i + 1;
                return std::nullopt;
            }
            if (m_text[i] == u'/') {
                next = i + 1;
                return std::nullopt;
            }
            const qsizetype nameStart = i;
            while (i < size && !endsName(i))
                ++i;
            const QStringView name = m_text.sliced(nameStart, i - nameStart);
            if (name == u"xmlns" || name.startsWith(u"xmlns:"))
                ++declarations;
            if (++attributes + inherited > m_bounds.attributesPerElement)
                return XMLTextRefusal::tooManyAttributes;
            while (i < size && isXMLSpace(m_text[i]))
                ++i;
            if (i >= size || m_text[i] != u'=')
                return std::nullopt;
            ++i;
            while (i < size && isXMLSpace(m_text[i]))
                ++i;
            if (i >= size || (m_text[i] != u'"' && m_text[i] != u'\''))
                return std::nullopt;
            i = m_text.indexOf(m_text[i], i + 1);
            if (i < 0)
                return std::nullopt;
            ++i;
        }
    }

    QStringView m_text;
    const XMLTextBounds& m_bounds;
    qsizetype m_elements = 0;
    std::vector<qsizetype> m_openDeclarations; // per open element
    qsizetype m_inheritedDeclarations = 0;
    qsizetype m_declaredAttributes = 0; // by the document type, for every element
};

} // namespace

std::expected<QString, XMLTextRefusal> boundedXMLText(QByteArrayView data, const XMLTextBounds& bounds)
{
    std::optional<QString> text = decodedXMLText(data);
    if (!text)
        return std::unexpected(XMLTextRefusal::undecodable);
    if (const auto refusal = XMLBoundsMeasure(*text, bounds).run())
        return std::unexpected(*refusal);
    return std::move(*text);
}

} // namespace quorvel
