#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quorvel {

// The save and folder panels of the capture tools, modal on the main thread; nothing when
// cancelled. Panels take them as functions, so tests answer in their place.
struct CaptureFileDialogs {
    // directory, suggested name -> the chosen file.
    using ChooseSaveFile =
        std::function<std::optional<QString>(QWidget* parent, const QString& directory, const QString& name)>;
    // directory -> the chosen folder.
    using ChooseFolder = std::function<std::optional<QString>(QWidget* parent, const QString& directory)>;

    // A save panel that accepts only files of one type: "PNG image", "png".
    static ChooseSaveFile saveFile(const QString& typeName, const QString& suffix);
    static ChooseFolder folder();
};

} // namespace quorvel
