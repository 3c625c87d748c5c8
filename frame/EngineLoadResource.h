#pragma once
// Textures from texture resources: the packaged image file (PNG or JPEG) at the path.

#include "frame/ILoadResourceService.h"

namespace Qarn {

class EngineLoadResource final : public ILoadResourceService {
public:
    /// None for an empty path and a path with no texture resource.
    std::shared_ptr<Texture2D> LoadTexture2D(std::string_view path) override;
};

}  // namespace Qarn
