#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace support {

// The application's shared values, one per type, kept for the life of the application.
class SharedState {
 public:
  template <class T>
  void put(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    values_[std::type_index(typeid(T))] = std::move(value);
  }

  // Null when no value of that type was put.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    auto found = values_.find(std::type_index(typeid(T)));
    return found == values_.end() ? nullptr : std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace support
