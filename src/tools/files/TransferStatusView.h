#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace quorvel {

class FileBridgeViewModel;
class WordWrapLabel;

// The bottom of the Files panel: where the current transfer stands. Nothing while idle, a busy
// row while it is checked or runs, a result card with one line per item once it ended, and an
// error card when it could not start; under it, where a revealed item is when nothing could show it.
class TransferStatusView : public QWidget {
    Q_OBJECT
public:
    // What the delivered copies' buttons do; each absent one has a default.
    struct Actions {
        // "Reveal in File Manager": selects the copy in the file manager, or opens its folder.
        std::function<void(const QString& path)> reveal;
        // "Copy Path": leaves exactly the path, as plain text, on the clipboard.
        std::function<void(const QString& path)> copyPath;
    };

    explicit TransferStatusView(FileBridgeViewModel& model, Actions actions = {}, QWidget* parent = nullptr);

    // A reveal this panel hands to the file manager: when nothing could show `path`, the note
    // under the status says where it is.
    void expectReveal(const QString& path);
    WordWrapLabel* revealNote() const { return m_revealNote; }
    // The button that starts the transfers: the running transfer's Cancel stands in for it.
    void setStartButton(QWidget* button) { m_startButton = button; }

private:
    void render();

    FileBridgeViewModel& m_model;
    Actions m_actions;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    WordWrapLabel* m_revealNote = nullptr;
    QString m_revealedPath;
    QPointer<QWidget> m_startButton;
};

} // namespace quorvel
