/*
 * Answers an empty path itself and hands any other to PackagedResources, keeping no texture here.
 */
#include "frame/EngineLoadResource.h"

#include "frame/PackagedResources.h"

namespace Qarn {

std::shared_ptr<Texture2D> EngineLoadResource::LoadTexture2D(std::string_view path) {
    if (path.empty())
        return nullptr;
    return PackagedResources::LoadTexture(path);
}

}  // namespace Qarn
