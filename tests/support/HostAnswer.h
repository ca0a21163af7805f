// The host's side of a query the module asks on the GetData road: a handler
// that fills the module's message in place from a lambda and counts the
// calls. Attached while it lives; the lambda runs on the asking thread
// (often a worker), so what it captures must be safe to touch from there.
//
// Header only: it stands on the message templates, which the support
// library does not link.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "core/BaseHandler.h"
#include "framework/Singleton.h"

namespace ostrel_test {

template <class T>
class HostAnswer : public BaseGetData<T> {
 public:
  // `answer` may be empty: the query is then only counted.
  explicit HostAnswer(std::function<void(T&)> answer = {}) : answer_(std::move(answer)) {
    this->m_bAvailable = true;
  }
  // Detaches before the lambda goes, waiting for a call under way.
  ~HostAnswer() override { Singleton::GetMessageCenter()->Detach(this); }
  HostAnswer(const HostAnswer&) = delete;
  HostAnswer& operator=(const HostAnswer&) = delete;

  bool Handle(T* message) override {
    calls_.fetch_add(1);
    if (answer_) answer_(*message);
    return true;
  }

  int calls() const { return calls_.load(); }

 private:
  std::function<void(T&)> answer_;
  std::atomic<int> calls_{0};
};

}  // namespace ostrel_test
