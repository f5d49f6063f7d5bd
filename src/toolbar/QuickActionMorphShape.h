#pragma once

#include <QPainterPath>
#include <QRectF>

#include <optional>

namespace quorvel {

// The frames of the Quick Actions panel morph, in the shell's own coordinates (origin at the top
// left of the shell's window, y down).
struct QuickActionMorphGeometry {
    QRectF source; // the Quick Actions cell
    QRectF island; // the island that holds the cell
    QRectF panel; // the tool panel
    double panelCornerRadius = 14;
};

// The black shape that grows out of a Quick Actions cell into the tool panel, at a progress from 0
// (the cell) through 1 (a pill reaching into the panel) and 2 (the panel joined to the cell by a
// neck) to 3 (the panel alone). Progress outside 0...3 draws the nearest end; NaN draws 0.
struct QuickActionMorphShape {
    struct Parts {
        bool panelToRight = true;
        double edgeX = 0;
        double anchorY = 0;
        std::optional<QRectF> pill;
        std::optional<QRectF> body;
        double bodyCornerRadius = 0;
        std::optional<double> waist; // none while there is no body
        bool drawsNeck() const { return waist && *waist > 0.5; }
    };

    double progress = 0;
    QuickActionMorphGeometry geometry;

    Parts parts() const;
    // The island's outline where the cell sits, cut to the cell.
    QPainterPath cellPart() const;
    std::optional<QPainterPath> neck() const;
    QPainterPath path() const;

    static double smoothstep(double u) { return u * u * (3 - 2 * u); }
};

} // namespace quorvel
