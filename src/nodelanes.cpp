#include "nodelanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int LaneCount = std::bit_width(unsigned{Lane::Bank});

struct QueuedCall : LaneCall {
    uint64_t order;       // Counts the calls made before it.
    bool running = false; // Taken by its thread, which alone ends it then.
};

struct LaneState {
    std::deque<std::shared_ptr<QueuedCall>> calls; // A running call stays at the front of all its lanes.
    std::condition_variable changed;
    std::thread thread;
};

struct CancelledCall {
    std::weak_ptr<NodeWorker> worker;
    uint64_t callsMadeBefore; // A call from here on was made after the cancel.
};

std::mutex mutex; // Guards the four below.
std::array<LaneState, LaneCount> lanes;
bool stopping = false;
uint64_t callsMade = 0;
// For each name, the call that its cancel ended last, while it is still in its lanes.
std::map<std::string, CancelledCall, std::less<>> cancelledCalls;
std::condition_variable callsLeft; // For plain calls that wait for those made before them.

void forEachLane(unsigned chosen, auto visit) {
    for (unsigned rest = chosen; rest != 0; rest &= rest - 1) visit(lanes[std::countr_zero(rest)]);
}

void forEachLaneOf(const LaneCall& call, auto visit) {
    forEachLane(call.lanes, visit);
}

// A call on several lanes runs on the thread of the first.
LaneState& homeOf(const LaneCall& call) {
    return lanes[std::countr_zero(call.lanes)];
}

bool hasReadyCall(const LaneState& lane) {
    if (lane.calls.empty()) return false;
    const auto& call = lane.calls.front();
    bool ready = &homeOf(*call) == &lane;
    forEachLaneOf(*call, [&](const LaneState& other) { ready = ready && other.calls.front() == call; });
    return ready;
}

std::shared_ptr<QueuedCall> awaitCall(LaneState& lane) {
    std::unique_lock lock(mutex);
    lane.changed.wait(lock, [&] { return stopping || hasReadyCall(lane); });
    if (stopping) return nullptr;
    lane.calls.front()->running = true;
    return lane.calls.front();
}

// Once the call has stopped, a cancel is for the next call of its name, even before this one's answer is
// delivered. Compared by owner: locking the weak pointers could make this thread the last owner of another
// frame.
void forgetCancel(const LaneCall& call) {
    std::erase_if(cancelledCalls, [&](const auto& cancelled) {
        const auto& worker = cancelled.second.worker;
        return !worker.owner_before(call.worker) && !call.worker.owner_before(worker);
    });
}

void leaveLanes(const LaneCall& call) {
    forgetCancel(call);
    forEachLaneOf(call, [](LaneState& lane) {
        lane.calls.pop_front();
        if (!lane.calls.empty()) homeOf(*lane.calls.front()).changed.notify_one();
    });
    callsLeft.notify_all();
}

void serve(LaneState& lane) {
    while (const auto call = awaitCall(lane)) {
        call->run(*call->worker);
        // Under the lock, so that answers arrive in the order of the calls.
        const std::lock_guard lock(mutex);
        leaveLanes(*call);
        call->done(std::move(call->worker));
    }
}

} // namespace

void startInLanes(LaneCall call) {
    if (call.lanes == Lane::AtOnce) {
        call.run(*call.worker);
        call.done(std::move(call.worker));
        return;
    }
    const auto shared = std::make_shared<QueuedCall>(QueuedCall{std::move(call), 0});
    LaneState& home = homeOf(*shared);
    const std::lock_guard lock(mutex);
    shared->order = callsMade++;
    if (!home.thread.joinable()) home.thread = std::thread(serve, std::ref(home));
    forEachLaneOf(*shared, [&](LaneState& lane) { lane.calls.push_back(shared); });
    home.changed.notify_one();
}

void awaitLanes(unsigned callLanes) {
    // A lane's calls leave it in order, so the last of each goes last. Released after the lock: a call that
    // stopLanes has dropped still owns its frame.
    std::vector<std::pair<const LaneState*, std::shared_ptr<QueuedCall>>> lastCalls;
    std::unique_lock lock(mutex);
    forEachLane(callLanes, [&](const LaneState& lane) {
        if (!lane.calls.empty()) lastCalls.emplace_back(&lane, lane.calls.back());
    });
    callsLeft.wait(lock, [&] {
        return std::ranges::none_of(lastCalls, [](const auto& last) {
            return std::ranges::find(last.first->calls, last.second) != last.first->calls.end();
        });
    });
}

bool cancelInLanes(std::string_view name) {
    const std::lock_guard lock(mutex);
    const auto previous = cancelledCalls.find(name);
    const bool stillStopping = previous != cancelledCalls.end() && !previous->second.worker.expired();
    std::shared_ptr<QueuedCall> earliest;
    bool madeSince = false;
    for (const LaneState& lane : lanes) {
        for (const auto& call : lane.calls) {
            if (call->name != name || call->worker->isCancelled()) continue;
            if (!earliest || call->order < earliest->order) earliest = call;
            madeSince = madeSince || (stillStopping && call->order >= previous->second.callsMadeBefore);
        }
    }
    // A second cancel for the same call does nothing: the next one was asked for on its own. Once a call of
    // the name has been made since, the cancel is no second one, and ends the earliest that is left.
    if (!earliest || (stillStopping && !madeSince)) return stillStopping;
    earliest->worker->cancel();
    cancelledCalls.insert_or_assign(std::string(name), CancelledCall{earliest->worker, callsMade});
    return true;
}

void endCallsFrom(const NodeLoop* home) {
    // Released after the lock, as in awaitLanes.
    std::vector<std::shared_ptr<QueuedCall>> dropped;
    const std::lock_guard lock(mutex);
    for (LaneState& lane : lanes) {
        std::erase_if(lane.calls, [&](const std::shared_ptr<QueuedCall>& call) {
            if (call->home != home) return false;
            call->worker->cancel();
            if (call->running) return false;
            forgetCancel(*call);
            dropped.push_back(call);
            return true;
        });
    }
    for (LaneState& lane : lanes) {
        if (!lane.calls.empty()) homeOf(*lane.calls.front()).changed.notify_one();
    }
    callsLeft.notify_all();
}

void stopLanes() {
    std::unique_lock lock(mutex);
    stopping = true;
    for (LaneState& lane : lanes) {
        if (!lane.calls.empty()) lane.calls.front()->worker->cancel();
        lane.changed.notify_one();
    }
    lock.unlock();

    for (LaneState& lane : lanes) {
        if (lane.thread.joinable()) lane.thread.join();
    }

    lock.lock();
    for (LaneState& lane : lanes) lane.calls.clear();
    cancelledCalls.clear();
    stopping = false;
    callsLeft.notify_all();
}
