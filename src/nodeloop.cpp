#include "nodeloop.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "helper.h"

namespace {

// JavaScript may use this much of its thread's stack before it throws a RangeError: the JavaScript engine's
// default on 64-bit systems (Node's workers give it more).
constexpr uintptr_t JavaScriptStack = 984 * 1024;
// A delivery nested in a wait inside a completion callback takes 2 to 2.4 kB. With half the stack kept for
// what the innermost callback does itself, some 200 to 250 levels nest.
constexpr uintptr_t StackForDeliveries = JavaScriptStack / 2;

// The stack address of the calling thread below which no task starts. The stack grows downward.
uintptr_t lowestDeliveryOnThisThread() {
    pthread_attr_t attributes;
    void* lowest = nullptr;
    size_t size = 0;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstack(&attributes, &lowest, &size);
    pthread_attr_destroy(&attributes);
    return reinterpret_cast<uintptr_t>(lowest) + size - std::min<uintptr_t>(size, StackForDeliveries);
}

} // namespace

NodeLoop::NodeLoop(Napi::Env env)
    : env(env), lowestDelivery(lowestDeliveryOnThisThread()), signal(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Before the poll handle, which libuv would go on holding if this threw.
    probe = Napi::Persistent(env.RunScript("(function () {})").As<Napi::Function>());
    uv_loop_t* eventLoop = nullptr;
    napi_get_uv_event_loop(env, &eventLoop);
    if (signal < 0 || uv_poll_init(eventLoop, &poll, signal) != 0) {
        throw Napi::Error::New(env, "The engine could not join the event loop");
    }
    poll.data = this;
    uv_poll_start(&poll, UV_READABLE,
                  [](uv_poll_t* ready, int, int) { static_cast<NodeLoop*>(ready->data)->runPending(); });
    uv_unref(handle());
}

std::shared_ptr<NodeLoop> NodeLoop::open(Napi::Env env) {
    std::shared_ptr<NodeLoop> loop(new NodeLoop(env));
    loop->self = loop;
    const auto close = [](napi_async_cleanup_hook_handle hook, void* data) {
        static_cast<NodeLoop*>(data)->close(hook);
    };
    napi_add_async_cleanup_hook(env, close, loop.get(), nullptr);
    return loop;
}

void NodeLoop::close(napi_async_cleanup_hook_handle hook) {
    cleanupHook = hook;
    functions.clear();
    probe.Reset();
    uv_close(handle(), [](uv_handle_t* closed) {
        const auto loop = std::move(static_cast<NodeLoop*>(closed->data)->self);
        napi_remove_async_cleanup_hook(loop->cleanupHook);
    });

    std::deque<Task> dropped; // Destroyed after the lock is released: a task may own callbacks.
    const std::lock_guard lock(mutex);
    dropped.swap(tasks);
    ::close(std::exchange(signal, -1));
}

void NodeLoop::post(Task task) {
    const std::lock_guard lock(mutex);
    if (signal < 0) return;
    // A plain call has returned before its error is delivered, and may be the last thing that a script does.
    if (std::this_thread::get_id() == thread) {
        beginCall();
        task = [this, posted = std::move(task)] {
            endCall();
            posted();
        };
    }
    if (tasks.empty()) eventfd_write(signal, 1);
    tasks.push_back(std::move(task));
}

// One task at a time, so that a task which calls `wait` finds the later ones still in the queue.
bool NodeLoop::runNext() {
    std::unique_lock lock(mutex);
    if (tasks.empty()) return false;
    const Task task = std::move(tasks.front());
    tasks.pop_front();
    if (eventfd_t count = 0; tasks.empty()) eventfd_read(signal, &count);
    lock.unlock();

    ++deliveryDepth;
    task();
    --deliveryDepth;
    return true;
}

// Stops at the tasks that were there at the start; a playing session would keep adding more.
bool NodeLoop::runPending() {
    std::unique_lock lock(mutex);
    const size_t pending = tasks.size();
    lock.unlock();

    size_t done = 0;
    while (done < pending && runNext()) ++done;
    return done > 0;
}

bool NodeLoop::stackHasRoom() const {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > lowestDelivery;
}

// libuv's loop is not re-entrant: a wait that turned it inside another wait's turn, from a socket's handler
// for instance, would run the other sockets' handlers one level deeper, where they wait again. Inside a
// delivery, blocking would deliver the next message one level deeper, and so on for each message. So only the
// outermost wait turns the loop; the others deliver what is there already.
void NodeLoop::wait() {
    if (!stackHasRoom()) return;
    if (deliveryDepth > 0 || turningLoop) {
        runPending();
        return;
    }
    turningLoop = true;
    uv_run(poll.loop, runPending() ? UV_RUN_NOWAIT : UV_RUN_ONCE);
    runPending();
    turningLoop = false;
}

bool NodeLoop::isEnding() {
    if (probe.IsEmpty()) return true;
    const Napi::HandleScope handles(env);
    napi_value ignored = nullptr;
    return napi_call_function(env, env.Undefined(), probe.Value(), 0, nullptr, &ignored) != napi_ok;
}

void NodeLoop::beginCall() {
    if (callsInFlight++ == 0) uv_ref(handle());
}

void NodeLoop::endCall() {
    if (--callsInFlight == 0) uv_unref(handle());
}

void NodeLoop::keepFunction(int64_t id, Napi::Function function) {
    functions.emplace(id, Napi::Persistent(function));
}

void NodeLoop::dropFunction(int64_t id) {
    if (std::this_thread::get_id() == thread) {
        functions.erase(id);
    } else {
        post([this, id] { functions.erase(id); });
    }
}

void NodeLoop::callFunction(int64_t id, const std::vector<nlohmann::json>& arguments) {
    const auto found = functions.find(id);
    if (found == functions.end()) return;

    // Leaving the callback scope runs the promise jobs that the function has queued.
    const Napi::HandleScope handles(env);
    const Napi::AsyncContext context(env, "vld");
    const Napi::CallbackScope scope(env, context);
    try {
        std::vector<napi_value> values;
        values.reserve(arguments.size());
        for (const auto& argument : arguments) values.push_back(NewValueFromJSON(env, argument));
        napi_call_function(env, env.Global(), found->second.Value(), values.size(), values.data(), nullptr);
    } catch (const Napi::Error&) {
        return; // Values cannot be made in a worker thread that is being terminated.
    }
    if (napi_value thrown = nullptr; env.IsExceptionPending()) {
        napi_get_and_clear_last_exception(env, &thrown);
        napi_fatal_exception(env, thrown);
    }
}
