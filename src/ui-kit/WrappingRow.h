#pragma once

#include <QLayout>
#include <QList>

namespace quorvel {

// A row of controls, left to right, that goes on to a further line when its width runs out (a
// squeezed card) instead of pressing the controls under their size. Items added with
// `addTrailingWidget` sit at the far end of their line, as after a stretch.
class WrappingRow : public QLayout {
public:
    explicit WrappingRow(QWidget* parent = nullptr, int spacing = 6);
    ~WrappingRow() override;

    void addTrailingWidget(QWidget* widget);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measures unless `apply`); answers the height used.
    int arrange(const QRect& rect, bool apply) const;

    struct Entry {
        QLayoutItem* item;
        bool trailing;
    };
    QList<Entry> m_entries;
    int m_spacing;
};

} // namespace quorvel
