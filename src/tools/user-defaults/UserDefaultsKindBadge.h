#pragma once

#include "values/StructuredValue.h"

#include <QWidget>

namespace quorvel {

// The capsule at a row's end naming the value's kind, with a lock for the kinds the editor only
// shows. One accessibility element: "Dictionary, read-only".
class UserDefaultsKindBadge : public QWidget {
    Q_OBJECT
public:
    explicit UserDefaultsKindBadge(StructuredValue::Kind kind, QWidget* parent = nullptr);

    StructuredValue::Kind kind() const { return m_kind; }
    void setKind(StructuredValue::Kind kind);
    bool isReadOnly() const;

    // "String", "Int", "Double", "Bool", "Date", "Data", "Array", "Dictionary", "Null".
    static QString text(StructuredValue::Kind kind);
    static bool isReadOnly(StructuredValue::Kind kind);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();

    StructuredValue::Kind m_kind;
};

} // namespace quorvel
