/*
 * Renders a widget into a paint device that keeps its text runs and discards shapes and pixmaps,
 * and scans strings for characters that disturb text direction. QPainter calls the recorder's
 * engine, which appends each text item to a list the device owns, and that list is handed back
 * once rendering is done.
 */
#include "DrawnText.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>
#include <QWidget>

#include <algorithm>

namespace quorvel::test {
namespace {

class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size) : m_engine(m_drawn), m_size(size) { }
    ~TextRecorder() override = default;
    const QList<DrawnText>& drawn() const { return m_drawn; }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Millimetres at the 96 dpi reported below, in whole numbers: 96 pixels give 96 * 254
            // / 960 = 25.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QList<DrawnText>& drawn) : QPaintEngine(AllFeatures), m_drawn(drawn) { }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override { }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { }
        void drawPath(const QPainterPath&) override { }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { }
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            // The painter's transform turns the item's local point into device coordinates: (4,
            // 12) under a translation of (10, 20) is kept as (14, 32).
            m_drawn.append(
                {item.text(), state->transform().map(at), bool(item.renderFlags() & QTextItem::RightToLeft)});
        }
        Type type() const override { return User; }

    private:
        QList<DrawnText>& m_drawn;
    };

    QList<DrawnText> m_drawn;
    // Mutable because the const paintEngine() must return a non-const pointer; it refers to
    // m_drawn, so both must live equally long.
    mutable Engine m_engine;
    QSize m_size;
};

bool isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    // U+2068 and U+2069 are left out on purpose: hasUnsafeDirectionControl counts them as a pair.
    return (u >= 0x202A && u <= 0x202E) || u == 0x2066 || u == 0x2067 || u == 0x200E || u == 0x200F || u == 0x061C
        || (u < 0x20 && u != u'\n' && u != u'\t');
}

} // namespace

bool hasDirectionControl(const QString& text)
{
    return std::ranges::any_of(text, isDirectionControl);
}

bool hasUnsafeDirectionControl(const QString& text)
{
    int open = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isDirectionControl(c))
            return true;
        if (u == 0x2068)
            ++open;
        else if (u == 0x2069 && --open < 0)
            return true;
    }
    return false;
}

QList<DrawnText> drawnTexts(QWidget& widget, bool withChildren)
{
    TextRecorder recorder(widget.size());
    widget.render(&recorder, QPoint(), QRegion(),
                  withChildren ? QWidget::DrawWindowBackground | QWidget::DrawChildren : QWidget::RenderFlags());
    // Copied into the returned list, since drawn() refers to a member of the local recorder.
    return recorder.drawn();
}

} // namespace quorvel::test
