// A framework worker whose body a test gives as a function; it runs on a
// thread of the thread manager, which deletes it when the body returns.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "framework/BaseThread.h"

namespace ostrel_test {

class BodyWorker : public BaseThread {
 public:
  BodyWorker(const std::string& name, std::function<void(BaseThread*)> body)
      : BaseThread(name), body_(std::move(body)) {}
  int Action() override {
    body_(this);
    return 0;
  }

 private:
  std::function<void(BaseThread*)> body_;
};

}  // namespace ostrel_test
