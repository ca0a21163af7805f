// Collects a streamed body in one heap buffer that the caller takes over.
//
// Created with new by its user and handed to NetOperation2::Get, which calls
// Write and Progress on the caller's thread. Afterwards the user reads
// m_buffer and m_length, frees m_buffer with delete[] (whether the transfer
// succeeded or not; it may be null) and deletes the object. The object never
// frees m_buffer itself.
//
// Given the worker it runs on, the object also ends the transfer once that
// worker's stop request is set (BaseThread::CheckExit, read in Progress, which
// the transfer calls at least about once a second), so a stop does not wait
// for the download to finish or fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/NetOperation2.h"

class BaseThread;

class GetDataCallBack : public IHttpInvoke {
 public:
  // Most bytes one object collects: setting "Net.CallbackMaxBytes".
  static constexpr long long kDefaultMaxBytes = 64LL * 1024 * 1024;

  // Reads the cap (setting "Net.CallbackMaxBytes") once, for this transfer.
  // Without a worker the transfer is never stopped for a stop request.
  GetDataCallBack();
  // `worker` (may be null) is the thread the transfer runs on; it must
  // outlive the transfer.
  explicit GetDataCallBack(BaseThread* worker);
  ~GetDataCallBack() override = default;

  GetDataCallBack(const GetDataCallBack&) = delete;
  GetDataCallBack& operator=(const GetDataCallBack&) = delete;

  // Appends size * count bytes. False, with nothing changed, for null data,
  // a product that overflows, or a total past the cap; the transfer stops.
  bool Write(const char* data, size_t size, size_t count) override;
  // Stops the transfer (true) once the worker's stop request is set.
  bool Progress(double dlTotal, double dlNow, double ulTotal, double ulNow) override;

  int32_t m_length = 0;              // bytes held in m_buffer
  std::wstring m_text;               // unused
  std::vector<std::wstring> m_list;  // unused
  char* m_buffer = nullptr;          // new[]; owned by the caller once the transfer ends

 private:
  size_t m_capacity = 0;  // bytes allocated at m_buffer; grows geometrically
  size_t m_maxBytes;
  BaseThread* m_worker = nullptr;
};
