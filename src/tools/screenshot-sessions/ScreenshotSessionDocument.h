#pragma once

#include "tools/screenshot-sessions/ScreenshotSession.h"

#include <QByteArray>
#include <QString>

#include <expected>

namespace quorvel {

// The JSON form of a session, "session.json": one object, members sorted by key and indented,
// times as seconds since 2001, UUIDs in upper case, absent optionals left out.
namespace ScreenshotSessionDocument {

QByteArray encode(const ScreenshotSession& session);

// Strict: a missing or mistyped required member, an unknown raw value, a malformed UUID, a
// fractional integer or a capture file name that is not one plain name makes the whole document
// unreadable (the reason says where). Unknown members are ignored; the schema version is the
// store's to judge.
std::expected<ScreenshotSession, QString> decode(const QByteArray& bytes);

} // namespace ScreenshotSessionDocument

} // namespace quorvel
