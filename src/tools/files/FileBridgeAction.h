#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quorvel {

// What the Files tool does with the dropped items. The raw value is the case name.
enum class FileBridgeAction { copyToDocuments, copyToInbox, copyToTemporary, importToPhotos, openDocument, localFiles };

namespace FileBridgeActions {

// The sections of the action menu. The raw value is the case name.
enum class Group { appSandbox, photos, open, device };

QList<FileBridgeAction> all();
QList<Group> allGroups();

QString rawValue(FileBridgeAction action);
std::optional<FileBridgeAction> fromRawValue(const QString& text);
QString rawValue(Group group);
std::optional<Group> groupFromRawValue(const QString& text);

Group group(FileBridgeAction action);
QString title(Group group);
// The group's actions in declaration order.
QList<FileBridgeAction> actions(Group group);

QString title(FileBridgeAction action);
QString explanation(FileBridgeAction action);
// The three copies into the selected app's container: the only actions that need an app.
bool isAppSandbox(FileBridgeAction action);
// The container-relative folder of an app-sandbox action; empty for the others.
QString sandboxFolder(FileBridgeAction action);

QString transferButtonTitle(FileBridgeAction action, int fileCount);
QString successSummary(FileBridgeAction action, int fileCount);
QString failureSummary(FileBridgeAction action, int fileCount);

} // namespace FileBridgeActions
} // namespace quorvel
