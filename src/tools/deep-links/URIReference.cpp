/*
 * Splits a text into the parts of a URI reference, or refuses the whole text when a part breaks
 * the grammar. parse() cuts pieces off a shrinking view in a fixed order, and what is left at the
 * end is the path. The helpers above it each judge one piece by ASCII rules and change nothing.
 * Parts are returned as they were written: percent escapes are checked but not decoded, and letter
 * case is kept.
 */
#include "tools/deep-links/URIReference.h"

#include <QList>
#include <QStringView>

namespace quorvel {
namespace {

bool isAlpha(QChar c)
{
    // Plain ASCII ranges instead of QChar::isLetter(), which would also admit letters such as "é".
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool isUnreserved(QChar c)
{
    return isAlpha(c) || isDigit(c) || c == u'-' || c == u'.' || c == u'_' || c == u'~';
}

bool isSubDelimiter(QChar c)
{
    switch (c.unicode()) {
    case u'!':
    case u'$':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'+':
    case u',':
    case u';':
    case u'=':
        return true;
    default:
        return false;
    }
}

// Every character is one `allowed` admits or part of a "%" with two hex digits.
template <typename Allowed>
bool consistsOf(QStringView text, Allowed allowed)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%') {
            // Both digits must lie inside the text. In "a%4" the "%" is at 1 and 1 + 2 reaches the
            // size 3, so the text is refused.
            if (i + 2 >= text.size())
                return false;
            if (!isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            // Passes over the two digits; the loop's own step passes over the third character.
            i += 2;
            continue;
        }
        if (!allowed(c))
            return false;
    }
    return true;
}

// The characters allowed within one path segment; "/" is left out, and callers that accept it add
// it themselves.
bool isPathCharacter(QChar c)
{
    return isUnreserved(c) || isSubDelimiter(c) || c == u':' || c == u'@';
}

// dec-octet: 0-255 without leading zeros.
bool isDecimalOctet(QStringView text)
{
    if (text.isEmpty() || text.size() > 3)
        return false;
    for (const QChar c : text)
        if (!isDigit(c))
            return false;
    // A lone "0" is fine, but "01" is not.
    if (text.size() > 1 && text[0] == u'0')
        return false;
    // The checks above leave one to three digits, so toInt() cannot fail and only 256 to 999 are
    // refused here.
    return text.toInt() <= 255;
}

bool isIPv4Address(QStringView text)
{
    const auto parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QStringView part : parts)
        if (!isDecimalOctet(part))
            return false;
    return true;
}

bool isH16(QStringView text)
{
    if (text.isEmpty() || text.size() > 4)
        return false;
    for (const QChar c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

// The 16-bit groups of one side of "::"; an IPv4 address may end the address and counts twice.
// Nothing when a piece is neither.
std::optional<int> groupCount(QStringView side, bool mayEndInIPv4)
{
    // An empty side is what "::" leaves at the start or end of an address. An empty piece
    // elsewhere, as from a stray colon, fails isH16() below.
    if (side.isEmpty())
        return 0;
    const auto pieces = side.split(u':');
    int groups = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i == pieces.size() - 1;
        if (last && mayEndInIPv4 && isIPv4Address(pieces[i]))
            groups += 2;
        else if (isH16(pieces[i]))
            groups += 1;
        else
            return std::nullopt;
    }
    return groups;
}

bool isIPv6Address(QStringView text)
{
    const qsizetype gap = text.indexOf(u"::");
    if (gap < 0) {
        const auto groups = groupCount(text, true);
        // Without "::" all eight groups must be written out; six groups and an IPv4 address also
        // make 8.
        return groups && *groups == 8;
    }
    // The search starts one character after the gap, so ":::" is refused as well as a second "::"
    // further on.
    if (text.indexOf(u"::", gap + 1) >= 0)
        return false;
    const QStringView left = text.left(gap);
    const QStringView right = text.mid(gap + 2);
    const auto leftGroups = groupCount(left, false);
    const auto rightGroups = groupCount(right, true);
    // "::" stands for at least one group.
    return leftGroups && rightGroups && *leftGroups + *rightGroups <= 7;
}

// "v" 1*HEXDIG "." 1*( unreserved / sub-delims / ":" )
bool isIPvFuture(QStringView text)
{
    // The shortest valid form has four characters, such as "v1.a".
    if (text.size() < 4 || (text[0] != u'v' && text[0] != u'V'))
        return false;
    const qsizetype dot = text.indexOf(u'.');
    // Covers two cases: no dot at all, where the index is -1, and no digit between the "v" and the
    // dot.
    if (dot < 2)
        return false;
    for (const QChar c : text.mid(1, dot - 1))
        if (!isHexDigit(c))
            return false;
    const QStringView rest = text.mid(dot + 1);
    if (rest.isEmpty())
        return false;
    for (const QChar c : rest)
        if (!isUnreserved(c) && !isSubDelimiter(c) && c != u':')
            return false;
    return true;
}

bool isAuthority(QStringView authority)
{
    QStringView hostAndPort = authority;
    // Splits at the first "@"; a second one ends up in the host or port, where it is not admitted.
    if (const qsizetype at = authority.indexOf(u'@'); at >= 0) {
        const QStringView userInfo = authority.left(at);
        if (!consistsOf(userInfo, [](QChar c) { return isUnreserved(c) || isSubDelimiter(c) || c == u':'; }))
            return false;
        hostAndPort = authority.mid(at + 1);
    }
    QStringView port;
    // Brackets come first because the address inside holds colons, which must not be taken for the
    // start of the port.
    if (hostAndPort.startsWith(u'[')) {
        const qsizetype close = hostAndPort.indexOf(u']');
        if (close < 0)
            return false;
        const QStringView literal = hostAndPort.mid(1, close - 1);
        if (!isIPv6Address(literal) && !isIPvFuture(literal))
            return false;
        const QStringView after = hostAndPort.mid(close + 1);
        // After the bracket there may be a port or nothing, so "[::1]80" is refused.
        if (!after.isEmpty() && !after.startsWith(u':'))
            return false;
        port = after.mid(1);
    } else {
        // Splits at the first colon, so an IPv6 address without brackets fails: "::1" gives an
        // empty host and the port ":1", which is not all digits.
        const qsizetype colon = hostAndPort.indexOf(u':');
        const QStringView host = colon < 0 ? hostAndPort : hostAndPort.left(colon);
        if (!consistsOf(host, [](QChar c) { return isUnreserved(c) || isSubDelimiter(c); }))
            return false;
        if (colon >= 0)
            port = hostAndPort.mid(colon + 1);
    }
    // An empty port, as in "host:", passes, and the number has no upper limit here.
    for (const QChar c : port)
        if (!isDigit(c))
            return false;
    return true;
}

} // namespace

std::optional<URIReference> URIReference::parse(const QString& text)
{
    URIReference parts;
    QStringView rest(text);

    // A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
    if (!rest.isEmpty() && isAlpha(rest[0])) {
        qsizetype end = 1;
        while (end < rest.size()
               && (isAlpha(rest[end]) || isDigit(rest[end]) || rest[end] == u'+' || rest[end] == u'-'
                   || rest[end] == u'.'))
            ++end;
        // The letters count as a scheme only when a colon follows; otherwise nothing is cut off,
        // and "a/b" stays whole as a path.
        if (end < rest.size() && rest[end] == u':') {
            parts.scheme = rest.left(end).toString();
            rest = rest.mid(end + 1);
        }
    }

    // The fragment must go before the query because it may hold a "?": "a#b?c" has the fragment
    // "b?c" and no query. A second "#" is refused, since the fragment does not admit it.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        const QStringView fragment = rest.mid(hash + 1);
        if (!consistsOf(fragment, [](QChar c) { return isPathCharacter(c) || c == u'/' || c == u'?'; }))
            return std::nullopt;
        parts.fragment = fragment.toString();
        rest = rest.left(hash);
    }
    // The first "?" starts the query; later ones belong to it.
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        const QStringView query = rest.mid(question + 1);
        if (!consistsOf(query, [](QChar c) { return isPathCharacter(c) || c == u'/' || c == u'?'; }))
            return std::nullopt;
        parts.query = query.toString();
        rest = rest.left(question);
    }

    if (rest.startsWith(u"//")) {
        const QStringView afterSlashes = rest.mid(2);
        // Query and fragment are already gone, so the authority ends at the next slash or at the
        // end of the text, and a slash inside a query cannot mislead the search.
        const qsizetype slash = afterSlashes.indexOf(u'/');
        const QStringView authority = slash < 0 ? afterSlashes : afterSlashes.left(slash);
        if (!isAuthority(authority))
            return std::nullopt;
        parts.authority = authority.toString();
        // The path keeps its leading slash: "//h/a" leaves "/a", and "//h" leaves nothing.
        rest = slash < 0 ? QStringView() : afterSlashes.mid(slash);
    } else if (!parts.scheme && !rest.isEmpty() && !rest.startsWith(u'/')) {
        // Without a scheme, a colon in the first segment would read as one.
        const qsizetype slash = rest.indexOf(u'/');
        // Refuses "1a:b", whose start is no valid scheme, while "./a:b" passes because its first
        // segment is just ".".
        if ((slash < 0 ? rest : rest.left(slash)).contains(u':'))
            return std::nullopt;
    }
    // Checked last, on what no other part has claimed; a space, a bracket or a non-ASCII letter
    // here refuses the whole text.
    if (!consistsOf(rest, [](QChar c) { return isPathCharacter(c) || c == u'/'; }))
        return std::nullopt;
    parts.path = rest.toString();
    return parts;
}

} // namespace quorvel
