#pragma once
// A last-in-first-out free list of data components: the last component freed is the next one handed
// out, with the values it had (nothing is reset).

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Qarn {

template <class T>
class ComponentPool {
    static_assert(std::is_default_constructible_v<T>, "pooled components are made with no arguments");

public:
    /// The most recently freed component, or a new T when none is free. The caller owns it.
    std::unique_ptr<T> Get() {
        if (m_Pool.empty())
            return std::make_unique<T>();
        std::unique_ptr<T> component = std::move(m_Pool.back());
        m_Pool.pop_back();
        return component;
    }
    /// Takes `component` back for later reuse; nullptr is ignored.
    void Free(std::unique_ptr<T> component) {
        if (component)
            m_Pool.push_back(std::move(component));
    }
    std::size_t Count() const { return m_Pool.size(); }

private:
    std::vector<std::unique_ptr<T>> m_Pool;
};

}  // namespace Qarn
