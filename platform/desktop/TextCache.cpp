/*
 * Renders texts into 8-bit coverage masks and draws them in whatever colour is asked for, either
 * blended into a PixelCanvas or as tinted textures made from the same masks. Measure and both Draw
 * overloads go through Find, which renders a text at its first use and stamps it with the current
 * frame; Place then sets its position. EndFrame advances the frame counter and erases stale
 * entries, so it belongs once per frame, and a pointer from Find must not be kept across it.
 * Entries own their textures, so the renderer has to outlive them.
 */
#include "platform/desktop/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/desktop/ShapeBatch.h"

namespace Engine {

namespace {
// A text unused for this many frames (two seconds at 60 fps) gives its textures back.
constexpr std::uint64_t kKeepFrames = 120;
constexpr int kMinPixels = 6;
constexpr int kMaxPixels = 400;

// Below 12 pixels there is no outline. From 12 to 35 it is 1 pixel wide, where the division alone
// would give 0 or 1, and at 36 it becomes 2.
int OutlineFor(int pixels) {
    return pixels >= 12 ? std::max(1, pixels / 18) : 0;
}

// The glyphs' coverage: SDL_ttf renders white text whose alpha is the coverage.
bool Render(TTF_Font* font, const std::string& text, std::vector<std::uint8_t>& coverage, int& width,
            int& height) {
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered)
        return false;
    // Converting to a fixed format puts the alpha in the top byte, where the loop below reads it.
    // Rows are stepped by the surface's pitch, since they may be padded beyond the width.
    SDL_Surface* surface = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    if (!surface)
        return false;
    width = surface->w;
    height = surface->h;
    coverage.resize(static_cast<std::size_t>(width) * height);
    SDL_LockSurface(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch);
        for (int x = 0; x < width; ++x)
            coverage[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_UnlockSurface(surface);
    SDL_FreeSurface(surface);
    return true;
}
}  // namespace

TextCache::TextCache(std::string fontDir) : m_FontDir(std::move(fontDir)) {
    // Opening both weights at one size is the test for usable fonts. If either fails, Find refuses
    // every text.
    m_Ok = Font(16, true, 0) != nullptr && Font(16, false, 0) != nullptr;
}

TextCache::~TextCache() {
    // Closing needs SDL_ttf still running, so the cache must be destroyed before TTF_Quit.
    for (auto& [key, font] : m_Fonts)
        if (font)
            TTF_CloseFont(font);
}

TTF_Font* TextCache::Font(int pixels, bool bold, int outline) {
    auto key = std::make_tuple(pixels, bold, outline);
    if (auto it = m_Fonts.find(key); it != m_Fonts.end())
        return it->second;
    const std::string path = m_FontDir + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixels);
    if (!font)
        Log::Error("Cannot open the font " + path + ": " + TTF_GetError());
    else if (outline > 0)
        TTF_SetFontOutline(font, outline);
    // A failed open is stored as null too, so a missing font is tried and logged once per key. The
    // outline width is part of the key because it is a setting of the font object, which plain
    // text must not share.
    m_Fonts.emplace(key, font);
    return font;
}

TextCache::Entry* TextCache::Find(std::string_view text, int pixels, bool bold) {
    if (!m_Ok || text.empty())
        return nullptr;
    // Clamping before the key is built lets sizes beyond the limits share one entry: 500 and 400
    // pixels are the same text.
    pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
    Key key{std::string(text), pixels, bold};
    auto it = m_Entries.find(key);
    if (it == m_Entries.end()) {
        Entry entry;
        TTF_Font* font = Font(pixels, bold, 0);
        // Nothing is stored on failure, so the next call tries again.
        if (!font ||
            !Render(font, std::get<0>(key), entry.fill.coverage, entry.fill.width, entry.fill.height))
            return nullptr;
        entry.outlinePixels = OutlineFor(pixels);
        // A failed outline is tolerated: its coverage stays empty and the text is drawn without
        // it.
        if (entry.outlinePixels > 0)
            if (TTF_Font* outlined = Font(pixels, bold, entry.outlinePixels))
                Render(outlined, std::get<0>(key), entry.outline.coverage, entry.outline.width,
                       entry.outline.height);
        it = m_Entries.emplace(std::move(key), std::move(entry)).first;
    }
    // Measuring counts as use as well, so a text that is only measured stays cached. Map entries
    // do not move, so the pointer survives later insertions.
    it->second.lastUsed = m_Frame;
    return &it->second;
}

Vector2 TextCache::Measure(std::string_view text, float pixels, bool bold) {
    Entry* entry = Find(text, static_cast<int>(std::lround(pixels)), bold);
    if (!entry)
        return {0, 0};
    // The margin is counted on both sides, whether or not the outline gets drawn: a fill of 100 x
    // 42 with a 2 pixel outline measures 104 x 46.
    return {static_cast<float>(entry->fill.width + 2 * entry->outlinePixels),
            static_cast<float>(entry->fill.height + 2 * entry->outlinePixels)};
}

void TextCache::TextureDeleter::operator()(SDL_Texture* texture) const {
    SDL_DestroyTexture(texture);
}

TextCache::Placement TextCache::Place(const Entry& entry, const Rect& box, TextAlignment alignment) {
    const Mask& fill = entry.fill;
    // In a box at x = 0 of width 200, a fill 100 wide with a 2 pixel outline starts at 50 centred,
    // 2 at the left and 98 at the right, so side-aligned outlines stay inside. A text wider than
    // its box is not clipped; centred, it overhangs equally on both sides.
    float x = box.x + (box.width - static_cast<float>(fill.width)) * 0.5f;
    if (alignment == TextAlignment::Left)
        x = box.x + static_cast<float>(entry.outlinePixels);
    else if (alignment == TextAlignment::Right)
        x = box.XMax() - static_cast<float>(fill.width + entry.outlinePixels);
    return {static_cast<int>(std::lround(x)),
            static_cast<int>(std::lround(box.y + (box.height - static_cast<float>(fill.height)) * 0.5f))};
}

namespace {
const Color kOutlineColor{0.08f, 0.08f, 0.12f, 0.85f};
}  // namespace

void TextCache::Draw(PixelCanvas& canvas, std::string_view text, float pixels, bool bold, const Color& color,
                     const Rect& box, TextAlignment alignment, bool outline) {
    // Returning before Find means that a fully faded text is not marked as used and can expire.
    if (color.a <= 0)
        return;
    Entry* entry = Find(text, static_cast<int>(std::lround(pixels)), bold);
    if (!entry)
        return;
    const Placement at = Place(*entry, box, alignment);
    // The outline goes first so that the fill covers its inside. Its mask is larger by the outline
    // width on each side, hence the shift up and left. Its alpha follows the text's, so both fade
    // together.
    if (outline && !entry->outline.coverage.empty())
        canvas.BlendMask(at.left - entry->outlinePixels, at.top - entry->outlinePixels, entry->outline.width,
                         entry->outline.height, entry->outline.coverage.data(),
                         Color{kOutlineColor.r, kOutlineColor.g, kOutlineColor.b, color.a * kOutlineColor.a});
    canvas.BlendMask(at.left, at.top, entry->fill.width, entry->fill.height, entry->fill.coverage.data(),
                     color);
}

// A mask as a white texture whose alpha is the coverage; the draw tints it.
SDL_Texture* TextCache::TextureOf(SDL_Renderer* renderer, Mask& mask) {
    if (mask.texture || mask.width <= 0 || mask.height <= 0)
        return mask.texture.get();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                             mask.width, mask.height);
    // A failure is not remembered; the next draw tries again.
    if (!texture)
        return nullptr;
    std::vector<std::uint32_t> pixels(mask.coverage.size());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>(mask.coverage[i]) << 24 | 0x00FFFFFFu;
    SDL_UpdateTexture(texture, nullptr, pixels.data(), mask.width * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    mask.texture.reset(texture);
    return texture;
}

void TextCache::Draw(SDL_Renderer* renderer, std::string_view text, float pixels, bool bold,
                     const Color& color, const Rect& box, TextAlignment alignment, bool outline) {
    if (color.a <= 0)
        return;
    Entry* entry = Find(text, static_cast<int>(std::lround(pixels)), bold);
    if (!entry)
        return;
    const Placement at = Place(*entry, box, alignment);
    auto blit = [&](Mask& mask, int x, int y, const Color& tint) {
        SDL_Texture* texture = TextureOf(renderer, mask);
        if (!texture)
            return;
        auto byte = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        // The texture is shared by draws in different colours, so the tint must be set before each
        // copy.
        SDL_SetTextureColorMod(texture, byte(tint.r), byte(tint.g), byte(tint.b));
        SDL_SetTextureAlphaMod(texture, byte(tint.a));
        const SDL_Rect target{x, y, mask.width, mask.height};
        SDL_RenderCopy(renderer, texture, nullptr, &target);
    };
    if (outline && !entry->outline.coverage.empty())
        blit(entry->outline, at.left - entry->outlinePixels, at.top - entry->outlinePixels,
             Color{kOutlineColor.r, kOutlineColor.g, kOutlineColor.b, color.a * kOutlineColor.a});
    blit(entry->fill, at.left, at.top, color);
}

void TextCache::EndFrame() {
    ++m_Frame;
    for (auto it = m_Entries.begin(); it != m_Entries.end();) {
        // The counter has already moved on, so a text drawn in the frame just ended has age 1. It
        // survives up to age 120 and is erased, textures included, at 121. Fonts stay open until
        // the cache is destroyed.
        if (m_Frame - it->second.lastUsed > kKeepFrames) {
            it = m_Entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Engine
