#pragma once

// The pool of JavaScript functions that the engine may call. All but addCallback and NodeCallback::call may
// be used from any thread, the audio thread included: the pool's lock is never held while JavaScript runs.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

class NodeLoop;
namespace Napi {
class Function;
}

inline constexpr int64_t NoCallback = -1;

class NodeCallback : public std::enable_shared_from_this<NodeCallback> {
public:
    using Message = std::vector<nlohmann::json>; // The arguments of one call.

    NodeCallback(std::shared_ptr<NodeLoop> loop, int64_t id) : id(id), loop(std::move(loop)) {}

    // Posts to the mailbox, which holds one message: a newer one replaces one not yet delivered.
    void callAsync(nlohmann::json value);
    void callAsync(nlohmann::json first, nlohmann::json second);

    void call(const Message& message) const;

    const int64_t id;
    const std::shared_ptr<NodeLoop> loop;

private:
    void post(Message message);
    void deliver();

    Message mailbox; // Guarded by the pool's lock; empty when nothing waits.
};

int64_t addCallback(const std::shared_ptr<NodeLoop>& loop, const Napi::Function& function);
// From here on the callback receives nothing, not even a message already posted.
void removeCallback(int64_t id);
std::shared_ptr<NodeCallback> callbackWithId(int64_t id);

// One of the callbacks that the front end sets, replaces and clears.
class CallbackSlot {
public:
    // Removes the callback held so far from the pool. Null leaves the slot empty.
    void set(const std::shared_ptr<NodeCallback>& callback);
    std::shared_ptr<NodeCallback> get() const { return callbackWithId(id); }

private:
    std::atomic<int64_t> id = NoCallback;
};
