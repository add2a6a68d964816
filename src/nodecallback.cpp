/*
 * Lets any thread call JavaScript functions by number. The pool holds a callback under its id,
 * while the function itself is kept by the NodeLoop. A message goes into the callback's mailbox,
 * and a delivery posted to the loop takes it out and makes the call. One lock guards the pool and
 * the mailboxes, and it is released before the loop is used.
 */
#include "nodecallback.h"

#include <map>
#include <mutex>

#include "nodeloop.h"
#include "utils/log.h"

namespace {

std::mutex poolLock; // Guards the two below and every mailbox.
std::map<int64_t, std::shared_ptr<NodeCallback>> callbackPool;
int64_t lastCallbackId = 0;

} // namespace

void NodeCallback::callAsync(nlohmann::json value) {
    Message message;
    message.push_back(std::move(value));
    post(std::move(message));
}

void NodeCallback::callAsync(nlohmann::json first, nlohmann::json second) {
    post({std::move(first), std::move(second)});
}

void NodeCallback::call(const Message& message) const {
    loop->callFunction(id, message);
}

void NodeCallback::post(Message message) {
    std::unique_lock lock(poolLock);
    // A waiting message means that a delivery is already posted and will take the newer one. Three
    // posts before it runs lead to one call, with the third message.
    const bool deliveryIsDue = !mailbox.empty();
    // Swapping leaves the replaced message in the parameter, so it is freed after the lock is
    // released.
    mailbox.swap(message);
    lock.unlock();

    if (deliveryIsDue) return;
    loop->post([weak = weak_from_this()] {
        if (const auto callback = weak.lock()) callback->deliver();
    });
}

void NodeCallback::deliver() {
    Message message;
    std::unique_lock lock(poolLock);
    // Being alive is not enough: someone may still hold a callback that has left the pool since
    // the post.
    if (!callbackPool.contains(id)) return;
    message.swap(mailbox);
    lock.unlock();

    call(message);
}

int64_t addCallback(const std::shared_ptr<NodeLoop>& loop, const Napi::Function& function) {
    std::unique_lock lock(poolLock);
    // Ids are not reused, so an outdated one finds nothing instead of a newer function.
    const int64_t id = lastCallbackId++;
    callbackPool.emplace(id, std::make_shared<NodeCallback>(loop, id));
    const size_t size = callbackPool.size();
    lock.unlock();

    loop->keepFunction(id, function);
    logger::verbose << "Adding callback (" << size << ")"
                    << "\n";
    return id;
}

void removeCallback(int64_t id) {
    std::unique_lock lock(poolLock);
    const auto removed = callbackPool.extract(id);
    const size_t size = callbackPool.size();
    lock.unlock();

    if (removed) removed.mapped()->loop->dropFunction(id);
    logger::verbose << "Removing callback (" << size << ")"
                    << "\n";
}

std::shared_ptr<NodeCallback> callbackWithId(int64_t id) {
    const std::lock_guard lock(poolLock);
    const auto found = callbackPool.find(id);
    return found == callbackPool.end() ? nullptr : found->second;
}

void CallbackSlot::set(const std::shared_ptr<NodeCallback>& callback) {
    // The exchange is atomic, so when two threads set the slot at once, each removes a different
    // predecessor.
    const int64_t previous = id.exchange(callback ? callback->id : NoCallback);
    if (previous != NoCallback) removeCallback(previous);
}
