#include "OldStylePlist.h"

#include <QString>

namespace quorvel::standin {

namespace {

bool isPlainWord(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
                           || u == '$';
        if (!plain)
            return false;
    }
    return true;
}

QString quoted(const QString& text)
{
    if (isPlainWord(text))
        return text;
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default:
            if (u < 0x20 || u > 0x7E)
                out += QStringLiteral("\\U%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + "\"";
}

QString scalar(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return quoted(QString::fromStdString(value.get<std::string>()));
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.is_null())
        return quoted(QString());
    return quoted(QString::fromStdString(value.dump()));
}

void writeValue(const nlohmann::ordered_json& value, int depth, QString& out)
{
    const QString indent(4 * depth, ' ');
    const QString inner(4 * (depth + 1), ' ');
    if (value.is_object()) {
        out += "{\n";
        for (const auto& [key, item] : value.items()) {
            out += inner + quoted(QString::fromStdString(key)) + " = ";
            if (item.is_structured())
                out += inner; // the real tool's layout puts nested containers at this odd offset
            writeValue(item, depth + 1, out);
            out += ";\n";
        }
        out += indent + "}";
    } else if (value.is_array()) {
        out += "(\n";
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += ",\n";
            first = false;
            out += inner;
            writeValue(item, depth + 1, out);
        }
        if (!first)
            out += "\n";
        out += indent + ")";
    } else {
        out += scalar(value);
    }
}

} // namespace

QByteArray OldStylePlist::write(const nlohmann::ordered_json& value)
{
    QString out;
    writeValue(value, 0, out);
    out += "\n";
    return out.toUtf8();
}

} // namespace quorvel::standin
