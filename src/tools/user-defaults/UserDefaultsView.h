#pragma once

#include "tools/user-defaults/UserDefaultsEditableKind.h"
#include "tools/user-defaults/UserDefaultsEntry.h"
#include "tools/user-defaults/UserDefaultsTarget.h"

#include "selection/TargetContext.h"
#include "simulator/SimulatorDevice.h"
#include "ui-kit/StatusBanner.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class EmptyStateView;
class SecondaryIconButton;
class SwitchToggle;
class UserDefaultsKeyList;
class UserDefaultsKeyListModel;
class UserDefaultsRow;
class UserDefaultsViewModel;

// The UserDefaults panel: the target, then the search field with Refresh, Add key and the More
// actions menu, the add-key form, the outcome banner, the preferences (or the state that stands
// for them), and the "About Editing" note. It holds only its own input state; every read and
// change is the model's. Once shown it follows the current target and loads it by itself.
class UserDefaultsView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The Apps tool's picker for the target's app row.
        AppPickerFactory makeAppPicker{};
    };

    // What stands in the content area.
    enum class Content { nothing, reading, noPreferences, noMatch, list, failed };

    UserDefaultsView(UserDefaultsViewModel& model, Options options, QWidget* parent = nullptr);
    ~UserDefaultsView() override;

    UserDefaultsViewModel& model() const { return m_model; }

    // View state.
    const std::optional<QString>& editingKey() const { return m_editingKey; }
    const QString& editText() const { return m_editText; }
    const std::optional<QString>& expandedKey() const { return m_expandedKey; }
    bool isAdding() const { return m_isAdding; }
    const QString& newKey() const { return m_newKey; }
    UserDefaultsEditableKind newKind() const { return m_newKind; }
    const QString& newText() const { return m_newText; }
    bool newBool() const { return m_newBool; }
    const std::optional<QString>& pendingDeleteKey() const { return m_pendingDeleteKey; }
    // The add form's value: the switch for a Boolean, else the typed text parsed as the kind.
    std::expected<StructuredValue, UserDefaultsError> candidateValue() const;
    Content content() const { return m_content; }

    // What is shown now.
    TargetContext* targetContext() const { return m_targetContext; }
    EmptyStateView* unavailableState() const { return m_unavailable; }
    QWidget* body() const { return m_body; }
    QLineEdit* searchField() const { return m_search; }
    SecondaryIconButton* refreshButton() const { return m_refresh; }
    SecondaryIconButton* addKeyButton() const { return m_addKey; }
    QToolButton* moreButton() const { return m_more; }
    QAction* clearAllAction() const { return m_clearAll; }
    QWidget* addForm() const { return m_addForm; }
    QLineEdit* newKeyField() const { return m_newKeyField; }
    QComboBox* kindPicker() const { return m_kindPicker; }
    QLineEdit* newValueField() const { return m_newValueField; }
    SwitchToggle* newBoolSwitch() const { return m_newBoolSwitch; }
    QPushButton* addFormCancelButton() const { return m_addCancel; }
    QPushButton* addButton() const { return m_addButton; }
    QLabel* validationLine() const { return m_validation; }
    StatusBanner* outcomeBanner() const { return m_banner; }
    // The content area's state view while one shows (reading, no preferences, no match, failed).
    QWidget* contentState() const { return m_contentState; }
    QWidget* keyList() const { return m_keyList; }
    QLabel* countLine() const { return m_countLabel; }
    QProgressBar* countProgress() const { return m_countProgress; }
    // The rows: a list that paints them, with a widget only for the row being edited and the
    // expanded one.
    UserDefaultsKeyList* keyRows() const { return m_keyRows; }
    // The keys listed, in their order.
    QStringList shownKeys() const;
    // The widget of the row being edited or expanded; none for any other row.
    UserDefaultsRow* openRow(const QString& key) const;
    QToolButton* aboutDisclosure() const { return m_aboutDisclosure; }
    QWidget* aboutContent() const { return m_aboutContent; }
    QMessageBox* clearAllConfirmation() const { return m_clearConfirmation; }
    QMessageBox* deleteConfirmation() const { return m_deleteConfirmation; }

    // The panel's actions, as its controls start them.
    void refresh();
    void toggleAddForm();
    void cancelAddForm();
    // The list takes the keyboard, on the row of that key.
    void focusKey(const QString& key);
    void pressAdd();
    void requestClearAll();
    // The rows' actions.
    void clickRow(const UserDefaultsEntry& entry);
    void beginEditing(const UserDefaultsEntry& entry);
    void setEditText(const QString& text);
    void cancelEditing();
    void saveEdit(const QString& key, const StructuredValue& value);
    void flipSwitch(const QString& key);
    void toggleFavorite(const QString& key);
    void requestDelete(const QString& key);
    // A row's context menu as it would open now; none for a key not listed. The caller owns it.
    QMenu* makeRowMenu(const QString& key, QWidget* parent);

    // Texts.
    static QString countText(qsizetype total, qsizetype shown);
    static QString clearAllTitle(const std::optional<UserDefaultsTarget>& target);
    static QString deleteTitle(const std::optional<QString>& key);
    static QString noMatchTitle(const QString& searchText);
    static QString noPreferencesTitle(const std::optional<UserDefaultsTarget>& target);
    static const QString unavailableTitle;
    static const QString clearAllMessage;
    static const QString aboutEditingText;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeAddForm(QWidget* parent);
    QWidget* makeKeyList(QWidget* parent);
    QWidget* makeAbout(QWidget* parent);
    void render();
    void renderHeader();
    void renderAddForm();
    void renderBanner();
    void renderContent();
    void renderRows();
    void followTarget();
    void bootedDevicesChanged();
    void syncClearAllConfirmation();
    void syncDeleteConfirmation();
    bool canAdd() const;

    UserDefaultsViewModel& m_model;
    Options m_options;

    // View state.
    std::optional<QString> m_editingKey;
    QString m_editText;
    int m_editGeneration = 0;
    std::optional<QString> m_expandedKey;
    bool m_isAdding = false;
    QString m_newKey;
    UserDefaultsEditableKind m_newKind = UserDefaultsEditableKind::string;
    QString m_newText;
    bool m_newBool = false;
    std::optional<QString> m_pendingDeleteKey;
    // The target the last target run was for; none before the first.
    std::optional<std::optional<UserDefaultsTarget>> m_trackedTarget;
    std::optional<QList<SimulatorDevice>> m_lastBooted;
    Content m_content = Content::nothing;
    QString m_contentKey; // the state view's text, to tell when it must be made again

    QVBoxLayout* m_column = nullptr;
    TargetContext* m_targetContext = nullptr;
    EmptyStateView* m_unavailable = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyColumn = nullptr;
    QLineEdit* m_search = nullptr;
    SecondaryIconButton* m_refresh = nullptr;
    SecondaryIconButton* m_addKey = nullptr;
    QToolButton* m_more = nullptr;
    QAction* m_clearAll = nullptr;
    QWidget* m_addForm = nullptr;
    QLineEdit* m_newKeyField = nullptr;
    QComboBox* m_kindPicker = nullptr;
    QLineEdit* m_newValueField = nullptr;
    SwitchToggle* m_newBoolSwitch = nullptr;
    QPushButton* m_addCancel = nullptr;
    QPushButton* m_addButton = nullptr;
    QLabel* m_validation = nullptr;
    QWidget* m_bannerSlot = nullptr;
    QPointer<StatusBanner> m_banner;
    QWidget* m_contentSlot = nullptr;
    QPointer<QWidget> m_contentState;
    QWidget* m_keyList = nullptr;
    QLabel* m_countLabel = nullptr;
    QProgressBar* m_countProgress = nullptr;
    // What the rows were last made from.
    struct RowsInput {
        int entriesGeneration = 0;
        QString searchText;
        QSet<QString> favorites;
        bool canChange = false;
        std::optional<QString> editingKey;
        std::optional<QString> expandedKey;
        QString editText;
        int editGeneration = 0;
        bool operator==(const RowsInput&) const = default;
    };
    std::optional<RowsInput> m_rowsInput;
    // The first listing of a domain at least this long waits for the panel's next paint.
    static constexpr std::size_t deferredListingFrom = 1000;
    enum class FirstListing { notYet, queued, done };
    FirstListing m_firstListing = FirstListing::notYet;
    UserDefaultsKeyListModel* m_keyRowsModel = nullptr;
    UserDefaultsKeyList* m_keyRows = nullptr;
    QToolButton* m_aboutDisclosure = nullptr;
    QWidget* m_aboutContent = nullptr;
    QPointer<QMessageBox> m_clearConfirmation;
    QPointer<QMessageBox> m_deleteConfirmation;
};

} // namespace quorvel
