#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {

// Points, sizes and rectangles in the Mac's coordinate space (origin bottom left, y up), with the Mac's
// rectangle rules: a null rectangle (the result of a missed intersection) is distinct from an empty one,
// edges are read from the standardized rectangle, and contains() excludes the maximum edges.

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) { }
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} { }

    static constexpr Rect null()
    {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return Rect(inf, inf, 0, 0);
    }
    static constexpr Rect zero() { return Rect(); }

    bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
    // Null rectangles are empty too.
    bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

    Rect standardized() const
    {
        if (isNull())
            return *this;
        Rect r = *this;
        if (r.size.width < 0) {
            r.origin.x += r.size.width;
            r.size.width = -r.size.width;
        }
        if (r.size.height < 0) {
            r.origin.y += r.size.height;
            r.size.height = -r.size.height;
        }
        return r;
    }

    double minX() const { return standardized().origin.x; }
    double minY() const { return standardized().origin.y; }
    double maxX() const
    {
        const Rect r = standardized();
        return r.origin.x + r.size.width;
    }
    double maxY() const
    {
        const Rect r = standardized();
        return r.origin.y + r.size.height;
    }
    double midX() const
    {
        const Rect r = standardized();
        return r.origin.x + r.size.width / 2;
    }
    double midY() const
    {
        const Rect r = standardized();
        return r.origin.y + r.size.height / 2;
    }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }

    bool contains(Point p) const
    {
        if (isEmpty())
            return false;
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    // Shrinks by dx on the left and right and dy at the bottom and top; null when nothing is left.
    Rect insetBy(double dx, double dy) const
    {
        if (isNull())
            return *this;
        Rect r = standardized();
        r.origin.x += dx;
        r.origin.y += dy;
        r.size.width -= 2 * dx;
        r.size.height -= 2 * dy;
        if (r.size.width < 0 || r.size.height < 0)
            return null();
        return r;
    }

    Rect offsetBy(double dx, double dy) const
    {
        if (isNull())
            return *this;
        Rect r = standardized();
        r.origin.x += dx;
        r.origin.y += dy;
        return r;
    }

    // Rectangles that only touch give a rectangle of zero width or height; disjoint ones give null.
    Rect intersection(const Rect& other) const
    {
        if (isNull() || other.isNull())
            return null();
        const double x1 = std::max(minX(), other.minX());
        const double x2 = std::min(maxX(), other.maxX());
        const double y1 = std::max(minY(), other.minY());
        const double y2 = std::min(maxY(), other.maxY());
        if (x2 < x1 || y2 < y1)
            return null();
        return Rect(x1, y1, x2 - x1, y2 - y1);
    }

    bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

    // Null is the identity; empty rectangles that are not null still count.
    Rect united(const Rect& other) const
    {
        if (isNull())
            return other.standardized();
        if (other.isNull())
            return standardized();
        const double x1 = std::min(minX(), other.minX());
        const double x2 = std::max(maxX(), other.maxX());
        const double y1 = std::min(minY(), other.minY());
        const double y2 = std::max(maxY(), other.maxY());
        return Rect(x1, y1, x2 - x1, y2 - y1);
    }

    bool operator==(const Rect& other) const
    {
        if (isNull() || other.isNull())
            return isNull() && other.isNull();
        const Rect a = standardized();
        const Rect b = other.standardized();
        return a.origin == b.origin && a.size == b.size;
    }
};

} // namespace quorvel
