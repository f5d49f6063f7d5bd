#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quorvel {

// What saves that were cut short (a kill during a write) leave in a store's own folder, removed
// when the store next loads: the regular files directly in `folder`, owned by this user, whose
// whole name `isLeftover` accepts. The folder is opened without following a link and walked by
// descriptor; links, folders and anything else are never touched. Answers the names removed.
QStringList removeStoreLeftovers(const QString& folder, const std::function<bool(const QString& name)>& isLeftover);

namespace StoreLeftover {

// An atomic save's temporary file beside `fileName`: "<fileName>.AbC123".
bool isSaveTemporary(const QString& name, const QString& fileName);
// A temporary file of the crash store's writer beside `fileName`: ".<fileName>.<UUID>".
bool isJSONFileTemporary(const QString& name, const QString& fileName);

} // namespace StoreLeftover

} // namespace quorvel
