#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QUrl;

namespace quorvel {

class SoftwareUpdateModel;

// The "Software Update" window: what the last check found, and the download of a newer release.
// It follows the model; closing it leaves the model as it is.
class SoftwareUpdateWindow : public QDialog {
    Q_OBJECT
public:
    explicit SoftwareUpdateWindow(SoftwareUpdateModel& model, std::function<void(const QUrl&)> openURL = {},
                                  QWidget* parent = nullptr);

    QLabel* headline() const { return m_headline; }
    QLabel* message() const { return m_message; }
    QPushButton* downloadButton() const { return m_download; }
    QPushButton* releaseNotesButton() const { return m_releaseNotes; }
    QPushButton* closeButton() const { return m_close; }
    QProgressBar* progress() const { return m_progress; }

private:
    void render();

    SoftwareUpdateModel& m_model;
    std::function<void(const QUrl&)> m_openURL;
    QLabel* m_headline = nullptr;
    QLabel* m_message = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_releaseNotes = nullptr;
    QPushButton* m_download = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace quorvel
