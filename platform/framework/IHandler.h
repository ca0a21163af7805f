// The framework's handler interfaces. IAvailable is inherited virtually, so
// one object holding several handler bases has one availability flag.
#pragma once

#include <atomic>
#include <string>

class IAvailable {
 public:
  // Returns m_bAvailable.
  virtual bool Available();
  virtual ~IAvailable();

 protected:
  bool m_bAvailable = false;
};

class IHandler : public virtual IAvailable {
 public:
  // The type a handler takes: typeid(T).name() for messages of type T. The
  // message center reads it once, when the handler is attached.
  virtual std::string GetType() = 0;
  // False unless SetAsync(true) was called. An asynchronous handler receives a
  // heap copy of each message sent to it and owns that copy.
  virtual bool IsAsync();
  virtual ~IHandler();

  IHandler() = default;
  // A copy takes the source's asynchronous flag.
  IHandler(const IHandler& other) : IAvailable(other), async_(other.async_.load()) {}
  IHandler& operator=(const IHandler& other) {
    async_.store(other.async_.load());
    return *this;
  }

  void SetAsync(bool async);

 private:
  std::atomic<bool> async_{false};
};
