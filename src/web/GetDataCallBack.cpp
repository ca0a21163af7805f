#include "web/GetDataCallBack.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "framework/BaseThread.h"
#include "win32/Settings.h"

namespace {

size_t MaxBytes() {
  long long cap = ostrel_platform::GetSettingInt(L"Net.CallbackMaxBytes",
                                                 GetDataCallBack::kDefaultMaxBytes);
  if (cap < 0) cap = GetDataCallBack::kDefaultMaxBytes;
  // m_length is a 32-bit count.
  return static_cast<size_t>(std::min<long long>(cap, std::numeric_limits<int32_t>::max()));
}

}  // namespace

GetDataCallBack::GetDataCallBack() : m_maxBytes(MaxBytes()) {}

GetDataCallBack::GetDataCallBack(BaseThread* worker) : m_maxBytes(MaxBytes()), m_worker(worker) {}

bool GetDataCallBack::Write(const char* data, size_t size, size_t count) {
  if (!data) return false;
  if (count != 0 && size > std::numeric_limits<size_t>::max() / count) return false;
  const size_t n = size * count;
  if (n == 0) return true;
  const size_t cap = m_maxBytes;
  const size_t held = static_cast<size_t>(m_length);
  // Subtracting from cap rather than adding to held keeps this test free of overflow.
  if (held > cap || n > cap - held) return false;
  const size_t needed = held + n;
  if (needed > m_capacity) {
    // With a cap of 100 and a full buffer of 60, a 10-byte chunk asks for max(70, 120) and gets
    // 100.
    const size_t grown = std::min(cap, std::max(needed, m_capacity * 2));
    char* next = new (std::nothrow) char[grown];
    if (!next) return false;
    if (held > 0) std::memcpy(next, m_buffer, held);
    delete[] m_buffer;
    m_buffer = next;
    m_capacity = grown;
  }
  std::memcpy(m_buffer + held, data, n);
  m_length = static_cast<int32_t>(needed);
  return true;
}

bool GetDataCallBack::Progress(double, double, double, double) {
  return m_worker != nullptr && m_worker->CheckExit();
}
