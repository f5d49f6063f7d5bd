/*
 * Holds the fixed facts about the file transfer actions: their groups, raw text names, sandbox
 * folders and the wording shown for them. The functions are stateless and switch on the
 * enumeration or search the two lists at the top. Those lists drive the lookups by raw text and by
 * group, so a new action or group needs an entry there as well as a case in the switches. Display
 * titles are separate from raw names and play no part in parsing.
 */
#include "tools/files/FileBridgeAction.h"

namespace quorvel::FileBridgeActions {

// The order matters: actions returns the members of a group in this order. An action left out here
// could not be found by fromRawValue or listed in its group.
QList<FileBridgeAction> all()
{
    return {FileBridgeAction::copyToDocuments, FileBridgeAction::copyToInbox,  FileBridgeAction::copyToTemporary,
            FileBridgeAction::importToPhotos,  FileBridgeAction::openDocument, FileBridgeAction::localFiles};
}

// groupFromRawValue searches this list, so a group missing here would not be recognised from its
// text.
QList<Group> allGroups()
{
    return {Group::appSandbox, Group::photos, Group::open, Group::device};
}

// These strings are the exact text that fromRawValue accepts. Changing one means that text holding
// the old spelling no longer parses.
QString rawValue(FileBridgeAction action)
{
    switch (action) {
    case FileBridgeAction::copyToDocuments:
        return QStringLiteral("copyToDocuments");
    case FileBridgeAction::copyToInbox:
        return QStringLiteral("copyToInbox");
    case FileBridgeAction::copyToTemporary:
        return QStringLiteral("copyToTemporary");
    case FileBridgeAction::importToPhotos:
        return QStringLiteral("importToPhotos");
    case FileBridgeAction::openDocument:
        return QStringLiteral("openDocument");
    case FileBridgeAction::localFiles:
        return QStringLiteral("localFiles");
    }
    // Reached only by a value outside the enumeration; the empty text it gives matches no action.
    return {};
}

// Compares against rawValue instead of keeping a second table, so the two directions cannot drift
// apart. The match is exact and case-sensitive: "copyToInbox" is found, while "copytoinbox" and
// empty text give nothing.
std::optional<FileBridgeAction> fromRawValue(const QString& text)
{
    for (FileBridgeAction action : all())
        if (rawValue(action) == text)
            return action;
    return std::nullopt;
}

// Must stay distinct between groups, because groupFromRawValue returns the first one that matches.
QString rawValue(Group group)
{
    switch (group) {
    case Group::appSandbox:
        return QStringLiteral("appSandbox");
    case Group::photos:
        return QStringLiteral("photos");
    case Group::open:
        return QStringLiteral("open");
    case Group::device:
        return QStringLiteral("device");
    }
    return {};
}

// Works as fromRawValue does for actions, with the same exact match and an empty result for
// unknown text.
std::optional<Group> groupFromRawValue(const QString& text)
{
    for (Group group : allGroups())
        if (rawValue(group) == text)
            return group;
    return std::nullopt;
}

// The one place that assigns an action to its group; actions and isAppSandbox both derive from it.
// Moving an action to another case here changes both of them.
Group group(FileBridgeAction action)
{
    switch (action) {
    case FileBridgeAction::copyToDocuments:
    case FileBridgeAction::copyToInbox:
    case FileBridgeAction::copyToTemporary:
        return Group::appSandbox;
    case FileBridgeAction::importToPhotos:
        return Group::photos;
    case FileBridgeAction::openDocument:
        return Group::open;
    case FileBridgeAction::localFiles:
        return Group::device;
    }
    // A value outside the enumeration lands in the device group, so it is not taken for a sandbox
    // copy.
    return Group::device;
}

// The wording differs from the raw name in places: the group "open" is shown as "Simulator". Use
// rawValue wherever the text has to be read back.
QString title(Group group)
{
    switch (group) {
    case Group::appSandbox:
        return QStringLiteral("App Sandbox");
    case Group::photos:
        return QStringLiteral("Photos");
    case Group::open:
        return QStringLiteral("Simulator");
    case Group::device:
        return QStringLiteral("Device");
    }
    return {};
}

// Filters the full list, keeping its order: appSandbox gives Documents, Inbox and tmp, and each of
// the other groups gives a single action.
QList<FileBridgeAction> actions(Group wanted)
{
    QList<FileBridgeAction> result;
    for (FileBridgeAction action : all())
        if (group(action) == wanted)
            result.append(action);
    return result;
}

// Display text only, so it can be reworded without affecting fromRawValue.
QString title(FileBridgeAction action)
{
    switch (action) {
    case FileBridgeAction::copyToDocuments:
        return QStringLiteral("Copy to Documents");
    case FileBridgeAction::copyToInbox:
        return QStringLiteral("Copy to Inbox");
    case FileBridgeAction::copyToTemporary:
        return QStringLiteral("Copy to tmp");
    case FileBridgeAction::importToPhotos:
        return QStringLiteral("Import to Photos");
    case FileBridgeAction::openDocument:
        return QStringLiteral("Deliver to Simulator");
    case FileBridgeAction::localFiles:
        return QStringLiteral("Local Files \u2014 unavailable");
    }
    return {};
}

// The longer text says what an action does not do as well as what it does, so it has to change
// together with the behaviour it describes.
QString explanation(FileBridgeAction action)
{
    switch (action) {
    case FileBridgeAction::copyToDocuments:
        return QStringLiteral(
            "Places a copy in the selected app's Documents folder. This is a sandbox copy only \u2014 iOS is not told "
            "about it and the app is not notified. It appears in Files only if that app shares its Documents folder "
            "there.");
    case FileBridgeAction::copyToInbox:
        return QStringLiteral(
            "Places a copy in the selected app's Documents/Inbox folder. This is a staging convention some apps check "
            "on launch \u2014 it is not a verified share-sheet/document-provider handoff.");
    case FileBridgeAction::copyToTemporary:
        return QStringLiteral(
            "Places a copy in the selected app's tmp folder. Temporary developer storage \u2014 not persisted like "
            "Documents.");
    case FileBridgeAction::importToPhotos:
        return QStringLiteral(
            "Imports supported photos and videos into the simulator's Photos library via simctl addmedia.");
    case FileBridgeAction::openDocument:
        return QStringLiteral(
            "Hands each file or folder to iOS (simctl openurl). iOS \u2014 not Quorvel \u2014 picks the app that "
            "handles this file type, so no specific app can be targeted. Folders, and files no installed app handles, "
            "open iOS's Save to Files sheet in the simulator: choose a location there (such as On My iPhone/iPad) and "
            "tap Save. Nothing is placed in Files until you do.");
    case FileBridgeAction::localFiles:
        return QStringLiteral(
            "Not available: Xcode 27 has no supported way to place an item in Files \u2192 On My iPhone/iPad "
            "directly. simctl addmedia only accepts photos, videos and contacts. Deliver to Simulator brings up "
            "iOS's own Save to Files sheet instead.");
    }
    return {};
}

// True for the same three actions that have a folder in sandboxFolder; an action added to the
// group needs a folder there too.
bool isAppSandbox(FileBridgeAction action)
{
    return group(action) == Group::appSandbox;
}

// The path is relative, with no leading slash, and may have more than one component, as
// "Documents/Inbox" does. Empty means the action has no sandbox folder. Because of the default, a
// new action gets that empty result without a compiler warning.
QString sandboxFolder(FileBridgeAction action)
{
    switch (action) {
    case FileBridgeAction::copyToDocuments:
        return QStringLiteral("Documents");
    case FileBridgeAction::copyToInbox:
        return QStringLiteral("Documents/Inbox");
    case FileBridgeAction::copyToTemporary:
        return QStringLiteral("tmp");
    default:
        return {};
    }
}

// A count below 2 gives the plain verb, so 0 and 1 read the same: "Deliver" for one item, "Deliver
// 3 Items" for three.
QString transferButtonTitle(FileBridgeAction action, int fileCount)
{
    if (action == FileBridgeAction::openDocument)
        return fileCount < 2 ? QStringLiteral("Deliver") : QStringLiteral("Deliver %1 Items").arg(fileCount);
    return fileCount < 2 ? QStringLiteral("Transfer") : QStringLiteral("Transfer %1 Files").arg(fileCount);
}

// Only a count of exactly 1 takes the singular form, unlike the button title: 0 would read
// "Imported 0 files to Photos". The three sandbox copies share the default wording, which does not
// name the folder.
QString successSummary(FileBridgeAction action, int fileCount)
{
    switch (action) {
    case FileBridgeAction::importToPhotos:
        return fileCount == 1 ? QStringLiteral("Imported to Photos")
                              : QStringLiteral("Imported %1 files to Photos").arg(fileCount);
    case FileBridgeAction::openDocument:
        return fileCount == 1 ? QStringLiteral("Handed to iOS")
                              : QStringLiteral("Handed %1 items to iOS").arg(fileCount);
    default:
        // localFiles never succeeds; the copy wording is as good as any for it.
        return fileCount == 1 ? QStringLiteral("Copied to app sandbox")
                              : QStringLiteral("Copied %1 files to app sandbox").arg(fileCount);
    }
}

// The plural transfer text says that the whole batch failed, as in "All 3 files failed", so the
// count must be that of a batch in which nothing succeeded.
QString failureSummary(FileBridgeAction action, int fileCount)
{
    if (action == FileBridgeAction::openDocument)
        return fileCount == 1 ? QStringLiteral("Couldn't deliver")
                              : QStringLiteral("Couldn't deliver %1 items").arg(fileCount);
    return fileCount == 1 ? QStringLiteral("Transfer failed") : QStringLiteral("All %1 files failed").arg(fileCount);
}

} // namespace quorvel::FileBridgeActions
