#pragma once

#include <napi.h>
#include <nlohmann/json_fwd.hpp>

// The JavaScript form of a JSON value; texts end at their first NUL. JavaScript thread only.
Napi::Value NewValueFromJSON(Napi::Env env, const nlohmann::json& value);
