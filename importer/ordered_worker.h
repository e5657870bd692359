#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/status.h"

namespace korvane {

// Work done on a second thread while the caller's goes on: items handed over a batch at a time
// are taken by `take`, one after the other in the order given, until one fails; that failure
// comes back to the caller at the next hand-over. One hand-over is taken while the caller fills
// the next. Without a second core, `take` runs on the caller's thread at once.
template <class Item>
class OrderedWorker {
 public:
  OrderedWorker(std::function<Status(Item&)> take, size_t batch)
      : take_(std::move(take)), batch_(batch) {
    filling_.reserve(batch_);
    taking_.reserve(batch_);
    if (std::thread::hardware_concurrency() >= 2) thread_ = std::thread([this] { Run(); });
  }
  ~OrderedWorker() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  OrderedWorker(const OrderedWorker&) = delete;
  OrderedWorker& operator=(const OrderedWorker&) = delete;

  // Queues an item; a failure of taking an earlier one comes back here.
  Status Add(Item item) {
    if (!thread_.joinable()) return take_(item);
    filling_.push_back(std::move(item));
    return filling_.size() < batch_ ? Status() : HandOver(false);
  }
  // Waits until every item queued is taken: the first failure, if any.
  Status Drain() { return thread_.joinable() ? HandOver(true) : Status(); }

 private:
  // Hands the items queued over once the batch before is taken; with `wait`, waits until they
  // are taken too.
  Status HandOver(bool wait) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    if (!failure_.ok()) return failure_;
    if (filling_.empty()) return Status();
    filling_.swap(taking_);
    busy_ = true;
    changed_.notify_all();
    if (!wait) return Status();
    changed_.wait(lock, [this] { return !busy_; });
    return failure_;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return busy_ || stop_; });
      if (!busy_) return;
      lock.unlock();
      Status status;
      for (Item& item : taking_) {
        status = take_(item);
        if (!status.ok()) break;
      }
      taking_.clear();
      lock.lock();
      if (failure_.ok()) failure_ = status;
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::function<Status(Item&)> take_;
  const size_t batch_;
  std::vector<Item> filling_;  // the caller's
  std::vector<Item> taking_;   // the second thread's while busy_
  std::mutex mutex_;
  std::condition_variable changed_;
  bool busy_ = false, stop_ = false;
  Status failure_;
  std::thread thread_;
};

}  // namespace korvane
