#pragma once

#include <QFileDialog>

namespace quorvel {

// The install chooser: a folder chooser that takes only a built .app (a folder whose name ends in
// ".app" in any letter case). Choosing another folder opens it instead.
class AppBundleChooser : public QFileDialog {
    Q_OBJECT
public:
    explicit AppBundleChooser(QWidget* parent = nullptr);

    static QString message() { return QStringLiteral("Choose a built .app for the simulator"); }
    static bool isAppBundleFolder(const QString& path);

    void accept() override;
};

} // namespace quorvel
