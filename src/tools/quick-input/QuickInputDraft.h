#pragma once

#include "tools/quick-input/QuickInputField.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace quorvel {

// The editable copy of one profile: its name and its fields with their values as typed. A secret
// value is here only while the draft is open.
struct QuickInputDraft {
    struct Row {
        QuickInputField field; // its id identifies the row
        QString value;
        bool operator==(const Row&) const = default;
    };

    QUuid profileID;
    QString name;
    QList<Row> rows;

    const Row* row(const QUuid& fieldID) const;
    Row* row(const QUuid& fieldID);

    bool operator==(const QuickInputDraft&) const = default;
};

} // namespace quorvel
