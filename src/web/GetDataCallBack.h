// Collects a streamed body in one heap buffer that the caller takes over.
//
// Created with new by its user and handed to NetOperation2::Get, which calls
// Write and Progress on the caller's thread. Afterwards the user reads
// m_buffer and m_length, frees m_buffer with delete[] (whether the transfer
// succeeded or not; it may be null) and deletes the object. The object never
// frees m_buffer itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/NetOperation2.h"

class GetDataCallBack : public IHttpInvoke {
 public:
  // Most bytes one object collects: setting "Net.CallbackMaxBytes".
  static constexpr long long kDefaultMaxBytes = 64LL * 1024 * 1024;

  // Reads the cap (setting "Net.CallbackMaxBytes") once, for this transfer.
  GetDataCallBack();
  ~GetDataCallBack() override = default;

  GetDataCallBack(const GetDataCallBack&) = delete;
  GetDataCallBack& operator=(const GetDataCallBack&) = delete;

  // Appends size * count bytes. False, with nothing changed, for null data,
  // a product that overflows, or a total past the cap; the transfer stops.
  bool Write(const char* data, size_t size, size_t count) override;
  // Never stops the transfer.
  bool Progress(double dlTotal, double dlNow, double ulTotal, double ulNow) override;

  int32_t m_length = 0;              // bytes held in m_buffer
  std::wstring m_text;               // unused
  std::vector<std::wstring> m_list;  // unused
  char* m_buffer = nullptr;          // new[]; owned by the caller once the transfer ends

 private:
  size_t m_capacity = 0;  // bytes allocated at m_buffer; grows geometrically
  size_t m_maxBytes;
};
