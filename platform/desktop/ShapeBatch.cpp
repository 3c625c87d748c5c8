/*
 * Gathers convex shapes in drawing order and turns them into pixels of a PixelCanvas or into
 * triangles. The drawing methods keep polygon corners in m_Points and hand a record to Push, which
 * adds the shape's height range; Raster or Triangulate then walks the records and empties the
 * batch. For pixels, each Fill method supplies a function that gives the shape's extent at a
 * height, and FillRows does the clipping and blending. A large batch is cut into bands of rows
 * that RowWorkers may fill side by side: bands share no row and each walks the shapes in order, so
 * the picture does not depend on the threads.
 */
#include "platform/desktop/ShapeBatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>

#include "platform/desktop/SceneReader.h"

namespace Engine {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

// Maps 0..1 to 0..255, rounding to the nearest step (0.5 gives 128). Values outside the range are
// clamped, so the result always fits the eight bits it is shifted into.
std::uint32_t Byte(float value) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}
}  // namespace

// ---- the canvas ----------------------------------------------------------------------------------------

void PixelCanvas::Resize(int width, int height) {
    // A negative size becomes an empty canvas. Rows are packed without gaps, so after a change of
    // width the pixels kept by the resize no longer line up; Clear gives the picture a defined
    // content.
    m_Width = std::max(0, width);
    m_Height = std::max(0, height);
    m_Pixels.resize(static_cast<std::size_t>(m_Width) * m_Height);
}

// Ignores the alpha of `color`: the canvas stays opaque, and the blending code below relies on
// that by writing 0xFF as the top byte without reading the old one.
void PixelCanvas::Clear(const Color& color) {
    const std::uint32_t packed = 0xFF000000u | Byte(color.r) << 16 | Byte(color.g) << 8 | Byte(color.b);
    std::fill(m_Pixels.begin(), m_Pixels.end(), packed);
}

namespace {
// Writes `color` over the pixels [x0, x1) of a row, blended by `alpha` (0..255).
inline void FillSpan(std::uint32_t* row, int x0, int x1, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                     std::uint32_t alpha) {
    // An opaque span needs no look at what lies below it, so it becomes a plain fill.
    if (alpha == 255) {
        std::fill(row + x0, row + x1, 0xFF000000u | r << 16 | g << 8 | b);
        return;
    }
    const std::uint32_t keep = 255 - alpha;
    // The 127 makes the division by 255 round to nearest. As alpha and keep add up to 255, a sum
    // is at most 255 * 255 + 127, which divides to 255, so no channel spills into its neighbour.
    // White over black at alpha 128: (255 * 128 + 127) / 255 = 128.
    const std::uint32_t sr = r * alpha + 127;
    const std::uint32_t sg = g * alpha + 127;
    const std::uint32_t sb = b * alpha + 127;
    for (int x = x0; x < x1; ++x) {
        const std::uint32_t d = row[x];
        row[x] = 0xFF000000u | ((sr + ((d >> 16) & 0xFF) * keep) / 255) << 16 |
                 ((sg + ((d >> 8) & 0xFF) * keep) / 255) << 8 | ((sb + (d & 0xFF) * keep) / 255);
    }
}
}  // namespace

namespace {

// Anti-aliasing: each pixel row takes the shape's span across its middle (or across the covered part
// of a row the shape's top or bottom cuts); the pixels at either end are blended by the share of them
// the span covers, and the whole row by the share of its height the shape covers. That costs two
// blended pixels a row over the plain fill; only the shallowest stretches of a round edge keep a trace
// of their steps.

/// Fills the rows of a convex shape from `top` to `bottom`: `span(y, left, right)` gives its extent at
/// height y and returns false where the shape is not.
template <class Span>
void FillRows(std::vector<std::uint32_t>& pixels, int width, RowBand band, float top, float bottom,
              const Color& color, bool smooth, Span&& span) {
    // Kept as a float in 0..255 so that the smooth path can scale it by the covered share before
    // rounding once.
    const float opacity = std::clamp(color.a, 0.0f, 1.0f) * 255.0f;
    const std::uint32_t r = Byte(color.r);
    const std::uint32_t g = Byte(color.g);
    const std::uint32_t b = Byte(color.b);
    if (!smooth) {
        // The rows whose pixel centres lie inside the shape's height, and in each the pixels whose centres
        // lie inside its span.
        const std::uint32_t alpha = Byte(color.a);
        // The range is half-open at pixel centres: top 2.5 and bottom 5.5 give rows 2 to 4, and
        // row 5, whose centre lies exactly on the bottom, is left out. Two shapes that meet at an
        // edge therefore do not both paint its row.
        const int first = std::max(band.first, static_cast<int>(std::ceil(top - 0.5f)));
        const int last = std::min(band.end - 1, static_cast<int>(std::ceil(bottom - 0.5f)) - 1);
        for (int y = first; y <= last; ++y) {
            float left = 0, right = 0;
            if (!span(static_cast<float>(y) + 0.5f, left, right))
                continue;
            // The columns follow the same centre rule, with x1 one past the last pixel, and are
            // cut to the canvas here because FillSpan does no clipping.
            const int x0 = std::max(0, static_cast<int>(std::ceil(left - 0.5f)));
            const int x1 = std::min(width, static_cast<int>(std::ceil(right - 0.5f)));
            if (x1 > x0)
                FillSpan(pixels.data() + static_cast<std::size_t>(y) * width, x0, x1, r, g, b, alpha);
        }
        return;
    }
    // Here every row the shape touches counts, not just those whose centre it covers: top 2.25 and
    // bottom 5.5 give rows 2 to 5.
    const int y0 = std::max(band.first, static_cast<int>(std::floor(top)));
    const int y1 = std::min(band.end - 1, static_cast<int>(std::ceil(bottom)) - 1);
    for (int y = y0; y <= y1; ++y) {
        // The part of this row within the shape's height. For top 2.25, row 2 is covered from 2.25
        // to 3: the span is taken at 2.625 and the row gets 0.75 of the opacity. Sampling the
        // middle of the covered part also catches a shape thinner than a row, which the row's own
        // centre could miss.
        const float rowTop = std::max(static_cast<float>(y), top);
        const float rowBottom = std::min(static_cast<float>(y + 1), bottom);
        if (rowBottom <= rowTop)
            continue;
        float left = 0, right = 0;
        if (!span((rowTop + rowBottom) * 0.5f, left, right) || right <= left)
            continue;
        const float rowAlpha = opacity * (rowBottom - rowTop);
        std::uint32_t* row = pixels.data() + static_cast<std::size_t>(y) * width;
        // One pixel blended by `covered` of the row's opacity.
        auto blend = [&](int x, float covered) {
            // The ends of a span may lie off the canvas, so each is checked here; the stretch
            // between them is clipped separately.
            if (x < 0 || x >= width)
                return;
            const std::uint32_t a =
                std::min<std::uint32_t>(255, static_cast<std::uint32_t>(rowAlpha * covered + 0.5f));
            const std::uint32_t keep = 255 - a;
            const std::uint32_t d = row[x];
            row[x] = 0xFF000000u | ((r * a + ((d >> 16) & 0xFF) * keep + 127) / 255) << 16 |
                     ((g * a + ((d >> 8) & 0xFF) * keep + 127) / 255) << 8 |
                     ((b * a + (d & 0xFF) * keep + 127) / 255);
        };
        // A span from 3.25 to 6.5 has first 3 and last 6: pixel 3 is blended by 0.75, pixels 4 and
        // 5 get the full row opacity, and pixel 6 is blended by 0.5. When right is a whole number
        // such as 6, last is 5 and is covered fully.
        const int first = static_cast<int>(std::floor(left));
        const int last = static_cast<int>(std::ceil(right)) - 1;  // the pixels the span touches
        // A span within one pixel is blended once by its width; the general path would blend that
        // pixel twice, each time by too large a share.
        if (first == last) {
            blend(first, right - left);
            continue;
        }
        blend(first, static_cast<float>(first + 1) - left);
        const int from = std::max(0, first + 1), to = std::min(width, last);
        if (to > from)
            FillSpan(row, from, to, r, g, b,
                     std::min<std::uint32_t>(255, static_cast<std::uint32_t>(rowAlpha + 0.5f)));
        blend(last, right - static_cast<float>(last));
    }
}

/// A convex shape's edges, each with its height range and its x at height 0 moving by `slope` per unit.
struct Edge {
    float top, bottom, x, slope;
};

// Walks the closed outline, joining the last point to the first. Level edges are dropped: they
// would divide by zero, and the edges that meet their ends already give the extent there. At most
// N edges are stored, so callers pass an array with room for one per point.
template <std::size_t N>
std::size_t EdgesOf(const Vector2* points, std::size_t count, Edge (&edges)[N]) {
    std::size_t edgeCount = 0;
    for (std::size_t i = 0; i < count && edgeCount < N; ++i) {
        Vector2 p = points[i];
        Vector2 q = points[(i + 1) % count];
        if (p.y == q.y)
            continue;
        // Each edge is stored from its smaller y to its larger one, whichever way round the
        // outline runs, as CrossEdges expects.
        if (p.y > q.y)
            std::swap(p, q);
        const float slope = (q.x - p.x) / (q.y - p.y);
        // An edge from (2, 1) to (6, 3) has slope 2 and x = 2 - 1 * 2 = 0, so at height 2 it lies
        // at 0 + 2 * 2 = 4.
        edges[edgeCount++] = Edge{p.y, q.y, p.x - p.y * slope, slope};
    }
    return edgeCount;
}

/// Widens [left, right] by the edges that cross height y.
inline void CrossEdges(const Edge* edges, std::size_t count, float y, float& left, float& right) {
    // Taking the least and greatest crossing needs no sorting of the edges, but is right only for
    // convex shapes: a gap inside the outline would be filled.
    for (std::size_t i = 0; i < count; ++i) {
        const Edge& e = edges[i];
        // The bottom end is excluded, so where one edge ends and the next begins just the lower
        // one counts.
        if (y < e.top || y >= e.bottom)
            continue;
        const float x = e.x + y * e.slope;
        left = std::min(left, x);
        right = std::max(right, x);
    }
}

/// `band` within the canvas's rows.
RowBand Within(RowBand band, int height) {
    // The result may be empty, with end at or below first; the row loops then do nothing.
    return {std::max(0, band.first), std::min(height, band.end)};
}

}  // namespace

// The points must go round a convex outline, in either direction. Fewer than 3 or more than
// kMaxEdges points draw nothing; the limit lets the edges live on the stack, which also keeps
// calls from several threads apart.
void PixelCanvas::FillConvex(const Vector2* points, std::size_t count, const Color& color, bool smooth,
                             RowBand band) {
    constexpr std::size_t kMaxEdges = 128;
    if (count < 3 || count > kMaxEdges || color.a <= 0 || m_Width == 0 || m_Height == 0)
        return;
    Edge edges[kMaxEdges];
    const std::size_t edgeCount = EdgesOf(points, count, edges);
    float top = points[0].y;
    float bottom = points[0].y;
    for (std::size_t i = 0; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    FillRows(m_Pixels, m_Width, Within(band, m_Height), top, bottom, color, smooth,
             [&](float y, float& left, float& right) {
                 // Starts inside out, so the first edge crossed sets both sides; if none is
                 // crossed, right stays below left and the row is skipped.
                 left = 1e30f;
                 right = -1e30f;
                 CrossEdges(edges, edgeCount, y, left, right);
                 return right > left;
             });
}

void PixelCanvas::FillEllipse(Vector2 centre, float rx, float ry, const Color& color, bool smooth,
                              RowBand band) {
    if (rx <= 0 || ry <= 0 || color.a <= 0 || m_Width == 0 || m_Height == 0)
        return;
    FillRows(m_Pixels, m_Width, Within(band, m_Height), centre.y - ry, centre.y + ry, color, smooth,
             [&](float y, float& left, float& right) {
                 // t is the distance from the centre as a share of ry. With rx 10 and ry 5, a
                 // height 3 from the centre gives t = 0.6 and a half width of 10 * 0.8 = 8. From t
                 // = 1 on there is no width, and the root would be of a negative number.
                 const float t = (y - centre.y) / ry;
                 if (t * t >= 1)
                     return false;
                 const float half = rx * std::sqrt(1 - t * t);
                 left = centre.x - half;
                 right = centre.x + half;
                 return true;
             });
}

// A capsule is convex, so each row crosses it in one span: the union of the rows' spans of the two end
// circles and of the band between them.
void PixelCanvas::FillCapsule(Vector2 a, Vector2 b, float radius, const Color& color, bool smooth,
                              RowBand band) {
    if (radius <= 0 || color.a <= 0 || m_Width == 0 || m_Height == 0)
        return;
    const Vector2 axis = b - a;
    const float length = glm::length(axis);
    // The axis turned by a quarter and scaled to the radius: from (0, 0) to (10, 0) with radius 3
    // it is (0, 3). When both ends coincide it is zero, the four sides collapse to a point,
    // EdgesOf yields nothing and the end circles alone draw a disc.
    const Vector2 normal = length > 0 ? Vector2{-axis.y, axis.x} * (radius / length) : Vector2{0, 0};
    const Vector2 sides[4] = {a + normal, b + normal, b - normal, a - normal};
    Edge edges[4];
    const std::size_t edgeCount = EdgesOf(sides, 4, edges);
    const float radius2 = radius * radius;
    FillRows(m_Pixels, m_Width, Within(band, m_Height), std::min(a.y, b.y) - radius,
             std::max(a.y, b.y) + radius, color, smooth, [&](float y, float& left, float& right) {
                 left = 1e30f;
                 right = -1e30f;
                 // Each end circle widens the span where it reaches this height; the straight
                 // sides are added after the loop.
                 for (const Vector2& c : {a, b}) {
                     const float dy = y - c.y;
                     if (dy * dy < radius2) {
                         const float half = std::sqrt(radius2 - dy * dy);
                         left = std::min(left, c.x - half);
                         right = std::max(right, c.x + half);
                     }
                 }
                 CrossEdges(edges, edgeCount, y, left, right);
                 return right > left;
             });
}

// `mask` holds one coverage byte per pixel, `width` to a row, and its top left corner lands at (x,
// y), which may lie outside the canvas. Just the overlapping part is visited.
void PixelCanvas::BlendMask(int x, int y, int width, int height, const std::uint8_t* mask,
                            const Color& color) {
    const std::uint32_t alpha = Byte(color.a);
    if (alpha == 0)
        return;
    const std::uint32_t r = Byte(color.r);
    const std::uint32_t g = Byte(color.g);
    const std::uint32_t b = Byte(color.b);
    const int x0 = std::max(0, x);
    const int x1 = std::min(m_Width, x + width);
    const int y0 = std::max(0, y);
    const int y1 = std::min(m_Height, y + height);
    for (int row = y0; row < y1; ++row) {
        // Shifted by x so that the canvas column indexes the mask row: with x = 10, column 12
        // reads the row's third byte.
        const std::uint8_t* coverage = mask + static_cast<std::size_t>(row - y) * width - x;
        std::uint32_t* out = m_Pixels.data() + static_cast<std::size_t>(row) * m_Width;
        for (int column = x0; column < x1; ++column) {
            // Coverage and colour alpha multiply: 128 of each gives (128 * 128 + 127) / 255 = 64.
            const std::uint32_t a = (coverage[column] * alpha + 127) / 255;
            if (a == 0)
                continue;
            const std::uint32_t keep = 255 - a;
            const std::uint32_t d = out[column];
            out[column] = 0xFF000000u | ((r * a + ((d >> 16) & 0xFF) * keep + 127) / 255) << 16 |
                          ((g * a + ((d >> 8) & 0xFF) * keep + 127) / 255) << 8 |
                          ((b * a + (d & 0xFF) * keep + 127) / 255);
        }
    }
}

// ---- the row workers -----------------------------------------------------------------------------------

/// A few threads that run the parts of one job beside the thread that hands it out, which takes parts
/// too and returns once every part is done.
class RowWorkers {
public:
    /// Starts up to `threads` threads: as many as the system lets it start.
    explicit RowWorkers(int threads) {
        // The threads start in the body, when the mutex, conditions and counters declared after
        // m_Threads are already built, since Loop uses them at once. Threads started before a
        // failure stay in m_Threads and go on working.
        try {
            for (int i = 0; i < threads; ++i)
                m_Threads.emplace_back([this] { Loop(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for (none at worst): the calling thread takes what is left.
        }
    }
    ~RowWorkers() {
        {
            // Set under the mutex so that a worker cannot check m_Stop, miss the wake-up and then
            // sleep for good. The joins must finish before the members the workers use are
            // destroyed.
            std::lock_guard lock(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    int Threads() const { return static_cast<int>(m_Threads.size()); }

    /// Runs part(i) for every i in [0, parts), each once, on the workers and the calling thread.
    void Run(int parts, const std::function<void(int)>& part) {
        {
            // The whole job is published under the mutex, with the generation raised, so a worker
            // that sees the new generation also sees its part, count and reset counter. One Run at
            // a time: a second would overwrite the job in progress.
            std::lock_guard lock(m_Mutex);
            m_Part = &part;
            m_Parts = parts;
            m_Next.store(0);
            m_Busy = Threads();
            ++m_Generation;
        }
        m_Wake.notify_all();
        TakeParts(part, parts);
        std::unique_lock lock(m_Mutex);
        // Waits for every worker to report, not merely for the parts to be finished. A worker that
        // wakes late finds no part left but still reads `part` and advances m_Next, so neither may
        // be dropped or reset before it has reported.
        m_Done.wait(lock, [&] { return m_Busy == 0; });
        m_Part = nullptr;
    }

private:
    void TakeParts(const std::function<void(int)>& part, int parts) {
        // The atomic add gives each index to one thread. Each thread stops at its first index past
        // the end, so the counter overshoots: 8 parts taken by 4 threads leave it at 12.
        for (int i = m_Next.fetch_add(1); i < parts; i = m_Next.fetch_add(1))
            part(i);
    }
    void Loop() {
        std::uint64_t seen = 0;
        for (;;) {
            const std::function<void(int)>* part = nullptr;
            int parts = 0;
            {
                std::unique_lock lock(m_Mutex);
                // Comparing generations, rather than trusting the wake-up, keeps a worker from
                // running a job twice and lets one that was not yet waiting still join the job.
                // Both counts begin at 0, so a new worker sleeps until the first Run.
                m_Wake.wait(lock, [&] { return m_Stop || m_Generation != seen; });
                if (m_Stop)
                    return;
                seen = m_Generation;
                // Copied while the mutex is held; the parts themselves then run without it, so the
                // threads do not hold each other up.
                part = m_Part;
                parts = m_Parts;
            }
            TakeParts(*part, parts);
            // The lock guards m_Busy and ensures that Run, which checks it under the same mutex,
            // cannot miss the last worker's signal.
            std::lock_guard lock(m_Mutex);
            if (--m_Busy == 0)
                m_Done.notify_one();
        }
    }

    std::vector<std::thread> m_Threads;
    std::mutex m_Mutex;
    // m_Wake tells the workers of a new job or the end; m_Done tells Run that the last worker has
    // reported.
    std::condition_variable m_Wake, m_Done;
    // Points to the caller's function, not owned; it is set just while Run is under way.
    const std::function<void(int)>* m_Part = nullptr;
    int m_Parts = 0;
    std::atomic<int> m_Next{0};
    // Workers that have yet to report on the current job, whether or not they got a part of it.
    int m_Busy = 0;
    // Number of the latest job; each worker remembers the last one it took.
    std::uint64_t m_Generation = 0;
    bool m_Stop = false;
};

namespace {
// Below this many shapes a batch is filled on the calling thread: handing it out would cost more.
constexpr std::size_t kShapesWorthSharing = 400;
// Bands of rows a shared batch is cut into, and the fewest rows one holds: more bands than threads, so
// that a thread done with a band of open grass takes the next one of a crowd.
constexpr int kBandsPerThread = 4;
constexpr int kMinBandRows = 24;

int WorkerThreads() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return 0;  // a page built without threads
#else
    // One fewer than the hardware threads, because the calling thread fills bands too: 2 give 1
    // worker, 8 give the limit of 3. The count may be reported as 0 when unknown, which the clamp
    // turns into no workers.
    return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 3);
#endif
}
}  // namespace

// ---- shapes --------------------------------------------------------------------------------------------

ShapeBatch::ShapeBatch() = default;
// Defined after RowWorkers because destroying the one m_Workers owns needs its complete type.
ShapeBatch::~ShapeBatch() = default;

// The kind of a shape is told by its fields: radius above 0 is a capsule, otherwise count 0 is an
// ellipse, otherwise a polygon in m_Points. A capsule has count 0 as well, so the radius must be
// tested first, here and in both output methods. The height range found here lets RasterBand skip
// shapes outside its rows.
void ShapeBatch::Push(Shape shape) {
    if (shape.radius > 0) {
        shape.top = std::min(shape.centre.y, shape.end.y) - shape.radius;
        shape.bottom = std::max(shape.centre.y, shape.end.y) + shape.radius;
    } else if (shape.count == 0) {
        shape.top = shape.centre.y - shape.radii.y;
        shape.bottom = shape.centre.y + shape.radii.y;
    } else {
        shape.top = shape.bottom = m_Points[shape.first].y;
        for (std::uint32_t i = 1; i < shape.count; ++i) {
            shape.top = std::min(shape.top, m_Points[shape.first + i].y);
            shape.bottom = std::max(shape.bottom, m_Points[shape.first + i].y);
        }
    }
    m_Shapes.push_back(shape);
}

// Both lists go together, since polygon records refer to m_Points by index.
void ShapeBatch::Clear() {
    m_Points.clear();
    m_Shapes.clear();
}

// Number of sides for a full circle, growing with the radius: 10 gives 10, 30 gives 24, and from
// 60 on it stays at 48. Ellipses and capsules filled by scanlines are computed exactly and do not
// use it.
int ShapeBatch::Segments(float radius) {
    if (radius < 4)
        return 6;
    if (radius < 12)
        return 10;
    if (radius < 24)
        return 16;
    return std::min(48, static_cast<int>(radius * 0.8f));
}

// Marks where the next polygon's points start. Everything appended to m_Points until End belongs
// to it, so a second polygon must not be begun in between.
void ShapeBatch::Begin() {
    m_Begun = static_cast<std::uint32_t>(m_Points.size());
}

void ShapeBatch::End(const Color& color) {
    const auto count = static_cast<std::uint32_t>(m_Points.size()) - m_Begun;
    // Too few points or an invisible colour: the points are taken back, leaving m_Points as it was
    // at Begin.
    if (count < 3 || color.a <= 0) {
        m_Points.resize(m_Begun);
        return;
    }
    Push({m_Begun, count, color, {0, 0}, {0, 0}, {0, 0}, 0, m_Smooth});
}

void ShapeBatch::Triangle(Vector2 a, Vector2 b, Vector2 c, const Color& color) {
    Begin();
    m_Points.insert(m_Points.end(), {a, b, c});
    End(color);
}

// The corners must follow the outline of a convex quad in order, as the filling and the triangle
// fan both assume.
void ShapeBatch::QuadShape(const Quad& quad, const Color& color) {
    Begin();
    m_Points.insert(m_Points.end(), std::begin(quad.corners), std::end(quad.corners));
    End(color);
}

void ShapeBatch::RectShape(const Rect& rect, const Color& color) {
    QuadShape(
        Quad{{{rect.x, rect.y}, {rect.XMax(), rect.y}, {rect.XMax(), rect.YMax()}, {rect.x, rect.YMax()}}},
        color);
}

void ShapeBatch::RotatedRect(Vector2 centre, Vector2 halfSize, float radians, const Color& color) {
    // u and v run from the centre to the middles of two neighbouring sides. At angle 0 they are
    // (halfSize.x, 0) and (0, halfSize.y); the sums below then name the corners in order round the
    // outline.
    const Vector2 u{std::cos(radians) * halfSize.x, std::sin(radians) * halfSize.x};
    const Vector2 v{-std::sin(radians) * halfSize.y, std::cos(radians) * halfSize.y};
    QuadShape(Quad{{centre - u - v, centre + u - v, centre + u + v, centre - u + v}}, color);
}

void ShapeBatch::Ellipse(Vector2 centre, float rx, float ry, const Color& color) {
    if (rx <= 0 || ry <= 0 || color.a <= 0)
        return;
    Push({0, 0, color, centre, {rx, ry}, {0, 0}, 0, m_Smooth});
}

void ShapeBatch::Capsule(Vector2 a, Vector2 b, float radius, const Color& color) {
    if (radius <= 0 || color.a <= 0)
        return;
    // Ends less than half a pixel apart are drawn as a circle. This also keeps a zero axis out of
    // CapsulePoints, which normalises it.
    if (glm::length(b - a) < 0.5f) {
        Ellipse(a, radius, radius, color);
        return;
    }
    Push({0, 0, color, a, {0, 0}, b, radius, m_Smooth});
}

// Appends the outline as two half circles, first round b, then round a; the gaps between them are
// the straight sides. For an axis along +x the first runs from -90 to 90 degrees and the second
// from 90 to 270. Radius 10 gives 5 steps, so 6 points an end and 12 in all. a and b must differ.
void ShapeBatch::CapsulePoints(Vector2 a, Vector2 b, float radius, std::vector<Vector2>& out) const {
    const Vector2 axis = glm::normalize(b - a);
    const int half = std::max(3, Segments(radius) / 2);
    const float base = std::atan2(axis.y, axis.x) - kPi * 0.5f;
    for (int end = 0; end < 2; ++end) {
        const Vector2 centre = end == 0 ? b : a;
        const float start = base + (end == 0 ? 0.0f : kPi);
        for (int i = 0; i <= half; ++i) {
            const float angle = start + kPi * static_cast<float>(i) / static_cast<float>(half);
            out.push_back(centre + Vector2{std::cos(angle), std::sin(angle)} * radius);
        }
    }
}

void ShapeBatch::RoundedRect(const Rect& rect, float radius, const Color& color) {
    // At most half the shorter side, so that neighbouring corners cannot overlap: a 40 by 10
    // rectangle asked for radius 20 gets 5.
    radius = std::clamp(radius, 0.0f, std::min(rect.width, rect.height) * 0.5f);
    if (radius < 1) {
        RectShape(rect, color);
        return;
    }
    // Centres of the corner arcs, in the order in which the angle grows from 0 with y pointing
    // down: bottom right, bottom left, top left, top right. Another order would make the outline
    // cross itself.
    const Vector2 corners[4] = {{rect.XMax() - radius, rect.YMax() - radius},
                                {rect.x + radius, rect.YMax() - radius},
                                {rect.x + radius, rect.y + radius},
                                {rect.XMax() - radius, rect.y + radius}};
    // Steps per corner, each arc having one point more. Segments stops at 48, so there are at most
    // 4 * 13 = 52 points, well within what FillConvex accepts.
    const int quarter = std::max(2, Segments(radius) / 4);
    Begin();
    for (int c = 0; c < 4; ++c) {
        const float start = static_cast<float>(c) * kPi * 0.5f;
        for (int i = 0; i <= quarter; ++i) {
            const float angle = start + kPi * 0.5f * static_cast<float>(i) / static_cast<float>(quarter);
            m_Points.push_back(corners[c] + Vector2{std::cos(angle), std::sin(angle)} * radius);
        }
    }
    End(color);
}

// The ends are square and stop at a and b. A line of almost no length has no direction to widen
// across and draws nothing, which also avoids dividing by zero.
void ShapeBatch::Line(Vector2 a, Vector2 b, float width, const Color& color) {
    Vector2 axis = b - a;
    const float length = glm::length(axis);
    if (length < 1e-3f)
        return;
    const Vector2 side = Vector2{-axis.y, axis.x} / length * (width * 0.5f);
    QuadShape(Quad{{a + side, b + side, b - side, a - side}}, color);
}

// ---- output --------------------------------------------------------------------------------------------

void ShapeBatch::RasterBand(PixelCanvas& canvas, RowBand band) const {
    const auto first = static_cast<float>(band.first), end = static_cast<float>(band.end);
    for (const Shape& shape : m_Shapes) {
        // The stored range decides cheaply whether the shape can touch rows [first, end); every
        // band walks the whole list, so this test runs for each shape in each band.
        if (shape.bottom < first || shape.top >= end)
            continue;
        if (shape.radius > 0)
            canvas.FillCapsule(shape.centre, shape.end, shape.radius, shape.color, shape.smooth, band);
        else if (shape.count == 0)
            canvas.FillEllipse(shape.centre, shape.radii.x, shape.radii.y, shape.color, shape.smooth, band);
        else
            canvas.FillConvex(m_Points.data() + shape.first, shape.count, shape.color, shape.smooth, band);
    }
}

void ShapeBatch::Raster(PixelCanvas& canvas) {
    // The threads are started for the first batch large enough to share and then kept for later
    // ones, so small scenes never start any.
    if (m_Shapes.size() >= kShapesWorthSharing && !m_Workers)
        if (const int threads = WorkerThreads(); threads > 0)
            m_Workers = std::make_unique<RowWorkers>(threads);
    const int height = canvas.Height();
    // With 3 workers there are at most (3 + 1) * 4 = 16 bands; a height of 240 allows 240 / 24 =
    // 10, so 10 are used. A canvas under 48 rows yields 1 or 0 and is filled on the calling
    // thread.
    const int bands = m_Workers && m_Workers->Threads() > 0 && m_Shapes.size() >= kShapesWorthSharing
                          ? std::min((m_Workers->Threads() + 1) * kBandsPerThread, height / kMinBandRows)
                          : 1;
    if (bands <= 1) {
        RasterBand(canvas, {0, height});
    } else {
        m_Workers->Run(bands, [&](int i) {
            // Each band ends where the next begins, so the rows are covered without gap or overlap
            // even when the height does not divide evenly: 245 rows in 10 bands start 0..24,
            // 24..49. No two threads write the same pixel, and the shapes are just read meanwhile.
            RasterBand(canvas, {height * i / bands, height * (i + 1) / bands});
        });
    }
    Clear();
}

// Appends to both lists without clearing them; indices count from the vertices already there.
// Triangles come out in shape order, so later shapes lie above earlier ones.
void ShapeBatch::Triangulate(std::vector<ShapeVertex>& vertices, std::vector<int>& indices) {
    std::vector<Vector2> capsule;
    for (const Shape& shape : m_Shapes) {
        const int first = static_cast<int>(vertices.size());
        if (shape.radius > 0) {
            capsule.clear();
            CapsulePoints(shape.centre, shape.end, shape.radius, capsule);
            for (const Vector2& point : capsule)
                vertices.push_back({point, shape.color});
            // A fan from the first point: n outline points give n - 2 triangles.
            for (int i = 1; i + 1 < static_cast<int>(capsule.size()); ++i)
                indices.insert(indices.end(), {first, first + i, first + i + 1});
            continue;
        }
        if (shape.count == 0) {
            // An ellipse as a fan around its centre.
            const int sides = Segments(std::max(shape.radii.x, shape.radii.y));
            vertices.push_back({shape.centre, shape.color});
            for (int i = 0; i < sides; ++i) {
                const float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(sides);
                vertices.push_back(
                    {shape.centre + Vector2{std::cos(angle) * shape.radii.x, std::sin(angle) * shape.radii.y},
                     shape.color});
                // The modulo closes the ring: with 6 sides the last triangle joins the centre, rim
                // point 6 and rim point 1.
                indices.insert(indices.end(), {first, first + 1 + i, first + 1 + (i + 1) % sides});
            }
            continue;
        }
        // Every shape is convex: a fan from its first point.
        for (std::uint32_t i = 0; i < shape.count; ++i)
            vertices.push_back({m_Points[shape.first + i], shape.color});
        for (int i = 1; i + 1 < static_cast<int>(shape.count); ++i)
            indices.insert(indices.end(), {first, first + i, first + i + 1});
    }
    Clear();
}

}  // namespace Engine
