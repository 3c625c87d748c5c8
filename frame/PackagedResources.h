#pragma once
// The resources packaged with the game: files below one folder, named by their path relative to it
// without extension ("sprites/coin"), as a packaged resource is. A byte resource is a file with the
// extension ".bytes"; a texture resource a ".png", ".jpg" or ".jpeg" file.
//
// The folder is the setting "resources.dir" when given (--set, or <the settings prefix>RESOURCES_DIR),
// else "assets/resources" beside the program, else "assets/resources" below the working folder. A path
// that is absolute or climbs out of the folder ("..") names nothing and is logged at warning level.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gui/GuiStyle.h"

namespace Qarn {

class PackagedResources {
public:
    /// The resources folder (see the file comment).
    static std::filesystem::path Root();
    /// The bytes of the byte resource at `path`, or none.
    static std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view path);
    /// The texture resource at `path`, decoded, or none (absent, or not a PNG or JPEG image).
    static std::shared_ptr<Engine::GuiTexture> LoadTexture(std::string_view path);
    /// PNG or JPEG bytes decoded into an RGBA8 texture named `name`; none (logged) for bytes that are
    /// not such an image.
    static std::shared_ptr<Engine::GuiTexture> DecodeImage(const std::vector<std::uint8_t>& bytes,
                                                           std::string_view name);

private:
    /// `Root() / path` when `path` is a relative path that stays inside the folder, else none.
    static std::optional<std::filesystem::path> Resolve(std::string_view path);
};

}  // namespace Qarn
