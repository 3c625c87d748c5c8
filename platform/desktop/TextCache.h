#pragma once
// Texts drawn with SDL2_ttf and DejaVu, kept as coverage masks between frames. A text is rendered once
// per (string, pixel size, weight) and blended in its colour when drawn, so a colour tween costs
// nothing; texts not drawn for a while are released by EndFrame. Every text gets a thin dark outline,
// so that it reads over the bright field and the dimmed result screen alike.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/core/Math.h"
#include "platform/world/Color.h"
#include "platform/world/Widget.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Renderer;
struct SDL_Texture;

namespace Engine {

class PixelCanvas;

class TextCache {
public:
    /// Fonts are read from `fontDir` (DejaVuSans-Bold.ttf and DejaVuSans.ttf). TTF_Init must have run.
    explicit TextCache(std::string fontDir);
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    /// False when the fonts could not be opened (texts are then not drawn; the reason was logged).
    bool Ok() const { return m_Ok; }

    /// Size in pixels of `text` at `pixels` high, outline included.
    Vector2 Measure(std::string_view text, float pixels, bool bold);
    /// Draws `text` into `canvas` in `box` (window pixels), aligned horizontally, centred vertically;
    /// without `outline` the dark outline is left out (text on a light ground).
    void Draw(PixelCanvas& canvas, std::string_view text, float pixels, bool bold, const Color& color,
              const Rect& box, TextAlignment alignment, bool outline = true);
    /// The same, drawn with `renderer` (its textures are kept with the text, made for that renderer).
    void Draw(SDL_Renderer* renderer, std::string_view text, float pixels, bool bold, const Color& color,
              const Rect& box, TextAlignment alignment, bool outline = true);
    /// Releases the texts that were not drawn in the last few seconds of frames.
    void EndFrame();
    std::size_t CachedCount() const { return m_Entries.size(); }

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* texture) const;
    };
    struct Mask {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> coverage;
        std::unique_ptr<SDL_Texture, TextureDeleter> texture;  // made at its first GPU draw
    };
    struct Entry {
        Mask fill;
        Mask outline;  // empty for small texts
        int outlinePixels = 0;
        std::uint64_t lastUsed = 0;
    };
    /// Where a text's fill goes in `box` (its outline goes outlinePixels further up and left).
    struct Placement {
        int left = 0;
        int top = 0;
    };
    static Placement Place(const Entry& entry, const Rect& box, TextAlignment alignment);
    static SDL_Texture* TextureOf(SDL_Renderer* renderer, Mask& mask);
    using Key = std::tuple<std::string, int, bool>;
    TTF_Font* Font(int pixels, bool bold, int outline);
    Entry* Find(std::string_view text, int pixels, bool bold);

    std::string m_FontDir;
    bool m_Ok = false;
    std::map<std::tuple<int, bool, int>, TTF_Font*> m_Fonts;
    std::map<Key, Entry, std::less<>> m_Entries;
    std::uint64_t m_Frame = 0;
};

}  // namespace Engine
