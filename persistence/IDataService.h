#pragma once
// Key-value persistence: typed values and whole records under text keys. Every read takes the
// caller's default for what is missing; the stores have no defaults of their own. Writes are seen by
// later reads of the same store at once and become durable at Save. Main thread only.
//
// Shared encodings: a boolean is the integer 1 or 0 under the same key (read with -1 as the default:
// -1 gives the caller's default, other non-zero values true, 0 false); a record is the JSON text the
// store's JSON service makes of it, written through the store's own text path.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/data/JsonRecord.h"

namespace Qarn {

class IDataService {
public:
    virtual ~IDataService() = default;

    virtual void SetInt(std::string_view key, std::int32_t value) = 0;
    virtual void SetBool(std::string_view key, bool value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    /// Stores the JSON text of `value` under `key`.
    virtual void SetObject(std::string_view key, Engine::Json::ConstValueRef value) = 0;
    virtual std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) = 0;
    virtual bool GetBool(std::string_view key, bool defaultValue) = 0;
    virtual float GetFloat(std::string_view key, float defaultValue) = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue) = 0;
    /// Reads the record under `key` into `target` (which holds the type's defaults); false when the
    /// caller's default applies. Throws the JSON service's error for stored text it cannot read.
    virtual bool GetObject(std::string_view key, Engine::Json::ValueRef target) = 0;
    /// Makes all earlier writes durable; false (logged by the platform store) when they could not be
    /// written, in which case they stay pending for the next Save.
    virtual bool Save() = 0;
    /// Does nothing in the stores of this framework; `callback` is never called.
    virtual void Load(std::function<void()> callback) = 0;
    virtual bool HasKey(std::string_view key) = 0;

    template <class T>
    void SetObject(std::string_view key, const T& value) {
        SetObject(key, Engine::Json::ConstValueRef::Of(value));
    }
    /// The record stored under `key`, or `defaultValue`.
    template <class T>
    T GetObject(std::string_view key, const T& defaultValue) {
        T value{};
        return GetObject(key, Engine::Json::ValueRef::Of(value)) ? value : defaultValue;
    }
};

/// Part of the boolean encoding: the integer read with -1 as its default, turned into the result.
inline bool BoolFromStoredInt(std::int32_t stored, bool defaultValue) {
    return stored == -1 ? defaultValue : stored != 0;
}

}  // namespace Qarn
