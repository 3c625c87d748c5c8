#include "platform/desktop/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"

namespace Engine {

namespace {
// A text unused for this many frames (two seconds at 60 fps) gives its textures back.
constexpr std::uint64_t kKeepFrames = 120;
constexpr int kMinPixels = 6;
constexpr int kMaxPixels = 400;

int OutlineFor(int pixels) {
    return pixels >= 12 ? std::max(1, pixels / 18) : 0;
}

Uint8 Byte(float value) {
    return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

SDL_Texture* Render(SDL_Renderer* renderer, TTF_Font* font, const std::string& text) {
    SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface)
        return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    if (texture)
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    return texture;
}
}  // namespace

TextCache::TextCache(SDL_Renderer* renderer, std::string fontDir)
    : m_Renderer(renderer), m_FontDir(std::move(fontDir)) {
    m_Ok = Font(16, true, 0) != nullptr && Font(16, false, 0) != nullptr;
}

TextCache::~TextCache() {
    for (auto& [key, entry] : m_Entries) {
        if (entry.fill)
            SDL_DestroyTexture(entry.fill);
        if (entry.outline)
            SDL_DestroyTexture(entry.outline);
    }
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
    m_Fonts.emplace(key, font);
    return font;
}

TextCache::Entry* TextCache::Find(std::string_view text, int pixels, bool bold) {
    if (!m_Ok || text.empty())
        return nullptr;
    pixels = std::clamp(pixels, kMinPixels, kMaxPixels);
    Key key{std::string(text), pixels, bold};
    auto it = m_Entries.find(key);
    if (it == m_Entries.end()) {
        Entry entry;
        TTF_Font* font = Font(pixels, bold, 0);
        entry.fill = font ? Render(m_Renderer, font, std::get<0>(key)) : nullptr;
        if (!entry.fill)
            return nullptr;
        SDL_QueryTexture(entry.fill, nullptr, nullptr, &entry.width, &entry.height);
        entry.outlinePixels = OutlineFor(pixels);
        if (entry.outlinePixels > 0)
            if (TTF_Font* outlined = Font(pixels, bold, entry.outlinePixels))
                entry.outline = Render(m_Renderer, outlined, std::get<0>(key));
        it = m_Entries.emplace(std::move(key), entry).first;
    }
    it->second.lastUsed = m_Frame;
    return &it->second;
}

Vector2 TextCache::Measure(std::string_view text, float pixels, bool bold) {
    Entry* entry = Find(text, static_cast<int>(std::lround(pixels)), bold);
    if (!entry)
        return {0, 0};
    return {static_cast<float>(entry->width + 2 * entry->outlinePixels),
            static_cast<float>(entry->height + 2 * entry->outlinePixels)};
}

void TextCache::Draw(std::string_view text, float pixels, bool bold, const Color& color, const Rect& box,
                     TextAlignment alignment) {
    if (color.a <= 0)
        return;
    Entry* entry = Find(text, static_cast<int>(std::lround(pixels)), bold);
    if (!entry)
        return;
    float x = box.x + (box.width - static_cast<float>(entry->width)) * 0.5f;
    if (alignment == TextAlignment::Left)
        x = box.x + static_cast<float>(entry->outlinePixels);
    else if (alignment == TextAlignment::Right)
        x = box.XMax() - static_cast<float>(entry->width + entry->outlinePixels);
    const float y = box.y + (box.height - static_cast<float>(entry->height)) * 0.5f;
    if (entry->outline) {
        const float o = static_cast<float>(entry->outlinePixels);
        SDL_FRect outline{x - o, y - o, static_cast<float>(entry->width) + 2 * o,
                          static_cast<float>(entry->height) + 2 * o};
        int w = 0, h = 0;
        SDL_QueryTexture(entry->outline, nullptr, nullptr, &w, &h);
        outline.w = static_cast<float>(w);
        outline.h = static_cast<float>(h);
        SDL_SetTextureColorMod(entry->outline, 20, 20, 30);
        SDL_SetTextureAlphaMod(entry->outline, Byte(color.a * 0.85f));
        SDL_RenderCopyF(m_Renderer, entry->outline, nullptr, &outline);
    }
    SDL_FRect fill{x, y, static_cast<float>(entry->width), static_cast<float>(entry->height)};
    SDL_SetTextureColorMod(entry->fill, Byte(color.r), Byte(color.g), Byte(color.b));
    SDL_SetTextureAlphaMod(entry->fill, Byte(color.a));
    SDL_RenderCopyF(m_Renderer, entry->fill, nullptr, &fill);
}

void TextCache::EndFrame() {
    ++m_Frame;
    for (auto it = m_Entries.begin(); it != m_Entries.end();) {
        if (m_Frame - it->second.lastUsed > kKeepFrames) {
            if (it->second.fill)
                SDL_DestroyTexture(it->second.fill);
            if (it->second.outline)
                SDL_DestroyTexture(it->second.outline);
            it = m_Entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Engine
