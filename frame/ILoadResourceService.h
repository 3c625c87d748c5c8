#pragma once
// Loads textures from the packaged resources (PackagedResources). A texture is the engine's RGBA8
// image (rows from the top), which the debug GUI can draw.

#include <memory>
#include <string_view>

#include "platform/gui/GuiStyle.h"

namespace Qarn {

using Texture2D = Engine::GuiTexture;

class ILoadResourceService {
public:
    virtual ~ILoadResourceService() = default;
    /// The texture at `path` (relative to the resources folder, without extension), or none for an empty
    /// path or one that names nothing loadable. The caller owns the result.
    virtual std::shared_ptr<Texture2D> LoadTexture2D(std::string_view path) = 0;
};

}  // namespace Qarn
