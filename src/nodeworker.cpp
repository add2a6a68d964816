#include "nodeworker.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <napi.h>

#include "nodeloop.h"
#include "utils/jsonvalue.h"
#include "utils/numbers.h"

namespace {

constexpr double ProgressStep = 0.01;
// A long stage that moves the whole by less than a step still shows that it moves, this often.
constexpr auto ReportInterval = std::chrono::milliseconds(500);
// A plain call asks this often whether its environment ends: well within the half second that a cancel takes.
constexpr auto ProbeInterval = std::chrono::milliseconds(50);
constexpr size_t LongestJavaScriptString = (size_t{1} << 29) - 24;

// Stands for a function or an object: every getter of data throws for it, as for any other wrong kind.
const nlohmann::json NotData = nlohmann::json::object();

// Texts keep their NULs here, so that a path can be refused rather than cut short.
nlohmann::json toParam(const Napi::Value& value) {
    if (value.IsBoolean()) return value.As<Napi::Boolean>().Value();
    if (value.IsNumber()) return value.As<Napi::Number>().DoubleValue();
    if (value.IsString()) return value.As<Napi::String>().Utf8Value();
    if (value.IsNull()) return nullptr;
    std::fputs("ERR NodeWorker: unknown parameter type.\n", stderr);
    // Left out, undefined is a missing argument.
    return value.IsUndefined() ? nlohmann::json() : NotData;
}

} // namespace

NodeWorker::NodeWorker(const Napi::CallbackInfo& info, size_t completionIndex,
                       const std::shared_ptr<NodeLoop>& loop) {
    for (size_t i = 0; i < info.Length(); ++i) {
        if (!info[i].IsFunction()) {
            params.push_back(toParam(info[i]));
            continue;
        }
        // The body may run on another thread, where no function can be registered.
        const int64_t id = addCallback(loop, info[i].As<Napi::Function>());
        if (i == completionIndex) {
            completionCallbackId = id;
        } else if (i == completionIndex + 1) {
            progressCallbackId = id;
        } else {
            functionParams.push_back({.index = i, .id = id});
        }
        params.push_back(NotData);
    }
}

NodeWorker::~NodeWorker() {
    for (const int64_t id : {completionCallbackId, progressCallbackId}) {
        if (id != NoCallback) removeCallback(id);
    }
    for (const FunctionParam& function : functionParams) removeCallback(function.id);
}

const nlohmann::json& NodeWorker::param(size_t index) const {
    static const nlohmann::json missing;
    return index < params.size() ? params[index] : missing;
}

int NodeWorker::getIntParam(size_t index) const {
    const double number = getNumberParam(index);
    if (std::isnan(number)) throw std::invalid_argument("Not a number");
    return utils::truncateTo<int>(number);
}

std::string NodeWorker::getStringParam(size_t index) const {
    if (isParamNull(index)) return {};
    const auto& text = param(index).get_ref<const std::string&>();
    return text.substr(0, text.find('\0'));
}

std::string NodeWorker::getPathParam(size_t index) const {
    if (isParamNull(index)) return {};
    const auto& path = param(index).get_ref<const std::string&>();
    if (path.find('\0') != std::string::npos) throw std::invalid_argument("A path holds a NUL");
    return path;
}

nlohmann::json NodeWorker::getJSONParam(size_t index) const {
    return utils::parseJSON(getStringParam(index));
}

std::shared_ptr<NodeCallback> NodeWorker::getFunctionParam(size_t index) {
    const auto function = std::ranges::find(functionParams, index, &FunctionParam::index);
    if (function == functionParams.end()) return nullptr;
    auto callback = callbackWithId(function->id);
    functionParams.erase(function);
    return callback;
}

void NodeWorker::setStringResult(std::string text) {
    if (text.size() > LongestJavaScriptString) throw std::length_error("The answer is too long");
    result = std::move(text);
}

void NodeWorker::setProgress(double fraction) {
    Worker::setProgress(fraction);
    const auto now = std::chrono::steady_clock::now();
    if (plainCallLoop && !isCancelled() && now - lastProbe >= ProbeInterval) {
        lastProbe = now;
        if (plainCallLoop->isEnding()) cancel();
    }
    if (!lastReport) lastReport = now;
    const double rise = getProgress() - lastReportedProgress;
    if (rise > ProgressStep || (rise > 0 && now - *lastReport >= ReportInterval)) {
        lastReportedProgress = getProgress();
        lastReport = now;
        if (const auto callback = callbackWithId(progressCallbackId))
            callback->callAsync(getProgress(), getTask());
    }
}

void NodeWorker::finish() {
    Worker::finish();
    NodeCallback::Message answer;
    answer.push_back(std::move(error));
    answer.push_back(std::move(result));
    if (const auto callback = callbackWithId(completionCallbackId)) callback->call(answer);
}
