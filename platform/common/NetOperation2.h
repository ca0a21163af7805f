// Streaming HTTP GET into a caller's callback object, on the caller's thread.
#pragma once

#include <cstddef>
#include <string>

#include "win32/WinTypes.h"

class IHttpInvoke {
 public:
  virtual ~IHttpInvoke() = default;
  // One piece of the body, size*count bytes. false stops the transfer.
  virtual bool Write(const char* data, size_t size, size_t count) = 0;
  // Totals are 0 while unknown. true stops the transfer.
  virtual bool Progress(double dlTotal, double dlNow, double ulTotal, double ulNow) = 0;
};

class NetOperation2 {
 public:
  // 0 only for a complete 2xx body; non-zero for a transport failure, a
  // non-2xx status, a body shorter than its Content-Length, no byte moving
  // for timeoutMs or "Net.StallTimeoutMs", whichever is shorter (a stall
  // limit, not a limit on the whole transfer; 0 = the setting alone), a
  // transfer lasting longer than "Net.TransferLimitMs" in all, or a
  // callback that stopped it. Redirects are followed (http and https only).
  // cb may not be null; it is called on this thread only, before Get
  // returns, Progress at least about once a second while the transfer runs.
  static int Get(const std::string& url, DWORD timeoutMs, IHttpInvoke* cb);
};
