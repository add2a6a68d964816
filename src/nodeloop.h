#pragma once

// The way from any thread back to the JavaScript thread that loaded the add-on, and the keeper of that
// thread's functions. Only post and dropFunction may be called from other threads.
//
// It is a queue of its own behind an eventfd because libuv's async handles, and the thread-safe functions
// built on them, deliver nothing to a `wait` that is called from within one of their own callbacks.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <napi.h>
#include <nlohmann/json_fwd.hpp>
#include <uv.h>

#include "nodememory.h"

class NodeLoop {
public:
    using Task = std::function<void()>;

    // The loop closes with its environment and drops whatever is posted from then on.
    static std::shared_ptr<NodeLoop> open(Napi::Env env);

    void post(Task task);

    // Turns the event loop once and runs what has been posted. Called while a task runs or another wait turns
    // the loop, it runs only what has been posted already and returns at once; it runs nothing when the stack
    // could not hold one more task inside it.
    void wait();

    // Inside a plain call, on this thread: tells whether Node is ending the environment. A Worker's end, or
    // the process's exit, stops the environment's JavaScript, which native code notices only when it calls
    // some.
    bool isEnding();

    // Only calls in flight, and what this thread has posted to itself, keep the process alive.
    void beginCall();
    void endCall();

    // After a call, on this thread.
    void reportMemory() { memory.report(env); }

    void keepFunction(int64_t id, Napi::Function function);
    void dropFunction(int64_t id);
    // What the function throws goes to the process as an uncaught exception.
    void callFunction(int64_t id, const std::vector<nlohmann::json>& arguments);

private:
    explicit NodeLoop(Napi::Env env);

    uv_handle_t* handle() { return reinterpret_cast<uv_handle_t*>(&poll); }
    bool runNext();
    bool runPending();
    bool stackHasRoom() const;
    void close(napi_async_cleanup_hook_handle hook);

    Napi::Env env;
    EngineMemory memory;
    const std::thread::id thread = std::this_thread::get_id();
    std::map<int64_t, Napi::FunctionReference> functions;
    Napi::FunctionReference probe; // Does nothing, in JavaScript: a native function would not notice the end.
    int callsInFlight = 0;
    int deliveryDepth = 0;          // Tasks running, each inside the one before.
    bool turningLoop = false;       // A wait is inside uv_run.
    const uintptr_t lowestDelivery; // The stack address below which no wait starts a task.
    uv_poll_t poll{};
    std::shared_ptr<NodeLoop> self; // Held for as long as libuv knows `poll`.
    napi_async_cleanup_hook_handle cleanupHook = nullptr;

    std::mutex mutex; // Guards the two below.
    std::deque<Task> tasks;
    int signal; // Readable exactly while there are tasks; -1 once closed.
};
