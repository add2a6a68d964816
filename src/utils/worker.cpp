/*
 * Keeps the weights of finished tasks and of the running one, and publishes their share of the
 * total as an atomic figure that other threads can read. Changing the task publishes nothing; the
 * figure moves with the next setProgress.
 */
#include "utils/worker.h"

#include <stdexcept>

#include "utils/log.h"

namespace utils {

void Worker::initTasks(Tasks list, const std::string& firstTask) {
    tasks = std::move(list);
    doneWeight = 0;
    totalWeight = 0;
    for (const auto& [name, weight] : tasks) totalWeight += weight;
    // Not setTask, which would count a task of the former list as done.
    startTask(firstTask);
}

void Worker::setTask(const std::string& name) {
    if (name == currentTask) return;
    if (!currentTask.empty()) doneWeight += currentWeight;
    startTask(name);
    if (!name.empty() && !tasks.contains(name)) logger::error << "Unknown Worker Task: " << name << "\n";
}

void Worker::setProgress(double fraction) {
    // With weights 30 and 70, half of the second task gives (0.5 * 70 + 30) / 100 = 0.65.
    progress = totalWeight > 0 ? (fraction * currentWeight + doneWeight) / totalWeight : fraction;
}

void Worker::startTask(const std::string& name) {
    currentTask = name;
    const auto listed = tasks.find(name);
    currentWeight = listed == tasks.end() ? UnlistedWeight : listed->second;
}

void throwIfCancelled(const Worker* worker) {
    if (worker && worker->isCancelled()) throw std::runtime_error("cancelled");
}

void checkpoint(Worker* worker, double fraction) {
    throwIfCancelled(worker);
    if (worker) worker->setProgress(fraction);
}

void Progress::checkpoint(double fraction) const {
    utils::checkpoint(worker, from + (to - from) * fraction);
}

Progress Progress::part(double first, double last) const {
    // Half of a stage from 0.5 to 1, part(0, 0.5), runs from 0.5 to 0.75.
    return {worker, from + (to - from) * first, from + (to - from) * last};
}

} // namespace utils
