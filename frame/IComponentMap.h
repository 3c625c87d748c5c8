#pragma once
// The type-independent face of a component map, through which the pool removes an object's
// components from every map at once.

#include <cstdint>
#include <memory>
#include <vector>

namespace Qarn {

class IComponentMap {
public:
    virtual ~IComponentMap() = default;
    /// The ids present, in ascending order. The same array object until the map changes; an array
    /// handed out earlier keeps its content after a change.
    virtual std::shared_ptr<const std::vector<std::int32_t>> GetArrayObjID() = 0;
    virtual bool IsContain(std::int32_t objID) const = 0;
    /// Frees the component of `objID` back into the map's pool; an absent id is ignored.
    virtual void Remove(std::int32_t objID) = 0;
    /// Frees every component back into the map's pool.
    virtual void RemoveAll() = 0;
};

}  // namespace Qarn
