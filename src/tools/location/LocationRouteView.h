#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace quorvel {

class LocationRoutesViewModel;
class LocationRoutePreview;
class ProgressLine;
class QuorvelActionButton;
class SymbolTextLine;

// Where GPX files are dropped: a dashed rounded box that lights up while a drag of file URLs hovers
// over it, with "Choose GPX…", the reading line and an import failure with Dismiss.
class LocationRouteDropZone : public QWidget {
    Q_OBJECT
public:
    LocationRouteDropZone(LocationRoutesViewModel& model, std::function<void()> choose, QWidget* parent = nullptr);

    bool isDropTargeted() const { return m_isDropTargeted; }
    QPushButton* chooseButton() const { return m_choose; }
    ProgressLine* readingLine() const { return m_reading; }
    SymbolTextLine* failureLine() const { return m_failure; }
    QPushButton* dismissButton() const { return m_dismiss; }

    // What a drop of these URLs does: the first one is imported; none refuses the drop.
    bool acceptDrop(const QList<QUrl>& fileURLs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void render();
    void setDropTargeted(bool targeted);

    LocationRoutesViewModel& m_model;
    bool m_isDropTargeted = false;
    QPushButton* m_choose = nullptr;
    ProgressLine* m_reading = nullptr;
    QWidget* m_failureRow = nullptr;
    SymbolTextLine* m_failure = nullptr;
    QPushButton* m_dismiss = nullptr;
};

// The route mode of the Location tool: the drop zone, the loaded route's card with its outline,
// figures, notes, speed and Start Route, the command status, the running operations and the
// recently started routes.
class LocationRouteView : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The open panel; by default a file dialog for *.gpx.
        std::function<std::optional<QUrl>(QWidget* parent)> chooseGPXFile{};
        // Asks whether to clear the recent routes.
        std::function<bool(QWidget* parent)> confirmClearRecentRoutes{};
    };

    LocationRouteView(LocationRoutesViewModel& model, Options options, QWidget* parent = nullptr);

    LocationRouteDropZone* dropZone() const { return m_dropZone; }
    // The loaded route's card; null without a route.
    QWidget* routeCard() const { return m_card; }
    QLineEdit* speedField() const { return m_speedField; }
    QPushButton* gpxAverageButton() const { return m_gpxAverage; }
    QuorvelActionButton* startButton() const { return m_start; }
    QPushButton* clearRecentsButton() const { return m_clearRecents; }
    QWidget* recentList() const { return m_recentList; }

    // The texts of the card's figures and notes, as shown.
    static QString segmentsText(std::int64_t segmentCount, std::int64_t gapCount);
    static QString coordinatePairText(double latitude, double longitude);

private:
    void chooseFile();
    void renderCard();
    void renderSpeed();
    void renderRecents();
    void renderLoadButtons();

    LocationRoutesViewModel& m_model;
    Options m_options;
    LocationRouteDropZone* m_dropZone = nullptr;
    QVBoxLayout* m_cardSlot = nullptr;
    QPointer<QWidget> m_card;
    QLineEdit* m_speedField = nullptr;
    QPushButton* m_gpxAverage = nullptr;
    SymbolTextLine* m_speedProblem = nullptr;
    QuorvelActionButton* m_start = nullptr;
    QLabel* m_targetProblem = nullptr;
    QPushButton* m_clearRecents = nullptr;
    QVBoxLayout* m_recentSlot = nullptr;
    QPointer<QWidget> m_recentList;
    QList<QPushButton*> m_loadButtons;
};

} // namespace quorvel
