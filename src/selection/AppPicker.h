#pragma once

#include "simulator/SimulatorApp.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QListView;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace quorvel {

class SharedTargetSelection;

// The compact menu that chooses the target app among the chosen simulator's installed apps, held
// in a list of bounded height however many there are. It keeps nothing of its own: every render
// reads the shared selection and app list, so a choice made anywhere shows here at once, and a
// choice made here holds in every tool.
class AppPicker : public QWidget {
    Q_OBJECT
public:
    enum class Shown { needsSimulator, emptyList, menu };

    explicit AppPicker(SharedTargetSelection& selection, QWidget* parent = nullptr);

    // An app's name wherever one is shown: its display name, else its bundle identifier.
    static QString appName(const SimulatorApp& app);

    // Reloads the app list of the simulator chosen at this moment; nothing without one. Does not
    // wait for the listing, and does not hold back a second refresh while one runs.
    void refresh();

    // What is shown now.
    Shown shown() const { return m_shown; }
    // "Select a simulator first", or the empty list's error or "No installed apps found".
    QLabel* messageLabel() const { return m_message; }
    // The empty list's "Refresh apps" button.
    QToolButton* refreshButton() const { return m_refreshButton; }
    QToolButton* menuButton() const { return m_menuButton; }
    QMenu* menu() const { return m_menu; }
    // The menu's list of apps, above "Refresh".
    QListView* list() const { return m_list; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    // The menu's "Refresh" entry.
    QAction* refreshAction() const { return m_refreshAction; }

private:
    void render();
    void renderContent();
    void renderEmptyList(QWidget* content, const QString& text);
    void renderMenu(QWidget* content, const QList<SimulatorApp>& listed);

    SharedTargetSelection& m_selection;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    Shown m_shown = Shown::needsSimulator;
    QLabel* m_message = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QToolButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QAction* m_refreshAction = nullptr;
};

} // namespace quorvel
