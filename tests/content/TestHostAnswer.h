// A host-side answerer of one module -> host query: fills the query in place
// from a lambda and counts the calls.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "core/BaseHandler.h"

template <class T>
class TestHostAnswer : public BaseGetData<T> {
 public:
  explicit TestHostAnswer(std::function<void(T&)> fill) : fill_(std::move(fill)) {}
  ~TestHostAnswer() override { Singleton::GetMessageCenter()->Detach(this); }
  bool Handle(T* message) override {
    ++calls;
    if (message != nullptr) fill_(*message);
    return true;
  }
  std::atomic<int> calls{0};

 private:
  std::function<void(T&)> fill_;
};
