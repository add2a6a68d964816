#include "nodeworker.h"

#include <cstdio>
#include <stdexcept>

#include <napi.h>

#include "utils/jsonvalue.h"
#include "utils/numbers.h"

namespace {

constexpr double ProgressStep = 0.01;
constexpr size_t LongestJavaScriptString = (size_t{1} << 29) - 24;

nlohmann::json toParam(const Napi::Value& value) {
    if (value.IsBoolean()) return value.As<Napi::Boolean>().Value();
    if (value.IsNumber()) return value.As<Napi::Number>().DoubleValue();
    if (value.IsString()) {
        std::string text = value.As<Napi::String>();
        text.resize(std::min(text.find('\0'), text.size()));
        return text;
    }
    if (!value.IsNull()) std::fputs("ERR NodeWorker: unknown parameter type.\n", stderr);
    return nullptr;
}

} // namespace

NodeWorker::NodeWorker(const Napi::CallbackInfo& info, size_t completionIndex,
                       const std::shared_ptr<NodeLoop>& loop) {
    using Owner = NodeCallback::Owner;
    for (size_t i = 0; i < info.Length(); ++i) {
        if (!info[i].IsFunction()) {
            params.push_back(toParam(info[i]));
            continue;
        }
        const bool isOurs = i == completionIndex || i == completionIndex + 1;
        const int64_t id =
            addCallback(loop, info[i].As<Napi::Function>(), isOurs ? Owner::Call : Owner::Engine);
        if (isOurs) (i == completionIndex ? completionCallbackId : progressCallbackId) = id;
        params.emplace_back(id);
    }
}

NodeWorker::~NodeWorker() {
    for (const int64_t id : {completionCallbackId, progressCallbackId}) {
        if (id != NoCallback) removeCallback(id);
    }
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
    return isParamNull(index) ? std::string() : param(index).get<std::string>();
}

nlohmann::json NodeWorker::getJSONParam(size_t index) const {
    return utils::parseJSON(getStringParam(index));
}

std::shared_ptr<NodeCallback> NodeWorker::getFunctionParam(size_t index) const {
    if (!param(index).is_number() || std::isnan(getNumberParam(index))) return nullptr;
    auto callback = callbackWithId(utils::truncateTo<int64_t>(getNumberParam(index)));
    // A stray number must not take another call's completion callback, which is called exactly once.
    return callback && callback->owner == NodeCallback::Owner::Engine ? callback : nullptr;
}

void NodeWorker::setStringResult(std::string text) {
    if (text.size() > LongestJavaScriptString) throw std::length_error("The answer is too long");
    result = std::move(text);
}

void NodeWorker::setProgress(double fraction) {
    Worker::setProgress(fraction);
    if (getProgress() - lastReportedProgress > ProgressStep) {
        lastReportedProgress = getProgress();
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
