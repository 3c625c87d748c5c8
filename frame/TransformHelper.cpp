/*
 * Edits single axes of a transform by reading the whole vector, replacing one component and
 * writing it back. The z turn instead works on quaternions, limited by the frame's time step. The
 * grid functions are pure arithmetic, the sprite scale being the grid size divided by the sprite
 * size.
 */
#include "frame/TransformHelper.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace {

// Turns `from` towards `to` by at most `maxDegrees` (the shorter way round).
Engine::Quaternion RotateTowards(Engine::Quaternion from, Engine::Quaternion to, float maxDegrees) {
    // q and -q are the same rotation, so the sign of the dot product is dropped. The cap at 1
    // keeps rounding from pushing acos out of its domain, which would give NaN.
    const float cosHalf = std::min(1.0f, std::abs(glm::dot(from, to)));
    // The dot product is the cosine of half the angle: 0.7071 gives 45 degrees, doubled to 90.
    const float angle = glm::degrees(2.0f * std::acos(cosHalf));
    // The zero test matters for a negative limit, where the division below would otherwise be by
    // zero.
    if (angle <= maxDegrees || angle == 0.0f)
        return to;
    // With 90 degrees to go and a limit of 25, the fraction is about 0.28. A negative limit counts
    // as 0 and leaves the rotation at `from`.
    return glm::slerp(from, to, std::max(0.0f, maxDegrees) / angle);
}

}  // namespace

namespace {
// `v` with one of its components replaced: the per-axis setters below differ only in the axis.
Engine::Vector3 WithAxis(Engine::Vector3 v, int axis, float value) {
    v[axis] = value;
    return v;
}
}  // namespace

void TransformHelper::SetX(Engine::Transform& transform, float value) {
    transform.SetPosition(WithAxis(transform.Position(), 0, value));
}

void TransformHelper::SetY(Engine::Transform& transform, float value) {
    transform.SetPosition(WithAxis(transform.Position(), 1, value));
}

void TransformHelper::SetZ(Engine::Transform& transform, float value) {
    transform.SetPosition(WithAxis(transform.Position(), 2, value));
}

void TransformHelper::SetLocalX(Engine::Transform& transform, float value) {
    transform.SetLocalPosition(WithAxis(transform.LocalPosition(), 0, value));
}

void TransformHelper::SetLocalY(Engine::Transform& transform, float value) {
    transform.SetLocalPosition(WithAxis(transform.LocalPosition(), 1, value));
}

void TransformHelper::SetLocalZ(Engine::Transform& transform, float value) {
    transform.SetLocalPosition(WithAxis(transform.LocalPosition(), 2, value));
}

void TransformHelper::SetRotateX(Engine::Transform& transform, float angle) {
    transform.SetEulerAngles(WithAxis(transform.EulerAngles(), 0, angle));
}

void TransformHelper::SetRotateY(Engine::Transform& transform, float angle) {
    transform.SetEulerAngles(WithAxis(transform.EulerAngles(), 1, angle));
}

void TransformHelper::SetRotateZ(Engine::Transform& transform, float angleZ) {
    // The target has x and y at 0, so a tilt about those axes is turned away too, within the same
    // limit.
    const Engine::Quaternion target = Engine::EulerToQuaternion({0, 0, angleZ});
    transform.SetRotation(
        RotateTowards(transform.Rotation(), target, MAX_TURN_DEGREES_PER_SECOND * Engine::Time::DeltaTime()));
}

Engine::Vector3 TransformHelper::GetSizeGridsFit(Engine::Vector2 gridSize, int width, int height,
                                                 float space) {
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Three cells of width 2 with space 0.5 give 3*2 + 2*0.5*2 = 8.
    return {w * gridSize.x + (w - 1) * space * gridSize.x, h * gridSize.y + (h - 1) * space * gridSize.y, 0};
}

Engine::Vector3 TransformHelper::GetScaleSpriteFit(Engine::Vector2 spriteSize, Engine::Vector2 gridSize,
                                                   int width, int height, float space, float angleZ) {
    const Engine::Vector3 grid = GetSizeGridsFit(gridSize, width, height, space);
    // On a quarter turn the sprite's own x axis runs along the grid's height. For an 8 by 4 grid
    // and a 2 by 1 sprite the scale is (2, 8) instead of (4, 4).
    if (angleZ == -90.0f || angleZ == 90.0f || angleZ == 270.0f)
        return {grid.y / spriteSize.x, grid.x / spriteSize.y, 1};
    return {grid.x / spriteSize.x, grid.y / spriteSize.y, 1};
}
