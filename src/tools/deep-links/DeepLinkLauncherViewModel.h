#pragma once

#include "tools/deep-links/AppURLSchemeService.h"
#include "tools/deep-links/DeepLinkError.h"
#include "tools/deep-links/DeepLinkFavoriteStore.h"
#include "tools/deep-links/DeepLinkHistoryStore.h"
#include "tools/deep-links/DeepLinkLauncherService.h"
#include "tools/deep-links/DeepLinkOpenState.h"
#include "tools/deep-links/DeepLinkSchemePhase.h"

#include "selection/SharedTargetSelection.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>
#include <stop_token>
#include <variant>

namespace quorvel {

// The Open URL tool: the URL field's text, the last open and the simulator it belongs to, copies of
// the recent and favourite URLs, the error of the last side operation, and the URL schemes of the
// selected app with the one chosen. Opens on the shared selection's simulator, one open at a time,
// and records successful opens. One per process, kept for its life; main thread only.
//
// Operations never throw and never return a result: what they leave in the observed state is the
// outcome. The panel, the list rows, the favourite sheet and the command palette drive it; they
// also call the stores directly and then refresh `recents` or `favorites`.
class DeepLinkLauncherViewModel : public QObject {
    Q_OBJECT
public:
    // The last scheme read and the scheme chosen among its result.
    struct SchemeRecord {
        struct Loaded {
            QList<DeclaredURLScheme> schemes;
            bool operator==(const Loaded&) const = default;
        };
        struct Failed {
            AppURLSchemeError error;
            bool operator==(const Failed&) const = default;
        };
        struct Loading {
            bool operator==(const Loading&) const = default;
        };
        using Phase = std::variant<Loaded, Failed, Loading>;

        DeepLinkSchemeTarget target;
        Phase phase = Loading{};
        std::optional<QString> selectedSchemeID; // lower-cased
        bool operator==(const SchemeRecord&) const = default;
    };

    DeepLinkLauncherViewModel(SharedTargetSelection& selection, DeepLinkLauncherService launcherService,
                              DeepLinkHistoryStore historyStore, DeepLinkFavoriteStore favoriteStore,
                              AppURLSchemeService schemeService, QObject* parent = nullptr);
    ~DeepLinkLauncherViewModel() override;

    SharedTargetSelection& sharedSelection() const { return m_selection; }
    const DeepLinkLauncherService& launcherService() const { return m_launcherService; }
    const AppURLSchemeService& schemeService() const { return m_schemeService; }
    const DeepLinkHistoryStore& historyStore() const { return m_historyStore; }
    const DeepLinkFavoriteStore& favoriteStore() const { return m_favoriteStore; }

    // Observed state; each setter announces only a real change.
    const DeepLinkOpenState& state() const { return m_state; }
    const std::optional<QString>& stateSimulatorUDID() const { return m_stateSimulatorUDID; }
    const QString& urlInput() const { return m_urlInput; }
    void setUrlInput(const QString& text);
    const QList<DeepLinkHistoryEntry>& recents() const { return m_recents; }
    void setRecents(const QList<DeepLinkHistoryEntry>& recents);
    const QList<DeepLinkFavorite>& favorites() const { return m_favorites; }
    void setFavorites(const QList<DeepLinkFavorite>& favorites);
    // What the first read of the favourites set aside as unreadable, for the panel to say.
    const QString& favoritesNotice() const { return m_favoritesNotice; }
    void setFavoritesNotice(const QString& notice);
    const std::optional<DeepLinkError>& operationError() const { return m_operationError; }
    void setOperationError(const std::optional<DeepLinkError>& error);
    // Announced on every assignment, and when the chosen scheme changes in place.
    const std::optional<SchemeRecord>& schemeRecord() const { return m_schemeRecord; }
    int schemeGeneration() const { return m_schemeGeneration; }
    // The scheme and "://" the model itself last wrote into the field.
    const std::optional<QString>& generatedStub() const { return m_generatedStub; }

    // Derived on every read from the state above and the shared selection.
    // `state`, or idle while it belongs to a simulator that is not the selected one.
    DeepLinkOpenState displayedState() const;
    // Not opening, a simulator selected and the field's text valid; booting is not looked at.
    bool canOpen() const;
    std::optional<DeepLinkSchemeTarget> schemeTarget() const;
    std::optional<DeepLinkSchemeRequestKey> schemeRequestKey() const;
    DeepLinkSchemePhase schemePhase() const;
    std::optional<DeclaredURLScheme> selectedScheme() const;
    // The selected app's display name, else its bundle identifier; none without an app.
    std::optional<QString> selectedAppName() const;
    // The field is blank, or still holds exactly the stub the model wrote.
    bool canReplaceURLWithStub() const;

    // Opens the text on the selected simulator when it is booted, then records it among the
    // recents. Ignored while an open runs. Callers put the same text into the field first.
    QCoro::Task<void> openCurrentURL(QString text);
    // Puts the entry's URL into the field; opens nothing.
    void editRecent(const DeepLinkHistoryEntry& entry);
    // Chooses one of the loaded schemes, and writes it with "://" into a blank or untouched field.
    void selectScheme(const DeclaredURLScheme& scheme);
    // Reads the selected app's schemes; only the newest read stores its result. Keeps the earlier
    // choice for the same target, else takes the first scheme, and may prefill the field.
    QCoro::Task<void> loadSchemes(std::stop_token stop = {});

signals:
    void stateChanged();
    void stateSimulatorUDIDChanged();
    void urlInputChanged();
    void recentsChanged();
    void favoritesChanged();
    void favoritesNoticeChanged();
    void operationErrorChanged();
    void schemeRecordChanged();
    void schemeGenerationChanged();
    void generatedStubChanged();

private:
    // Both change before either is announced.
    void setState(DeepLinkOpenState state, std::optional<QString> simulatorUDID);
    void setSchemeRecord(SchemeRecord record);
    void setSchemeGeneration(int generation);
    void setGeneratedStub(std::optional<QString> stub);
    // Writes the scheme with "://" into the field when the field may take it.
    void writeStub(const DeclaredURLScheme& scheme);

    SharedTargetSelection& m_selection;
    DeepLinkLauncherService m_launcherService;
    DeepLinkHistoryStore m_historyStore;
    DeepLinkFavoriteStore m_favoriteStore;
    AppURLSchemeService m_schemeService;

    DeepLinkOpenState m_state;
    std::optional<QString> m_stateSimulatorUDID;
    QString m_urlInput;
    QList<DeepLinkHistoryEntry> m_recents;
    QList<DeepLinkFavorite> m_favorites;
    QString m_favoritesNotice;
    std::optional<DeepLinkError> m_operationError;
    std::optional<SchemeRecord> m_schemeRecord;
    int m_schemeGeneration = 0;
    std::optional<QString> m_generatedStub;
};

} // namespace quorvel
