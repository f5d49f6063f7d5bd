#pragma once

#include "tools/quick-input/PasteboardFingerprint.h"
#include "tools/quick-input/QuickInputCommandSnapshot.h"
#include "tools/quick-input/QuickInputDraft.h"
#include "tools/quick-input/QuickInputOutcome.h"
#include "tools/quick-input/QuickInputProfile.h"
#include "tools/quick-input/QuickInputStore.h"
#include "tools/quick-input/SimulatorPasteboardService.h"

#include "selection/SharedTargetSelection.h"
#include "simulator/SimulatorDevice.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stop_token>

namespace quorvel {

class MacPasteboardAccessing;
class QuickInputSecretStoring;

// The Quick Input tool: profiles of test values and the one being edited, and the delivery of one
// value at a time onto the target simulator's clipboard, proved by reading it back, retried through
// the desktop clipboard when it is not, and later emptied only while the clipboard still holds it.
// A copied value is remembered only as its fingerprint; a secret is read from the secret store at
// the moment it is needed and dropped afterwards. Main thread only; one per process.
//
// One delivery (copy or clear) at a time: a second one is refused with `busy`, which is returned
// but never published. Every other result of a delivery is published in `outcome`. Operations
// that change the profiles or the selection store them at once; a failed write is published as
// `saveFailed`, success publishes nothing.
class QuickInputViewModel : public QObject {
    Q_OBJECT
public:
    // Secret store calls run on worker threads, reads and saves ahead of deletions.
    static constexpr int userInitiatedPriority = 1;
    static constexpr int utilityPriority = 0;

    // The secret store and the desktop pasteboard are shared with the persistence roots; the
    // selection outlives the model.
    QuickInputViewModel(SharedTargetSelection& selection, QuickInputStore store,
                        std::shared_ptr<QuickInputSecretStoring> secrets, SimulatorPasteboardService pasteboard,
                        std::shared_ptr<MacPasteboardAccessing> macPasteboard, QObject* parent = nullptr);
    ~QuickInputViewModel() override;

    SharedTargetSelection& sharedSelection() const { return m_selection; }
    const QuickInputStore& store() const { return m_store; }
    const SimulatorPasteboardService& pasteboard() const { return m_pasteboard; }

    // Reads the stored document once, at start-up: the profiles, then the stored selection, else
    // the first profile, else none.
    void restoreStoredProfiles();

    // Observed state; each setter announces only a real change.
    const QList<QuickInputProfile>& profiles() const { return m_profiles; }
    void setProfiles(QList<QuickInputProfile> profiles);
    // What restoring the stored profiles set aside as unreadable, for the panel to say.
    const QString& profilesNotice() const { return m_profilesNotice; }
    const std::optional<QUuid>& selectedProfileID() const { return m_selectedProfileID; }
    void setSelectedProfileID(std::optional<QUuid> id);
    // Cleared whenever another profile, or none, is selected (deleting the selected one included).
    const std::optional<QuickInputOutcome>& outcome() const { return m_outcome; }
    // The panel dismisses the outcome line with none.
    void setOutcome(std::optional<QuickInputOutcome> outcome);
    // Drops the outcome when it is a failed save.
    void clearSaveFailure();
    const std::optional<QUuid>& copyingFieldID() const { return m_copyingFieldID; }
    bool isClearing() const { return m_isClearing; }
    // The profile being edited. The editor writes the name and the rows' labels and values through
    // here; none closes the editor without saving.
    const std::optional<QuickInputDraft>& draft() const { return m_draft; }
    void setDraft(std::optional<QuickInputDraft> draft);
    bool isSavingDraft() const { return m_isSavingDraft; }
    // Values of fields that do not save theirs, for the life of the process; the ids are observed.
    const QHash<QUuid, QString>& sessionValues() const { return m_sessionValues; }
    const QSet<QUuid>& sessionFieldIDs() const { return m_sessionFieldIDs; }
    // A copy that a clear may remove.
    bool hasPendingCopy() const { return m_pendingCopy.has_value(); }
    bool pendingCopyIsSecret() const { return m_pendingCopy && m_pendingCopy->isSecret; }

    // Derived on every read.
    const QuickInputProfile* selectedProfile() const;
    bool isBusy() const { return m_copyingFieldID.has_value() || m_isClearing; }
    // Whether the field has something to copy; the secret store is not asked.
    bool hasValue(const QuickInputField& field) const;
    // The selected simulator among the booted ones; none when it is not booted.
    std::optional<SimulatorDevice> targetSimulator() const;
    QuickInputCommandSnapshot commandSnapshot() const;
    // The text the panel shows for a field's value: eight bullets for any secret, which is not read.
    std::optional<QString> displayValue(const QuickInputField& field) const;

    // Delivery. The stop token cancels the child process or pause that runs.
    QCoro::Task<QuickInputOutcome> copy(QuickInputField field, std::stop_token stop = {});
    // The selected profile's first field of that kind (the palette's copy commands).
    QCoro::Task<QuickInputOutcome> copyField(QuickInputFieldKind kind, std::stop_token stop = {});
    QCoro::Task<QuickInputOutcome> clearSimulatorClipboard(std::stop_token stop = {});

    // Profiles. Unknown ids are ignored without a word.
    void selectProfile(const std::optional<QUuid>& id);
    // Adds "Profile <n>" with the default fields, selects it and opens its draft.
    void createProfile();
    // Removes the profile, its session values and its draft, then its Keychain items.
    QCoro::Task<void> deleteProfile(QUuid id);

    // Drafts.
    // Opens the selected profile's draft (replacing any other); saved secrets fill in as they are read.
    void editSelectedProfile();
    void addDraftField(QuickInputFieldKind kind);
    void setDraftField(const QUuid& id, bool isSecret, bool savesValue);
    // Swaps the row with its neighbour `offset` away, when there is one.
    void moveDraftRow(const QUuid& id, int offset);
    void removeDraftRow(const QUuid& id);
    // Writes the draft into its profile (plain values into the document, secrets into the Keychain,
    // the others into the session values), closes it and deletes the Keychain items no longer
    // needed. A secret row whose stored secret was never loaded into the draft keeps it; only a row
    // the user emptied loses it.
    QCoro::Task<void> saveDraft();

    // An empty value removes the entry.
    void setSessionValue(const QString& value, const QUuid& fieldID);
    void clearSessionValue(const QUuid& fieldID);

    // "Profile <n>": n starts at the count + 1 and grows past every name taken exactly.
    static QString nextProfileName(const QStringList& existing);
    // The Keychain account of a saved secret: the profile's id, "/", the field's id.
    static QString secretAccount(const QUuid& profileID, const QUuid& fieldID);

signals:
    void profilesChanged();
    void profilesNoticeChanged();
    void selectedProfileIDChanged();
    void outcomeChanged();
    void copyingFieldIDChanged();
    void isClearingChanged();
    void draftChanged();
    void isSavingDraftChanged();
    void sessionFieldIDsChanged();
    void hasPendingCopyChanged();
    void pendingCopyIsSecretChanged();

private:
    struct PendingCopy {
        QString udid;
        QString simulatorName;
        PasteboardFingerprint fingerprint;
        bool isSecret = false;
        bool operator==(const PendingCopy&) const = default;
    };

    void setCopyingFieldID(std::optional<QUuid> id);
    void setIsClearing(bool clearing);
    void setIsSavingDraft(bool saving);
    void setPendingCopy(std::optional<PendingCopy> pending);
    // Stores and returns a result.
    QuickInputOutcome publish(QuickInputOutcome outcome);
    void persist();
    std::optional<SimulatorDevice> bootedDevice(const QString& udid) const;
    const QuickInputProfile* profile(const QUuid& id) const;

    QCoro::Task<std::expected<QString, QuickInputError>> resolveValue(const QuickInputField& field) const;
    QCoro::Task<QuickInputOutcome> deliverThroughMacClipboard(QString value, QuickInputField field, QString udid,
                                                              QString simulatorName, std::stop_token stop);
    QCoro::Task<void> loadDraftSecrets(QList<QPair<QUuid, QString>> pairs, QUuid profileID);
    QCoro::Task<void> deleteSecrets(QStringList accounts) const;

    SharedTargetSelection& m_selection;
    QuickInputStore m_store;
    std::shared_ptr<QuickInputSecretStoring> m_secrets;
    SimulatorPasteboardService m_pasteboard;
    std::shared_ptr<MacPasteboardAccessing> m_macPasteboard;

    QList<QuickInputProfile> m_profiles;
    QString m_profilesNotice;
    std::optional<QUuid> m_selectedProfileID;
    std::optional<QuickInputOutcome> m_outcome;
    // The outcome a failed write of the settings set, until a write succeeds.
    std::optional<QuickInputOutcome> m_settingsSaveFailure;
    std::optional<QuickInputOutcome> m_draftSaveFailure; // the keyring's refusal of the draft's last save
    std::optional<QUuid> m_copyingFieldID;
    bool m_isClearing = false;
    std::optional<QuickInputDraft> m_draft;
    bool m_isSavingDraft = false;
    QHash<QUuid, QString> m_sessionValues;
    QSet<QUuid> m_sessionFieldIDs;
    std::optional<PendingCopy> m_pendingCopy;
    // Secret rows of the open draft whose stored secret is not in the draft: still being read, or
    // the read failed. A row leaves when its secret arrives or the user edits its value.
    QSet<QUuid> m_unloadedSecretRows;
};

} // namespace quorvel
