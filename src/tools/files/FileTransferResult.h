#pragma once

#include "platform/CaseValue.h"
#include "tools/files/DroppedFile.h"
#include "tools/files/FileBridgeAction.h"
#include "tools/files/FileBridgeError.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// The cases of FileTransferProgress.
struct FileTransferProgressCases {
    // Work on one file has started; fileIndex counts from 1.
    struct Processing {
        int fileIndex = 0;
        int totalFiles = 0;
        QString filename;
        bool operator==(const Processing&) const = default;
    };
    struct Preparing {
        bool operator==(const Preparing&) const = default;
    };
    struct ResolvingContainer {
        bool operator==(const ResolvingContainer&) const = default;
    };
    struct Done {
        bool operator==(const Done&) const = default;
    };

    using Case = std::variant<Processing, Preparing, ResolvingContainer, Done>;
};

// What a running transfer reports.
struct FileTransferProgress : public CaseValue<FileTransferProgressCases> {
    using CaseValue::CaseValue;

    // The busy row's text while transferring.
    QString text() const;
};

// The record of one finished transfer: one outcome for every file handed to it, in order.
struct FileTransferResult {
    struct Outcome {
        // Delivered; the final location of the copy for the app-sandbox actions.
        struct Success {
            std::optional<QString> destination;
            bool operator==(const Success&) const = default;
        };
        std::variant<Success, FileBridgeError> value;

        static Outcome success(std::optional<QString> destination = std::nullopt)
        {
            return {Success{std::move(destination)}};
        }
        static Outcome failure(FileBridgeError error) { return {std::move(error)}; }
        bool isSuccess() const { return std::holds_alternative<Success>(value); }
        const Success* succeeded() const { return std::get_if<Success>(&value); }
        const FileBridgeError* error() const { return std::get_if<FileBridgeError>(&value); }
        bool operator==(const Outcome&) const = default;
    };

    struct PerFile {
        DroppedFile file;
        Outcome outcome;
        bool operator==(const PerFile&) const = default;
    };

    FileBridgeAction action = FileBridgeAction::copyToDocuments;
    QList<PerFile> perFile;

    int succeededCount() const;
    QString summary() const;

    bool operator==(const FileTransferResult&) const = default;
};

} // namespace quorvel
