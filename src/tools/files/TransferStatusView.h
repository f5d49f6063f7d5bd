#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quorvel {

class FileBridgeViewModel;

// The bottom of the Files panel: where the current transfer stands. Nothing while idle, a busy
// row while it is checked or runs, a result card with one line per item once it ended, and an
// error card when it could not start.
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

private:
    void render();

    FileBridgeViewModel& m_model;
    Actions m_actions;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
};

} // namespace quorvel
