#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <expected>
#include <stop_token>

namespace quorvel::JSONText {

// Deeper documents are refused, so nothing that walks a tree can run out of stack.
inline constexpr int maximumDepth = 512;

// One JSON text (RFC 8259), a lone string, number or literal included; the parser's message when
// it is not one. Time and memory grow linearly with the size; a stop request ends it early with
// an error.
std::expected<nlohmann::json, QString> parse(const QByteArray& bytes, std::stop_token stop = {});

// Whether the bytes are one JSON text, without building it.
bool accepts(const QByteArray& bytes);

// Pretty-printed (two spaces per level), object keys sorted, "/" in strings written as "\/" and
// reals in their shortest round-trip form, always with a point or an exponent so they read back
// as reals. NaN and the infinities have no JSON form: the text says so.
std::expected<QByteArray, QString> write(const nlohmann::json& value);

} // namespace quorvel::JSONText
