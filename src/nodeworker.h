#pragma once

// The frame of one JavaScript call: its arguments, its answer, and the job object that its body hands to long
// operations. It is built and finished on the JavaScript thread; in between it belongs to the body's thread.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "nodecallback.h"
#include "utils/worker.h"

namespace Napi {
class CallbackInfo;
}

class NodeWorker final : public utils::Worker {
public:
    // A function at completionIndex is the completion callback, one after it the progress callback.
    NodeWorker(const Napi::CallbackInfo& info, size_t completionIndex, const std::shared_ptr<NodeLoop>& loop);
    ~NodeWorker() override;

    // Callbacks count as arguments, and a missing argument reads as null. A getter throws for an argument of
    // another kind, except that null is the empty text. A function or an object is never data.
    size_t getParamCount() const { return params.size(); }
    bool isParamNull(size_t index) const { return param(index).is_null(); }
    bool getBoolParam(size_t index) const { return param(index).get<bool>(); }
    double getNumberParam(size_t index) const { return param(index).get<double>(); }
    // Truncated toward zero and held within the range of int. NaN is no such number.
    int getIntParam(size_t index) const;
    std::string getStringParam(size_t index) const;
    // A text that names a file. A NUL in it would cut it short and name another file, so it throws.
    std::string getPathParam(size_t index) const;
    // A text argument, parsed.
    nlohmann::json getJSONParam(size_t index) const;
    // The function argument, which from then on stays in the pool until the caller removes it. Null for any
    // other kind: a number is no callback's id. Functions that the body does not take leave the pool with the
    // call.
    std::shared_ptr<NodeCallback> getFunctionParam(size_t index);

    template <class Record>
    Record getRecordParam(size_t index) const {
        Record record;
        record.parse(getJSONParam(index));
        return record;
    }

    void setNumberResult(double value) { result = value; }
    void setStringResult(std::string text);
    // Answers the value's compact text, where setJSONResult answers objects and arrays.
    void setStringResult(const std::same_as<nlohmann::json> auto& value) { setStringResult(value.dump()); }
    void setJSONResult(nlohmann::json value) { result = std::move(value); }
    void addNumberResult(const std::string& key, double value) { result[key] = value; }
    void addStringResult(const std::string& key, std::string text) { result[key] = std::move(text); }
    void addJSONResult(const std::string& key, nlohmann::json value) { result[key] = std::move(value); }
    // Reaches the completion callback only; a thrown error is also logged and sent to the error callback.
    void setError(const std::string& text) { error = text; }

    const nlohmann::json& getResult() const { return result; }

    // For a plain call, whose body runs on the JavaScript thread of `loop`: the body is cancelled when Node
    // ends that thread's environment, which it would otherwise outlast, holding up the end of the process.
    void cancelWithEnvironment(NodeLoop* loop) { plainCallLoop = loop; }

    void setProgress(double fraction) override;
    // Calls the completion callback.
    void finish() override;

private:
    const nlohmann::json& param(size_t index) const;

    struct FunctionParam {
        size_t index;
        int64_t id;
    };

    std::vector<nlohmann::json> params;
    // Those of the data arguments that are functions, and not yet taken by the body.
    std::vector<FunctionParam> functionParams;
    nlohmann::json result;
    nlohmann::json error;
    int64_t completionCallbackId = NoCallback;
    int64_t progressCallbackId = NoCallback;
    double lastReportedProgress = 0;
    // From the first progress of the job, which may have waited for others.
    std::optional<std::chrono::steady_clock::time_point> lastReport;
    NodeLoop* plainCallLoop = nullptr;
    std::chrono::steady_clock::time_point lastProbe;
};
