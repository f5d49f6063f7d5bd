/*
 * Holds the state behind the Quick Input panel: profiles, selection, an editable draft, values
 * kept only in memory, and the outcome line. A copy resolves the field's value, writes it to the
 * booted simulator's pasteboard, and falls back to the desktop clipboard when the write cannot be
 * confirmed; it leaves a PendingCopy, which a later clear compares with what the simulator holds.
 * Drafts are edited as copies, and reach the profiles, the settings and the secret store through
 * saveDraft(). The long operations are coroutines: they take copies of the services they need
 * before suspending, and check a QPointer before touching the model again.
 */
#include "tools/quick-input/QuickInputViewModel.h"

#include "platform/UUIDText.h"

#include "platform/BackgroundWork.h"
#include "platform/MacPasteboardAccessing.h"
#include "platform/Observed.h"
#include "platform/SettingsListStore.h"
#include "platform/QuickInputSecretStoring.h"
#include "simulator/SimulatorDiscoveryService.h"

#include <QPointer>

#include <functional>

namespace quorvel {
namespace {

using E = QuickInputError;
using Outcome = QuickInputOutcome;

// Stands in for a secret of whatever length, so the number of bullets tells nothing about the
// value.
const QString bullets = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
// Replaces a value that turns up inside an error message; see the end of copy().
const QString mask = QStringLiteral("\u2022\u2022\u2022");

} // namespace

// The store may come without a UserDefaults object, and then there is nothing to listen to: a
// settings failure is cleared only by the next successful persist().
QuickInputViewModel::QuickInputViewModel(SharedTargetSelection& selection, QuickInputStore store,
                                         std::shared_ptr<QuickInputSecretStoring> secrets,
                                         SimulatorPasteboardService pasteboard,
                                         std::shared_ptr<MacPasteboardAccessing> macPasteboard, QObject* parent)
    : QObject(parent), m_selection(selection), m_store(std::move(store)), m_secrets(std::move(secrets)),
      m_pasteboard(std::move(pasteboard)), m_macPasteboard(std::move(macPasteboard))
{
    // The settings written at last, by Try Again or by another change: the failure they answer goes.
    if (UserDefaults* defaults = m_store.defaults())
        connect(defaults, &UserDefaults::unsavedErrorChanged, this, [this, defaults] {
            // The signal tells of a change in either direction; only the absence of an error
            // answers the earlier failure.
            if (!defaults->unsavedError())
                clearSaveFailure();
        });
}

// The outcome line is emptied only while it still shows that very failure. If a copy has published
// its own result since, that result stays and only the remembered failure is forgotten.
void QuickInputViewModel::clearSaveFailure()
{
    // Only the failure of writing the settings: a secret the keyring refused is not answered here.
    if (m_settingsSaveFailure && m_outcome == m_settingsSaveFailure)
        setOutcome(std::nullopt);
    m_settingsSaveFailure.reset();
}

QuickInputViewModel::~QuickInputViewModel() = default;

// Loads without writing anything back. Profiles are set before the selection, so that whoever
// reacts to the selection can already find the profile. With two stored profiles and no stored
// selection, the first becomes selected; with no profiles the selection stays empty. Entries the
// store set aside are told of in the notice.
void QuickInputViewModel::restoreStoredProfiles()
{
    QuickInputStore::Loaded loaded = m_store.load();
    std::optional<QUuid> selected = loaded.selectedProfileID;
    if (!selected && !loaded.profiles.isEmpty())
        selected = loaded.profiles.first().id;
    setProfiles(std::move(loaded.profiles));
    setSelectedProfileID(selected);
    setObserved(this, m_profilesNotice,
                setAsideEntriesText(loaded.setAsideProfiles, QStringLiteral("saved profile"),
                                    QStringLiteral("saved profiles")),
                &QuickInputViewModel::profilesNoticeChanged);
}

// MARK: observed state

void QuickInputViewModel::setProfiles(QList<QuickInputProfile> profiles)
{
    setObserved(this, m_profiles, std::move(profiles), &QuickInputViewModel::profilesChanged);
}

// Choosing the id already selected returns early, which also leaves the outcome line alone. A
// caller that wants the choice kept across launches must call persist() afterwards.
void QuickInputViewModel::setSelectedProfileID(std::optional<QUuid> id)
{
    if (m_selectedProfileID == id)
        return;
    // The outcome line tells of the profile shown until now, so it does not carry over to the next.
    setOutcome(std::nullopt);
    setObserved(this, m_selectedProfileID, id, &QuickInputViewModel::selectedProfileIDChanged);
}

void QuickInputViewModel::setOutcome(std::optional<QuickInputOutcome> outcome)
{
    setObserved(this, m_outcome, std::move(outcome), &QuickInputViewModel::outcomeChanged);
}

void QuickInputViewModel::setCopyingFieldID(std::optional<QUuid> id)
{
    setObserved(this, m_copyingFieldID, id, &QuickInputViewModel::copyingFieldIDChanged);
}

void QuickInputViewModel::setIsClearing(bool clearing)
{
    setObserved(this, m_isClearing, clearing, &QuickInputViewModel::isClearingChanged);
}

void QuickInputViewModel::setIsSavingDraft(bool saving)
{
    setObserved(this, m_isSavingDraft, saving, &QuickInputViewModel::isSavingDraftChanged);
}

// Each change of the draft comes through here as a whole new draft, so old and new can be compared
// row by row. A row that leaves m_unloadedSecretRows is from then on saved by its text: an empty
// one then means that the secret is to be removed. Drafts of different profiles are not compared.
void QuickInputViewModel::setDraft(std::optional<QuickInputDraft> draft)
{
    // A value the user writes into a row whose saved secret has not arrived makes that row theirs.
    if (m_draft && draft && m_draft->profileID == draft->profileID) {
        // Erasing returns the next iterator, so the loop steps forward only when nothing was
        // erased. A row missing from either draft is left in the set, since there is no pair of
        // values to compare.
        for (auto it = m_unloadedSecretRows.begin(); it != m_unloadedSecretRows.end();) {
            const QuickInputDraft::Row* before = m_draft->row(*it);
            const QuickInputDraft::Row* after = draft->row(*it);
            if (before && after && before->value != after->value)
                it = m_unloadedSecretRows.erase(it);
            else
                ++it;
        }
    }
    setObserved(this, m_draft, std::move(draft), &QuickInputViewModel::draftChanged);
}

// Both flags derive from m_pendingCopy, so they are read before the change and compared after it.
// Replacing one secret copy by another emits neither signal, although the simulator or fingerprint
// may differ. The new value is in place before the first signal goes out.
void QuickInputViewModel::setPendingCopy(std::optional<PendingCopy> pending)
{
    const bool had = hasPendingCopy();
    const bool wasSecret = pendingCopyIsSecret();
    m_pendingCopy = std::move(pending);
    if (had != hasPendingCopy())
        emit hasPendingCopyChanged();
    if (wasSecret != pendingCopyIsSecret())
        emit pendingCopyIsSecretChanged();
}

// Shows an outcome and hands the same one back, so the panel and the awaiting caller get the same
// result from one co_return.
QuickInputOutcome QuickInputViewModel::publish(QuickInputOutcome outcome)
{
    setOutcome(outcome);
    return outcome;
}

// MARK: derived values

const QuickInputProfile* QuickInputViewModel::profile(const QUuid& id) const
{
    for (const QuickInputProfile& candidate : m_profiles)
        if (candidate.id == id)
            return &candidate;
    return nullptr;
}

const QuickInputProfile* QuickInputViewModel::selectedProfile() const
{
    return m_selectedProfileID ? profile(*m_selectedProfileID) : nullptr;
}

// Answers without reading the secret store: for a saved secret, having an account name is enough.
// The read in resolveValue() can therefore still fail for a field that counts as having a value
// here. A saved plain field needs text that is not empty, and a field that is not saved needs its
// id among the session ids.
bool QuickInputViewModel::hasValue(const QuickInputField& field) const
{
    if (!field.savesValue())
        return m_sessionFieldIDs.contains(field.id());
    if (!field.isSecret())
        return field.plainValue() && !field.plainValue()->isEmpty();
    return field.secretAccount().has_value();
}

std::optional<SimulatorDevice> QuickInputViewModel::bootedDevice(const QString& udid) const
{
    for (const SimulatorDevice& device : m_selection.simulatorDiscovery().bootedDevices())
        if (device.udid == udid)
            return device;
    return std::nullopt;
}

// Empty both when no simulator is selected and when the selected one is not among the booted
// devices; copy() tells the two cases apart for its messages.
std::optional<SimulatorDevice> QuickInputViewModel::targetSimulator() const
{
    const std::optional<QString> udid = m_selection.selectedSimulatorUDID();
    return udid ? bootedDevice(*udid) : std::nullopt;
}

// Without a selected profile only canClear is filled in, because a clear depends on the pending
// copy and not on the selection. Custom fields get no entry. For the other kinds the reason for
// being unavailable is the same message that copying would give: the field is missing, or it has
// no value.
QuickInputCommandSnapshot QuickInputViewModel::commandSnapshot() const
{
    QuickInputCommandSnapshot snapshot;
    snapshot.canClear = hasPendingCopy();
    const QuickInputProfile* selected = selectedProfile();
    if (!selected)
        return snapshot;
    snapshot.profileName = selected->name;
    for (QuickInputFieldKind kind : allQuickInputFieldKinds) {
        if (kind == QuickInputFieldKind::custom)
            continue;
        const QuickInputField* field = selected->fieldOfKind(kind);
        if (!field)
            snapshot.availability.insert(
                kind, CommandAvailability::unavailable(QuickInputError(E::FieldMissing{kind}).message()));
        else if (hasValue(*field))
            snapshot.availability.insert(kind, CommandAvailability::available());
        else
            snapshot.availability.insert(
                kind, CommandAvailability::unavailable(QuickInputError(E::NotConfigured{field->label()}).message()));
    }
    return snapshot;
}

// The secret test comes before the session test, so a secret kept only for the session is shown as
// bullets too. The real text leaves here only for fields that are not secret.
std::optional<QString> QuickInputViewModel::displayValue(const QuickInputField& field) const
{
    if (!hasValue(field))
        return std::nullopt;
    if (field.isSecret())
        return bullets;
    if (!field.savesValue())
        return m_sessionValues.value(field.id());
    return field.plainValue();
}

// MARK: delivery

QCoro::Task<std::expected<QString, QuickInputError>> QuickInputViewModel::resolveValue(const QuickInputField& field) const
{
    // Everything is read before the first suspension; the model may be gone after it.
    const QString label = field.label();
    // The secret is read in the background, with the shared store and the account captured by
    // value: the lambda needs neither the model nor the field. After the await only locals of this
    // coroutine are used.
    if (field.savesValue() && field.isSecret()) {
        if (!field.secretAccount())
            co_return std::unexpected(QuickInputError(E::NotConfigured{label}));
        const std::shared_ptr<QuickInputSecretStoring> secrets = m_secrets;
        const QString account = *field.secretAccount();
        auto reading = runInBackground<std::expected<QString, QuickInputSecretError>>(
            [secrets, account] { return secrets->secret(account); }, userInitiatedPriority);
        const std::expected<QString, QuickInputSecretError> secret = co_await reading;
        // The store's own error is not shown, unless the keyring itself stands in the way: then
        // the user has something to do about it.
        if (!secret && (secret.error().is<QuickInputSecretError::Locked>()
                        || secret.error().is<QuickInputSecretError::ServiceUnavailable>()))
            co_return std::unexpected(QuickInputError(E::SecretUnavailable{label, secret.error().message()}));
        // Any other read error, and a stored secret that is empty, end in the same message, which
        // names the field and gives no cause.
        if (!secret || secret->isEmpty())
            co_return std::unexpected(QuickInputError(E::SecretUnavailable{label}));
        co_return *secret;
    }
    if (field.savesValue()) {
        if (!field.plainValue() || field.plainValue()->isEmpty())
            co_return std::unexpected(QuickInputError(E::NotConfigured{label}));
        co_return *field.plainValue();
    }
    // A missing entry yields an empty string, so a value never entered is reported as not
    // configured.
    const QString value = m_sessionValues.value(field.id());
    if (value.isEmpty())
        co_return std::unexpected(QuickInputError(E::NotConfigured{label}));
    co_return value;
}

// The checks run from the profile to the field to the simulator, and the first that fails decides
// the message. The parameters are taken by value because the coroutine may outlive the caller's
// objects. Cancellation through the stop token reaches the pasteboard steps; reading the value
// does not look at it.
QCoro::Task<QuickInputOutcome> QuickInputViewModel::copy(QuickInputField passed, std::stop_token stop)
{
    // Busy is returned without publishing, so a second request does not overwrite the line that
    // belongs to the operation under way.
    if (isBusy())
        co_return Outcome::failed(E::Busy{});
    const QuickInputProfile* selected = selectedProfile();
    if (!selected)
        co_return publish(Outcome::failed(E::NoProfileSelected{}));
    // The stored version of the field, whatever the caller held.
    const QuickInputField* stored = selected->fieldWithID(passed.id());
    if (!stored)
        co_return publish(Outcome::failed(E::FieldMissing{QuickInputFieldKind::custom}));
    // Copied out of the profile, since the pointer would not survive a change of the profiles
    // during the awaits below. The UDID and simulator name are fixed in the same way: selecting
    // another simulator meanwhile does not redirect this copy.
    const QuickInputField field = *stored;
    const std::optional<QString> selectedUDID = m_selection.selectedSimulatorUDID();
    if (const std::optional<QString> problem = m_selection.targetProblem())
        co_return publish(Outcome::failed(E::SimulatorStateUnknown{*problem}));
    if (!selectedUDID)
        co_return publish(Outcome::failed(E::NoSimulatorSelected{}));
    const std::optional<SimulatorDevice> device = bootedDevice(*selectedUDID);
    if (!device)
        co_return publish(Outcome::failed(E::SimulatorUnavailable{}));
    const QString udid = *selectedUDID;
    const QString simulatorName = device->name;
    setCopyingFieldID(field.id());

    // Becomes null when the model is destroyed. Each await below can let that happen, so it is
    // tested before a member is used again.
    const QPointer<QuickInputViewModel> self(this);
    const SimulatorPasteboardService pasteboard = m_pasteboard;
    auto resolving = resolveValue(field);
    const std::expected<QString, QuickInputError> value = co_await resolving;
    // With the model gone there is no state to reset and nobody to publish to; the result only
    // ends the coroutine for whoever awaits it.
    if (!self)
        co_return Outcome::failed(E::Busy{});

    std::optional<Outcome> outcome;
    if (!value) {
        outcome = Outcome::failed(value.error());
    } else {
        auto writing = pasteboard.write(*value, udid, stop);
        const SimulatorPasteboardService::Result<PasteboardFingerprint> written = co_await writing;
        if (!self)
            co_return Outcome::failed(E::Busy{});
        if (written) {
            // The fingerprint read back is remembered rather than the value, so a later clear can
            // recognise the content without the model keeping the secret.
            setPendingCopy(PendingCopy{udid, simulatorName, *written, field.isSecret()});
            outcome = Outcome::Copied{field.label(), field.isSecret(), simulatorName, udid};
        } else if (written.error().asServiceError<SimulatorPasteboardError::VerificationFailed>()
                   || written.error().asServiceError<SimulatorPasteboardError::WriteNotAccepted>()) {
            // pbcopy took the value but it could not be seen there: once more through the desktop.
            auto delivering = deliverThroughMacClipboard(*value, field, udid, simulatorName, stop);
            outcome = co_await delivering;
            if (!self)
                co_return *outcome;
        } else {
            // No value, secret or not, ever shows in a message.
            QString reason = written.error().message();
            // An empty search string would match between all characters and scatter the mask
            // through the message, hence the test. For the value "1234" a message "cannot write
            // 1234" becomes "cannot write" followed by three bullets.
            if (!value->isEmpty())
                reason.replace(*value, mask);
            outcome = Outcome::failed(E::CopyFailed{simulatorName, reason});
        }
    }
    setCopyingFieldID(std::nullopt);
    co_return publish(*outcome);
}

// The second route of copy(): the value goes onto the desktop clipboard and is synced from there
// to the simulator. It records the pending copy but neither publishes nor resets the copying
// field; copy() does both afterwards. The value and the other arguments are owned by this
// coroutine, as they are used after the await.
QCoro::Task<QuickInputOutcome> QuickInputViewModel::deliverThroughMacClipboard(QString value, QuickInputField field,
                                                                             QString udid, QString simulatorName,
                                                                             std::stop_token stop)
{
    const std::shared_ptr<MacPasteboardAccessing> macPasteboard = m_macPasteboard;
    const PasteboardFingerprint expected = PasteboardFingerprint::of(value);
    // pbcopy accepted the value, so it may be on the simulator whatever happens now: a clear may
    // still remove it, and only it.
    const PendingCopy unverified{udid, simulatorName, expected, field.isSecret()};
    // The write replaces what the user had on the desktop clipboard, and that is not put back. If
    // it fails, the sync is not tried, but the unverified copy is still recorded so that a clear
    // remains possible.
    const bool written = field.isSecret() ? macPasteboard->writeSecretString(value) : macPasteboard->writeString(value);
    if (!written) {
        setPendingCopy(unverified);
        co_return Outcome::failed(E::MacClipboardWriteFailed{field.label(), simulatorName});
    }

    const QPointer<QuickInputViewModel> self(this);
    const SimulatorPasteboardService pasteboard = m_pasteboard;
    auto syncing = pasteboard.syncFromHost(value, udid, stop);
    const SimulatorPasteboardService::Result<PasteboardFingerprint> synced = co_await syncing;
    std::optional<Outcome> outcome;
    if (synced)
        outcome = Outcome::Copied{field.label(), field.isSecret(), simulatorName, udid};
    else
        outcome = Outcome::failed(E::DeliveryUnverified{field.label(), simulatorName});
    // Only recording the pending copy needs the model. The tidying below works through the shared
    // clipboard object, so the value does not stay on the desktop just because the model went away
    // during the sync.
    if (self)
        setPendingCopy(synced ? PendingCopy{udid, simulatorName, *synced, field.isSecret()} : unverified);

    // The desktop clipboard is tidied unless the user has copied something else meanwhile.
    if (const std::optional<QString> current = macPasteboard->readString();
        current && PasteboardFingerprint::of(*current) == expected)
        macPasteboard->clear();
    co_return *outcome;
}

// Finds the selected profile's field of that kind and leaves the rest to copy(), which looks the
// field up again by id.
QCoro::Task<QuickInputOutcome> QuickInputViewModel::copyField(QuickInputFieldKind kind, std::stop_token stop)
{
    const QuickInputProfile* selected = selectedProfile();
    if (!selected)
        co_return publish(Outcome::failed(E::NoProfileSelected{}));
    const QuickInputField* field = selected->fieldOfKind(kind);
    if (!field)
        co_return publish(Outcome::failed(E::FieldMissing{kind}));
    auto copying = copy(*field, std::move(stop));
    co_return co_await copying;
}

// Removes the last copied value, but only if it is still what the simulator holds. There are three
// cases after the read: already empty counts as cleared, the remembered fingerprint is overwritten
// with nothing and checked, and other content is left alone. In those cases the pending copy is
// dropped; after a failure it is kept, so the user can try again.
QCoro::Task<QuickInputOutcome> QuickInputViewModel::clearSimulatorClipboard(std::stop_token stop)
{
    if (isBusy())
        co_return Outcome::failed(E::Busy{});
    if (!m_pendingCopy)
        co_return publish(Outcome::failed(E::NothingToClear{}));
    const PendingCopy pending = *m_pendingCopy;
    // Always the simulator the value went to, whatever is selected now.
    if (!bootedDevice(pending.udid)) {
        // A simulator that is not booted cannot be reached, and the pending copy is given up
        // rather than kept for its next start.
        setPendingCopy(std::nullopt);
        co_return publish(Outcome::failed(E::SimulatorUnavailable{}));
    }
    setIsClearing(true);

    const QPointer<QuickInputViewModel> self(this);
    const SimulatorPasteboardService pasteboard = m_pasteboard;
    const PasteboardFingerprint empty = PasteboardFingerprint::of(QString());
    const QString& name = pending.simulatorName;
    std::optional<Outcome> outcome;
    std::optional<SimulatorPasteboardFailure> failure;
    bool dropPending = false;

    auto reading = pasteboard.read(pending.udid, stop);
    const SimulatorPasteboardService::Result<PasteboardFingerprint> current = co_await reading;
    if (!current) {
        failure = current.error();
    } else if (*current == empty) {
        dropPending = true;
        outcome = Outcome::Cleared{name};
    } else if (*current == pending.fingerprint) {
        // Accepting the empty write is not enough for success: the pasteboard is read back, and
        // Cleared is reported only once it matches the fingerprint of an empty string.
        auto emptying = pasteboard.writeBytes(QByteArray(), pending.udid, stop);
        const SimulatorPasteboardService::Result<void> emptied = co_await emptying;
        if (!emptied) {
            failure = emptied.error();
        } else {
            auto checking = pasteboard.readBack(pending.udid, empty, SimulatorPasteboardError::ClearNotAccepted{}, stop);
            const SimulatorPasteboardService::Result<void> checked = co_await checking;
            if (!checked) {
                failure = checked.error();
            } else {
                dropPending = true;
                outcome = Outcome::Cleared{name};
            }
        }
    } else {
        // Something else is there now: it is the user's, and stays.
        dropPending = true;
        outcome = Outcome::ClearSkipped{name};
    }
    if (failure) {
        // A cancellation can surface as the stop request itself, as a cancelled task or as a
        // cancelled process; all three get the same plain wording in place of the technical
        // message.
        const bool cancelled = stop.stop_requested() || failure->as<TaskCancellation>()
            || (failure->as<ProcessRunnerError>() && failure->as<ProcessRunnerError>()->is<ProcessRunnerError::Cancelled>());
        outcome = Outcome::failed(
            E::ClearFailed{name, cancelled ? QStringLiteral("The clear was cancelled.") : failure->message()});
    }
    if (!self)
        co_return *outcome;
    // Dropped only if it is still the copy this clear started with; a different one recorded
    // meanwhile must stay clearable.
    if (dropPending && m_pendingCopy == pending)
        setPendingCopy(std::nullopt);
    setIsClearing(false);
    co_return publish(*outcome);
}

// MARK: profiles

void QuickInputViewModel::persist()
{
    const auto saved = m_store.save(m_profiles, m_selectedProfileID);
    if (saved) {
        clearSaveFailure(); // a success clears the failure it answers, and nothing else
        return;
    }
    m_settingsSaveFailure = Outcome::failed(E::SaveFailed{saved.error().message()});
    setOutcome(*m_settingsSaveFailure);
}

// An unknown id is ignored, so this cannot select a profile that is not in the list. No id at all
// is allowed and clears the selection.
void QuickInputViewModel::selectProfile(const std::optional<QUuid>& id)
{
    if (id && !profile(*id))
        return;
    setSelectedProfileID(id);
    persist();
}

// Counting starts one above the number of profiles and goes up past names already taken. With
// "Profile 1" and "Profile 3" it tries 3, finds it in use and returns "Profile 4". The comparison
// is case sensitive, so "profile 4" would not block it.
QString QuickInputViewModel::nextProfileName(const QStringList& existing)
{
    qsizetype n = existing.size() + 1;
    for (;;) {
        const QString candidate = QStringLiteral("Profile ") + QString::number(n);
        if (!existing.contains(candidate, Qt::CaseSensitive))
            return candidate;
        ++n;
    }
}

// Built from the two ids alone, so renaming a profile or a field does not change where its secret
// is kept, and saving a field again uses the same account.
QString QuickInputViewModel::secretAccount(const QUuid& profileID, const QUuid& fieldID)
{
    return uuidText(profileID) + u'/' + uuidText(fieldID);
}

// The profile is listed, selected and persisted before its draft opens, because
// editSelectedProfile() works on the selection and saveDraft() needs the profile to exist.
void QuickInputViewModel::createProfile()
{
    QStringList names;
    for (const QuickInputProfile& existing : m_profiles)
        names << existing.name;
    QuickInputProfile created{QUuid::createUuid(), nextProfileName(names), QuickInputField::defaultFields()};
    const QUuid id = created.id;
    QList<QuickInputProfile> profiles = m_profiles;
    profiles.append(std::move(created));
    setProfiles(std::move(profiles));
    setSelectedProfileID(id);
    persist();
    editSelectedProfile();
}

// The account names are gathered first, since they are known only from the profile about to go.
// Then everything in memory and the settings is brought up to date without suspending, and only
// the secrets are removed in the background. A saveDraft() waiting on the secret store finds the
// profile gone when it resumes and cleans up after itself.
QCoro::Task<void> QuickInputViewModel::deleteProfile(QUuid id)
{
    const QuickInputProfile* doomed = profile(id);
    if (!doomed)
        co_return;
    QStringList accounts;
    for (const QuickInputField& field : doomed->fields) {
        if (field.secretAccount() && !accounts.contains(*field.secretAccount()))
            accounts << *field.secretAccount();
    }
    const QList<QuickInputField> fields = doomed->fields;
    for (const QuickInputField& field : fields)
        clearSessionValue(field.id());
    QList<QuickInputProfile> profiles = m_profiles;
    profiles.removeIf([&](const QuickInputProfile& candidate) { return candidate.id == id; });
    setProfiles(std::move(profiles));
    // Falls back to the first remaining profile, or to none. Deleting a profile that is not
    // selected leaves the selection and the outcome line as they are.
    if (m_selectedProfileID == id)
        setSelectedProfileID(m_profiles.isEmpty() ? std::nullopt : std::optional<QUuid>(m_profiles.first().id));
    if (m_draft && m_draft->profileID == id)
        setDraft(std::nullopt);
    persist();
    auto deleting = deleteSecrets(accounts);
    co_await deleting;
}

// Touches no member after the first suspension, so it needs no check that the model is still
// there. An empty list starts no background work.
QCoro::Task<void> QuickInputViewModel::deleteSecrets(QStringList accounts) const
{
    if (accounts.isEmpty())
        co_return;
    const std::shared_ptr<QuickInputSecretStoring> secrets = m_secrets;
    // One task for all of them; an item that stays behind is left to the store.
    auto deleting = runInBackground<bool>(
        [secrets, accounts] {
            // Each result is ignored on purpose: one item that cannot be deleted does not keep the
            // others from being tried.
            for (const QString& account : accounts)
                (void)secrets->deleteSecret(account);
            return true;
        },
        utilityPriority);
    co_await deleting;
}

// MARK: drafts

void QuickInputViewModel::editSelectedProfile()
{
    const QuickInputProfile* selected = selectedProfile();
    if (!selected)
        return;
    // Secret rows start out blank, other rows with their session or saved text. Saved secrets with
    // an account are queued, so the editor does not wait for the secret store.
    QuickInputDraft draft{selected->id, selected->name, {}};
    QList<QPair<QUuid, QString>> secrets;
    for (const QuickInputField& field : selected->fields) {
        QString value;
        if (field.isSecret())
            value = QString();
        else if (!field.savesValue())
            value = m_sessionValues.value(field.id());
        else
            value = field.plainValue().value_or(QString());
        draft.rows.append({field, value});
        if (field.isSecret() && field.savesValue() && field.secretAccount())
            secrets.append({field.id(), *field.secretAccount()});
    }
    // Opening a draft replaces any other without saving it.
    m_unloadedSecretRows.clear();
    // Until its secret arrives, a row is listed here. That lets saveDraft() tell a blank row that
    // was never filled from one the user emptied.
    for (const auto& [fieldID, account] : secrets)
        m_unloadedSecretRows.insert(fieldID);
    const QUuid profileID = draft.profileID;
    // Without this, reopening the same profile would make setDraft() compare the old rows with the
    // new. A row that held text before and is blank now would look edited and drop out of
    // m_unloadedSecretRows, and saving would then remove its stored secret.
    m_draft.reset(); // a new draft, not an edit of the one before
    setDraft(std::move(draft));
    if (!secrets.isEmpty()) {
        // Runs on by itself; the draft shows at once and the secret rows fill in.
        [[maybe_unused]] auto loading = loadDraftSecrets(std::move(secrets), profileID);
    }
}

// Reads the secrets one after another and fills each row as it arrives. The draft may have been
// closed, replaced or edited during each read, so it is looked up afresh every time instead of
// being held across the await.
QCoro::Task<void> QuickInputViewModel::loadDraftSecrets(QList<QPair<QUuid, QString>> pairs, QUuid profileID)
{
    const QPointer<QuickInputViewModel> self(this);
    const std::shared_ptr<QuickInputSecretStoring> secrets = m_secrets;
    for (const auto& [fieldID, account] : pairs) {
        auto reading = runInBackground<std::expected<QString, QuickInputSecretError>>(
            [secrets, account] { return secrets->secret(account); }, userInitiatedPriority);
        const std::expected<QString, QuickInputSecretError> secret = co_await reading;
        if (!self)
            co_return;
        // A failed read leaves the row empty; the stored secret stays (see saveDraft).
        if (!secret || !m_draft || m_draft->profileID != profileID)
            continue;
        const QuickInputDraft::Row* row = m_draft->row(fieldID);
        // A row the user has typed into keeps what they typed.
        if (!row || !row->value.isEmpty())
            continue;
        // Changed on a copy and handed to setDraft(), so that the arrival of a secret is announced
        // like any other edit.
        QuickInputDraft draft = *m_draft;
        draft.row(fieldID)->value = *secret;
        m_unloadedSecretRows.remove(fieldID);
        setDraft(std::move(draft));
    }
}

// New rows go to the end with a blank value. A password starts as secret, and an otp starts as not
// saved, so its value lives only in the session; both can be changed through setDraftField(). The
// profile itself is untouched until the draft is saved.
void QuickInputViewModel::addDraftField(QuickInputFieldKind kind)
{
    if (!m_draft)
        return;
    QuickInputDraft draft = *m_draft;
    draft.rows.append({QuickInputField({.id = QUuid::createUuid(),
                                        .kind = kind,
                                        .label = title(kind),
                                        .isSecret = kind == QuickInputFieldKind::password,
                                        .savesValue = kind != QuickInputFieldKind::otp}),
                       QString()});
    setDraft(std::move(draft));
}

// Changes only how the field is kept; the text already in the row stays. Where that text ends up
// is decided by saveDraft() from the two flags.
void QuickInputViewModel::setDraftField(const QUuid& id, bool isSecret, bool savesValue)
{
    if (!m_draft || !m_draft->row(id))
        return;
    QuickInputDraft draft = *m_draft;
    QuickInputDraft::Row* row = draft.row(id);
    row->field = row->field.updating(isSecret, savesValue);
    setDraft(std::move(draft));
}

// Exchanges two rows and does not shift those between. For rows A, B, C, moving A by 1 gives B, A,
// C, while moving it by 2 gives C, B, A. In a list of three, moving the last row by 1 gives target
// 3, which is out of range, and nothing happens.
void QuickInputViewModel::moveDraftRow(const QUuid& id, int offset)
{
    if (!m_draft)
        return;
    const auto found = std::find_if(m_draft->rows.cbegin(), m_draft->rows.cend(),
                                    [&](const QuickInputDraft::Row& row) { return row.field.id() == id; });
    if (found == m_draft->rows.cend())
        return;
    const qsizetype index = found - m_draft->rows.cbegin();
    const qsizetype target = index + offset;
    if (target < 0 || target >= m_draft->rows.size())
        return;
    QuickInputDraft draft = *m_draft;
    draft.rows.swapItemsAt(index, target);
    setDraft(std::move(draft));
}

// Takes the row out of the draft only. The field's stored secret and session value stay until
// saveDraft() finds that the row is missing.
void QuickInputViewModel::removeDraftRow(const QUuid& id)
{
    if (!m_draft)
        return;
    QuickInputDraft draft = *m_draft;
    draft.rows.removeIf([&](const QuickInputDraft::Row& row) { return row.field.id() == id; });
    setDraft(std::move(draft));
}

// Turns the draft's rows into the profile's new fields, writing secrets first and the profile
// after them, so the profile does not come to name an account whose secret was refused. One save
// runs at a time. The flag stays set until the outdated secrets have been dealt with.
QCoro::Task<void> QuickInputViewModel::saveDraft()
{
    if (!m_draft || m_isSavingDraft || !profile(m_draft->profileID))
        co_return;
    setIsSavingDraft(true);
    // Later edits of the draft do not enter this save.
    const QuickInputDraft draft = *m_draft;
    const QSet<QUuid> unloaded = m_unloadedSecretRows;
    const QString name = draft.name.trimmed();
    const QList<QuickInputField> previousFields = profile(draft.profileID)->fields;
    // Starts with the accounts the profile used before; each one still needed is struck off below.
    // With fields A and B holding secrets, a draft that drops B and fills A leaves only B's
    // account to delete.
    QStringList accountsToDelete;
    for (const QuickInputField& field : previousFields)
        if (field.secretAccount() && !accountsToDelete.contains(*field.secretAccount()))
            accountsToDelete << *field.secretAccount();

    const QPointer<QuickInputViewModel> self(this);
    const std::shared_ptr<QuickInputSecretStoring> secrets = m_secrets;
    QList<QuickInputField> savedFields;
    QStringList written;
    for (const QuickInputDraft::Row& row : draft.rows) {
        const QuickInputField& field = row.field;
        if (!field.savesValue()) {
            setSessionValue(row.value, field.id());
            // The value is kept for the session only, so the field that goes into the profile must
            // carry neither text nor account; otherwise persist() would write them out.
            savedFields << field.updatingPlainValue(std::nullopt).updatingSecretAccount(std::nullopt);
            continue;
        }
        // The field is saved from now on, so a session value left from an earlier setting must not
        // linger.
        clearSessionValue(field.id());
        if (!field.isSecret()) {
            savedFields << field.updatingPlainValue(row.value);
            continue;
        }
        if (!row.value.isEmpty()) {
            const QString account = secretAccount(draft.profileID, field.id());
            const QString value = row.value;
            auto saving = runInBackground<std::expected<void, QuickInputSecretError>>(
                [secrets, value, account] { return secrets->save(value, account); }, userInitiatedPriority);
            const std::expected<void, QuickInputSecretError> saved = co_await saving;
            if (!self)
                co_return;
            if (!saved) {
                // The profile stays as it was and the draft stays open for another try.
                m_draftSaveFailure = Outcome::failed(E::SaveFailed{saved.error().message()});
                // Kept separately from the settings failure: a successful persist() must not take
                // away the message that the secret store refused a value.
                setOutcome(*m_draftSaveFailure);
                setIsSavingDraft(false);
                co_return;
            }
            savedFields << field.updatingSecretAccount(account);
            accountsToDelete.removeAll(account);
            // Remembered in case the profile is deleted during a later await; these accounts are
            // then the ones to remove.
            written << account;
        } else if (unloaded.contains(field.id()) && field.secretAccount()) {
            // Its saved secret never reached the draft, so the empty row says nothing about it.
            savedFields << field.updatingSecretAccount(field.secretAccount());
            accountsToDelete.removeAll(*field.secretAccount());
        } else {
            // The row was loaded or edited and is blank now, so the secret is given up: the field
            // loses its account, which stays on the list to delete.
            savedFields << field.updatingSecretAccount(std::nullopt);
        }
    }
    // Fields dropped from the draft have no row above to clear their session value, so it is done
    // here.
    for (const QuickInputField& field : previousFields)
        if (!draft.row(field.id()))
            clearSessionValue(field.id());

    // Deleted while the Keychain was busy: nothing is stored, and the items written since belong
    // to no profile any more, so they leave with it.
    if (!profile(draft.profileID)) {
        auto removing = deleteSecrets(written);
        co_await removing;
        if (self)
            setIsSavingDraft(false);
        co_return;
    }
    // Read again after the awaits, not taken from the start of the save, so changes made to other
    // profiles meanwhile are kept. A name that is blank after trimming keeps the present one.
    QList<QuickInputProfile> profiles = m_profiles;
    for (QuickInputProfile& candidate : profiles) {
        if (candidate.id != draft.profileID)
            continue;
        candidate = QuickInputProfile{candidate.id, name.isEmpty() ? candidate.name : name, savedFields};
        break;
    }
    setProfiles(std::move(profiles));
    // Saved at last: the refusal of an earlier try no longer holds (a later outcome stays).
    if (m_draftSaveFailure && m_outcome == m_draftSaveFailure)
        setOutcome(std::nullopt);
    // The earlier refusal is settled before persist(), which may publish a SaveFailed of its own;
    // clearing afterwards could wipe that one if the two were equal.
    m_draftSaveFailure.reset();
    persist();
    setDraft(std::nullopt);
    // Comes last, when the profile's new fields no longer name these accounts.
    auto deleting = deleteSecrets(accountsToDelete);
    co_await deleting;
    if (self)
        setIsSavingDraft(false);
}

// MARK: session values

void QuickInputViewModel::setSessionValue(const QString& value, const QUuid& fieldID)
{
    if (value.isEmpty()) {
        clearSessionValue(fieldID);
        return;
    }
    m_sessionValues.insert(fieldID, value);
    if (!m_sessionFieldIDs.contains(fieldID)) {
        m_sessionFieldIDs.insert(fieldID);
        emit sessionFieldIDsChanged();
    }
}

// Harmless for a field without a session value: nothing is removed and no signal goes out.
// saveDraft() and deleteProfile() rely on this and call it without checking.
void QuickInputViewModel::clearSessionValue(const QUuid& fieldID)
{
    m_sessionValues.remove(fieldID);
    if (m_sessionFieldIDs.remove(fieldID))
        emit sessionFieldIDsChanged();
}

} // namespace quorvel

#include "moc_QuickInputViewModel.cpp"
