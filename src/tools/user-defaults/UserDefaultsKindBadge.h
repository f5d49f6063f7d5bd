#pragma once

#include "values/StructuredValue.h"

#include <QWidget>

class QPainter;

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
    // "Dictionary, read-only".
    static QString accessibleNameFor(StructuredValue::Kind kind);
    static QString toolTipFor(StructuredValue::Kind kind);
    // The capsule's size and look in a font; the key list paints its rows' badges with them.
    static QSize size(StructuredValue::Kind kind, const QFont& font);
    static void paint(QPainter& painter, const QRectF& area, StructuredValue::Kind kind, const QFont& font,
                      const QPalette& palette, qreal devicePixelRatio);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void describe();

    StructuredValue::Kind m_kind;
};

} // namespace quorvel
