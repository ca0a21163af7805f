// The message interface every message object is. The slot order is fixed:
// the module's message templates override these operations by position.
#pragma once

#include <string>

#include "win32/WinTypes.h"

class IHandler;

class IMessage {
 public:
  IMessage() = default;
  IMessage(const IMessage&) = default;
  IMessage& operator=(const IMessage&) = default;
  virtual ~IMessage();                            // slot 0
  virtual bool Dispatch(IHandler* h) = 0;         // slot 1
  virtual int PostTo(HWND w) = 0;                 // slot 2
  virtual bool DispatchGetData(IHandler* h) = 0;  // slot 3
  virtual void NotifyBegin(IHandler* h) = 0;      // slot 4
  virtual void NotifyEnd(IHandler* h) = 0;        // slot 5
  // "Please override ToString() to record message data"
  virtual std::wstring ToString();                // slot 6

  bool flag = false;
};
