// Work items run on several threads, their results handed on in item order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace matchpairs {

template <typename Result>
struct PoolCallbacks {
  // Runs on a worker thread; may run for any item in [begin, end).
  std::function<Result(std::size_t item)> work;
  // Runs on the calling thread, for begin, begin + 1, ... in order.
  std::function<void(std::size_t item, Result &&result)> deliver;
  // Runs on the calling thread about every `tickEvery` while it waits.
  std::function<void()> tick;
  std::chrono::milliseconds tickEvery{250};
};

// Runs work for every item of [begin, end) on `threads` threads (at least
// one) and delivers the results in order. Workers run at most `window` items
// ahead of the next delivery, which bounds the results held back behind a
// slow item. An exception from work or deliver stops the workers after their
// current items and is thrown again here.
template <typename Result>
void runInOrder(std::size_t begin, std::size_t end, int threads, std::size_t window, const PoolCallbacks<Result> &calls) {
  if (begin >= end) return;
  if (threads < 1) threads = 1;
  if (window < 1) window = 1;
  std::mutex mutex;
  std::condition_variable workerWake, mainWake;
  std::map<std::size_t, Result> done;
  std::size_t nextItem = begin, nextDelivery = begin;
  bool stop = false;
  std::exception_ptr failure;

  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      workerWake.wait(lock, [&] { return stop || nextItem >= end || nextItem < nextDelivery + window; });
      if (stop || nextItem >= end) return;
      std::size_t item = nextItem++;
      lock.unlock();
      Result result{};
      std::exception_ptr error;
      try {
        result = calls.work(item);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error) {
        if (!failure) failure = error;
        stop = true;
        workerWake.notify_all();
      } else {
        done.emplace(item, std::move(result));
      }
      mainWake.notify_one();
    }
  };

  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) pool.emplace_back(worker);

  {
    std::unique_lock<std::mutex> lock(mutex);
    while (nextDelivery < end && !stop) {
      auto ready = done.find(nextDelivery);
      if (ready == done.end()) {
        if (!mainWake.wait_for(lock, calls.tickEvery, [&] { return stop || done.count(nextDelivery) != 0; }) &&
            calls.tick) {
          lock.unlock();
          calls.tick();
          lock.lock();
        }
        continue;
      }
      Result result = std::move(ready->second);
      done.erase(ready);
      std::size_t item = nextDelivery++;
      workerWake.notify_all();
      lock.unlock();
      try {
        calls.deliver(item, std::move(result));
      } catch (...) {
        lock.lock();
        if (!failure) failure = std::current_exception();
        stop = true;
        workerWake.notify_all();
        break;
      }
      lock.lock();
    }
    stop = true;
    workerWake.notify_all();
  }
  for (std::thread &t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}


}  // namespace matchpairs
