/*
 * Turns a resource name into file bytes or a decoded texture. LoadBytes and LoadTexture pass the
 * name through Resolve, which refuses unsuitable names before Root is asked for the folder, then
 * add an extension and read the whole file. Nothing is cached, so each call looks up the folder
 * and reads the file again.
 */
#include "frame/PackagedResources.h"

#include <stb_image.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace Qarn {

namespace {
constexpr const char* kResourcesSetting = "resources.dir";
const std::filesystem::path kResourcesFolder = std::filesystem::path("assets") / "resources";

std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& file) {
    std::error_code error;
    // With the error code overload, a file that is absent or cannot be examined gives false
    // instead of an exception.
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

std::filesystem::path WithExtension(const std::filesystem::path& base, const char* extension) {
    // Appends instead of replacing, so a dot in the name survives: "icon.v2" with ".png" becomes
    // "icon.v2.png", not "icon.png".
    return base.string() + extension;
}
}  // namespace

std::filesystem::path PackagedResources::Root() {
    const std::string configured = Engine::Settings::GetString(kResourcesSetting, "");
    if (!configured.empty())
        return configured;
    std::error_code error;
    // Where this link cannot be resolved, the error is set and the working folder is used.
    const auto self = std::filesystem::canonical("/proc/self/exe", error);
    if (!error) {
        auto besideProgram = self.parent_path() / kResourcesFolder;
        if (std::filesystem::is_directory(besideProgram, error))
            return besideProgram;
    }
    return std::filesystem::current_path(error) / kResourcesFolder;
}

std::optional<std::filesystem::path> PackagedResources::Resolve(std::string_view path) {
    const std::filesystem::path relative(path);
    bool inside = !relative.empty() && relative.is_relative() && !relative.has_root_name();
    // Whole parts are compared, so "a/../b" is refused although it would end up inside, while
    // "a..b" passes.
    for (const auto& part : relative)
        if (part == "..")
            inside = false;
    if (!inside) {
        Engine::Log::Warning("Resource path outside the resources folder: " + std::string(path));
        return std::nullopt;
    }
    return Root() / relative;
}

std::optional<std::vector<std::uint8_t>> PackagedResources::LoadBytes(std::string_view path) {
    const auto base = Resolve(path);
    if (!base)
        return std::nullopt;
    return ReadFile(WithExtension(*base, ".bytes"));
}

std::shared_ptr<Engine::GuiTexture> PackagedResources::LoadTexture(std::string_view path) {
    const auto base = Resolve(path);
    if (!base)
        return nullptr;
    // The first readable file decides: if the ".png" does not decode, the result is none and
    // ".jpg" is not tried.
    for (const char* extension : {".png", ".jpg", ".jpeg"})
        if (auto bytes = ReadFile(WithExtension(*base, extension)))
            return DecodeImage(*bytes, path);
    return nullptr;
}

std::shared_ptr<Engine::GuiTexture> PackagedResources::DecodeImage(const std::vector<std::uint8_t>& bytes,
                                                                   std::string_view name) {
    // The decoder takes the length as an int, so a larger size must be stopped before the cast.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Engine::Log::Warning("Not an image: " + std::string(name));
        return nullptr;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        Engine::Log::Warning("Not an image: " + std::string(name) + " (" + stbi_failure_reason() + ")");
        return nullptr;
    }
    auto texture = std::make_shared<Engine::GuiTexture>();
    texture->name = std::string(name);
    texture->width = width;
    texture->height = height;
    // Widening the first factor makes the whole product size_t, so large images do not overflow
    // int; the 4 matches the channel count requested from the decoder.
    texture->pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return texture;
}

}  // namespace Qarn
