#pragma once

#include <QAbstractButton>

class QPainter;

namespace quorvel {

// An on/off switch: a rounded track with a sliding knob, checkable like a check box. `small` is
// the small control size, otherwise the smallest.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { small, mini };

    explicit SwitchToggle(Size size = Size::small, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The track; the widget is larger by the focus ring's margin all round.
    static QSize size(Size size);
    // Room for the focus ring outside the track, clear of it by a pixel.
    static constexpr int ringMargin = 3;
    // Draws a switch centred in `area`, with its focus ring outside the track; the key list paints
    // its rows' switches with it.
    static void paint(QPainter& painter, const QRectF& area, Size size, bool checked, bool enabled, bool focused,
                      const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Size m_size;
};

} // namespace quorvel
