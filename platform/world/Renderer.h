#pragma once
// What a renderer draws for an object: a mesh by name and the object's own material. Plain data: the
// game sets it, the desktop renderer reads it. Each renderer holds its own material, so changing one
// unit's colour never changes another's.

#include <string>

#include "platform/core/Component.h"
#include "platform/world/Color.h"

namespace Engine {

/// The shader that draws a flat colour without lighting (a flattened dead unit).
inline constexpr const char* kShaderUnlitColor = "Unlit/Color";
/// The default lit shader.
inline constexpr const char* kShaderStandard = "Standard";

struct Material {
    Color color = Color::White();
    std::string shader = kShaderStandard;  // replaceable by name; the renderer maps names to its shaders
    std::string texture;                   // optional texture name
};

class Renderer : public Component {
public:
    /// Mesh name the renderer knows ("soldier", "ground", "bar", ...).
    std::string mesh;
    Material material;
};

/// A rigid mesh.
class MeshRenderer final : public Renderer {};
/// A posed body; its pose comes from the Animator on the same object tree.
class SkinnedMeshRenderer final : public Renderer {};

}  // namespace Engine
