#pragma once
// Flat-coloured convex shapes in window pixels, gathered in drawing order and filled by scanlines into a
// PixelCanvas, anti-aliased: a pixel on an edge is blended by the share of it the shape covers.
// Ellipses and capsules are filled exactly, row by row; the round ends of rounded rectangles get as
// many sides as their size needs, and no more. A batch of many shapes is filled in bands of rows on a
// few worker threads at once: each pixel still gets the shapes that cover it in their order, so the
// picture is the same as from one thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/world/Color.h"

namespace Engine {

struct Quad;
class RowWorkers;

/// The rows [first, end) of a canvas that a fill may write; the rest are left alone.
struct RowBand {
    int first = 0;
    int end = 1 << 30;
};

/// An ARGB8888 picture the battlefield is painted into; a pixel's centre is at (x + 0.5, y + 0.5).
class PixelCanvas {
public:
    void Resize(int width, int height);
    void Clear(const Color& color);
    /// Fills the convex polygon `points` (either winding) with `color`, blended by its alpha and, when
    /// `smooth`, on the edges by the share of each pixel it covers; otherwise every pixel whose centre
    /// lies inside.
    void FillConvex(const Vector2* points, std::size_t count, const Color& color, bool smooth = true,
                    RowBand band = {});
    /// Fills the axis-aligned ellipse of radii `rx`, `ry` around `centre` the same way; nothing when a
    /// radius is not positive. The parts outside the canvas (and the band) are cut off.
    void FillEllipse(Vector2 centre, float rx, float ry, const Color& color, bool smooth = true,
                     RowBand band = {});
    /// Fills the points within `radius` of the segment from `a` to `b` the same way; the parts outside
    /// the canvas are cut off.
    void FillCapsule(Vector2 a, Vector2 b, float radius, const Color& color, bool smooth = true,
                     RowBand band = {});
    /// Blends `color` through a coverage mask (`width` x `height` bytes, rows from the top) placed with
    /// its top-left corner at (x, y); the parts outside the canvas are cut off.
    void BlendMask(int x, int y, int width, int height, const std::uint8_t* mask, const Color& color);

    int Width() const { return m_Width; }
    int Height() const { return m_Height; }
    const std::uint32_t* Pixels() const { return m_Pixels.data(); }
    std::uint32_t At(int x, int y) const { return m_Pixels[static_cast<std::size_t>(y) * m_Width + x]; }

private:
    int m_Width = 0;
    int m_Height = 0;
    std::vector<std::uint32_t> m_Pixels;
};

/// A corner of a triangle for a GPU renderer.
struct ShapeVertex {
    Vector2 position;
    Color color;
};

class ShapeBatch {
public:
    ShapeBatch();
    ~ShapeBatch();
    ShapeBatch(const ShapeBatch&) = delete;
    ShapeBatch& operator=(const ShapeBatch&) = delete;

    void Clear();
    bool Empty() const { return m_Shapes.empty(); }
    /// Whether the shapes added from now on are anti-aliased (the default) or filled by pixel centres,
    /// which is cheaper for crowds of small figures whose edges are a pixel or two long.
    void SetSmooth(bool smooth) { m_Smooth = smooth; }
    std::size_t ShapeCount() const { return m_Shapes.size(); }

    void Triangle(Vector2 a, Vector2 b, Vector2 c, const Color& color);
    void QuadShape(const Quad& quad, const Color& color);
    void RectShape(const Rect& rect, const Color& color);
    /// A rectangle turned by `radians` about its centre.
    void RotatedRect(Vector2 centre, Vector2 halfSize, float radians, const Color& color);
    void Ellipse(Vector2 centre, float rx, float ry, const Color& color);
    /// A stroke from a to b with round ends, `radius` thick either side.
    void Capsule(Vector2 a, Vector2 b, float radius, const Color& color);
    void RoundedRect(const Rect& rect, float radius, const Color& color);
    void Line(Vector2 a, Vector2 b, float width, const Color& color);

    /// Fills every shape into `canvas` in order, then clears.
    void Raster(PixelCanvas& canvas);
    /// Appends every shape, in order, as triangles (three indices each into `vertices`), then clears.
    void Triangulate(std::vector<ShapeVertex>& vertices, std::vector<int>& indices);

private:
    /// A polygon of `count` points from `first`; with count 0 an ellipse (`centre`, `radii`) or, with a
    /// `radius`, a capsule from `centre` to `end`.
    struct Shape {
        std::uint32_t first;
        std::uint32_t count;
        Color color;
        Vector2 centre;
        Vector2 radii;
        Vector2 end{0, 0};
        float radius = 0;
        bool smooth = true;
        float top = 0, bottom = 0;  // the rows it may touch
    };
    void Push(Shape shape);
    void RasterBand(PixelCanvas& canvas, RowBand band) const;
    /// Appends the outline of a capsule as a polygon (for triangles).
    void CapsulePoints(Vector2 a, Vector2 b, float radius, std::vector<Vector2>& out) const;
    static int Segments(float radius);
    void Begin();
    void End(const Color& color);

    std::vector<Vector2> m_Points;
    std::vector<Shape> m_Shapes;
    std::uint32_t m_Begun = 0;
    bool m_Smooth = true;
    std::unique_ptr<RowWorkers> m_Workers;  // made at the first batch large enough to share
};

}  // namespace Engine
