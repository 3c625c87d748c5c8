/*
 * Fetches the packaged bytes at a path and hands them to the image decoder; an empty path skips
 * the lookup.
 */
#include "frame/BinaryLoadResource.h"

#include "frame/PackagedResources.h"

namespace Qarn {

std::shared_ptr<Texture2D> BinaryLoadResource::LoadTexture2D(std::string_view path) {
    if (path.empty())
        return nullptr;
    const auto bytes = PackagedResources::LoadBytes(path);
    if (!bytes)
        return nullptr;
    return PackagedResources::DecodeImage(*bytes, path);
}

}  // namespace Qarn
