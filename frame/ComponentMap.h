#pragma once
// A table from an integer object id to a data component, at most one per id. The map owns the
// components while they are in it; removed ones go back to the map's own pool and are handed out
// again by AddNew, so components are recycled rather than made anew for every object. The id array
// and id list are rebuilt only after a change, so reading them between changes allocates nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "frame/ComponentPool.h"
#include "frame/IComponentMap.h"

namespace Qarn {

template <class T>
class ComponentMap final : public IComponentMap {
public:
    /// A recycled component (with its old values) or a new one, added under `objID` and returned; the
    /// map owns it. A present id throws std::invalid_argument and leaves the map and pool unchanged.
    T& AddNew(std::int32_t objID) {
        ThrowIfPresent(objID);
        return Insert(objID, m_Pool.Get());
    }
    /// Adds `component` under `objID` and returns it. A present id, or a null component, throws
    /// std::invalid_argument and leaves the map unchanged.
    T& Add(std::int32_t objID, std::unique_ptr<T> component) {
        ThrowIfPresent(objID);
        if (!component)
            throw std::invalid_argument("ComponentMap::Add: no component for id " + std::to_string(objID));
        return Insert(objID, std::move(component));
    }
    /// The component under `objID`; an absent id throws std::out_of_range. Valid until it is removed.
    T& Get(std::int32_t objID) const { return *m_Map.at(objID); }
    bool IsContain(std::int32_t objID) const override { return m_Map.count(objID) != 0; }

    void Remove(std::int32_t objID) override {
        auto it = m_Map.find(objID);
        if (it == m_Map.end())
            return;
        m_Pool.Free(std::move(it->second));
        m_Map.erase(it);
        MarkChanged();
    }
    void RemoveAll() override {
        for (std::int32_t objID : GetListObjID())
            m_Pool.Free(std::move(m_Map.at(objID)));
        m_Map.clear();
        MarkChanged();
    }

    std::shared_ptr<const std::vector<std::int32_t>> GetArrayObjID() override {
        if (m_IsArrayChanged) {
            auto ids = std::make_shared<std::vector<std::int32_t>>();
            ids->reserve(m_Map.size());
            for (const auto& entry : m_Map)
                ids->push_back(entry.first);
            m_ArrayObjID = std::move(ids);
            m_IsArrayChanged = false;
        }
        return m_ArrayObjID;
    }
    /// The ids present, in ascending order: one list object, refilled after a change. Read it, do not
    /// keep the reference across changes of the map.
    const std::vector<std::int32_t>& GetListObjID() {
        if (m_IsListChanged) {
            m_ListObjID.clear();
            for (const auto& entry : m_Map)
                m_ListObjID.push_back(entry.first);
            m_IsListChanged = false;
        }
        return m_ListObjID;
    }

    std::size_t Count() const { return m_Map.size(); }
    /// Components waiting in the map's pool.
    std::size_t FreeCount() const { return m_Pool.Count(); }

private:
    void ThrowIfPresent(std::int32_t objID) const {
        if (IsContain(objID))
            throw std::invalid_argument("ComponentMap::Add: id " + std::to_string(objID) +
                                        " is already present");
    }
    T& Insert(std::int32_t objID, std::unique_ptr<T> component) {
        T& added = *component;
        m_Map.emplace(objID, std::move(component));
        MarkChanged();
        return added;
    }
    void MarkChanged() {
        m_IsArrayChanged = true;
        m_IsListChanged = true;
    }

    std::map<std::int32_t, std::unique_ptr<T>> m_Map;
    std::shared_ptr<const std::vector<std::int32_t>> m_ArrayObjID;
    std::vector<std::int32_t> m_ListObjID;
    bool m_IsArrayChanged = true;
    bool m_IsListChanged = true;
    ComponentPool<T> m_Pool;
};

}  // namespace Qarn
