#pragma once
// Textures from byte resources: the packaged ".bytes" file at the path holds PNG or JPEG bytes, which
// are decoded here (the texture takes the image's size).

#include "frame/ILoadResourceService.h"

namespace Qarn {

class BinaryLoadResource final : public ILoadResourceService {
public:
    /// None for an empty path, a path with no byte resource, and bytes that are not a PNG or JPEG image.
    std::shared_ptr<Texture2D> LoadTexture2D(std::string_view path) override;
};

}  // namespace Qarn
