#pragma once

// The job object of a long operation: it turns the progress of weighted tasks into one figure and carries the
// cancel flag. Any thread may call cancel, isCancelled and getProgress; the rest belongs to the job's thread.

#include <atomic>
#include <map>
#include <string>

namespace utils {

class Worker {
public:
    using Tasks = std::map<std::string, double>; // Names and weights.

    virtual ~Worker() = default;

    void initTasks(Tasks list, const std::string& firstTask);
    // Counts the running task as done and starts the named one.
    void setTask(const std::string& name);
    // Takes the fraction done of the running task.
    virtual void setProgress(double fraction);
    double getProgress() const { return progress; }

    void cancel() { cancelled = true; }
    bool isCancelled() const { return cancelled; }

    virtual void finish() { setTask(""); }

protected:
    const std::string& getTask() const { return currentTask; }

private:
    static constexpr double UnlistedWeight = 100;

    void startTask(const std::string& name);

    std::atomic<double> progress = 0;
    std::atomic<bool> cancelled = false;
    Tasks tasks;
    std::string currentTask;
    double totalWeight = UnlistedWeight;
    double doneWeight = 0;
    double currentWeight = UnlistedWeight;
};

// Throws "cancelled" when there is a worker and it has been cancelled.
void throwIfCancelled(const Worker* worker);
// The same, and then reports the fraction done of the running task.
void checkpoint(Worker* worker, double fraction);

// One stage of the running task, which takes its share from `from` to `to`; a long loop reports through it.
struct Progress {
    Progress(Worker* worker = nullptr, double from = 0, double to = 1) : worker(worker), from(from), to(to) {}

    // Throws "cancelled" when the worker has been, and then reports the fraction done of this stage.
    void checkpoint(double fraction) const;
    void throwIfCancelled() const { utils::throwIfCancelled(worker); }
    // The stage within this one from fraction `first` to fraction `last`.
    Progress part(double first, double last) const;

    Worker* worker;
    double from;
    double to;
};

} // namespace utils
