/*
 * Converts a JSON tree to JavaScript values by recursion, testing one JSON type after another;
 * what matches none of them becomes null.
 */
#include "helper.h"

#include <nlohmann/json.hpp>

Napi::Value NewValueFromJSON(Napi::Env env, const nlohmann::json& value) {
    // Integers go through double as well, so beyond 2^53 they may be rounded.
    if (value.is_number()) return Napi::Number::New(env, value.get<double>());
    if (value.is_boolean()) return Napi::Boolean::New(env, value.get<bool>());
    if (value.is_string()) return Napi::String::New(env, value.get_ref<const std::string&>().c_str());
    if (value.is_object()) {
        auto object = Napi::Object::New(env);
        for (const auto& [key, member] : value.items())
            object.Set(key.c_str(), NewValueFromJSON(env, member));
        return object;
    }
    if (value.is_array()) {
        auto array = Napi::Array::New(env);
        for (uint32_t i = 0; i < value.size(); ++i) array.Set(i, NewValueFromJSON(env, value[i]));
        return array;
    }
    return env.Null();
}
