#include "web/CNetStreamExport.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/LogHelper.h"

namespace VxNetResponse {

bool CNetStreamExport::Load(const char* data, size_t size) {
  data_ = reinterpret_cast<const unsigned char*>(data);
  shared_.reset();
  // A size past INT32_MAX fails the length check below; clamping it first
  // keeps every bound of the reads in range until then.
  size_ = data_ == nullptr ? 0 : static_cast<int64_t>(std::min<size_t>(size, INT32_MAX + 4ULL));
  position_ = 0;
  end_ = size_;
  structuresBegun_ = 0;
  structureLimit_ = size_ / kStructuresPerByteDivisor;
  bytesCopied_ = 0;
  // Must be set before the header is read, since the message already counts towards this bound.
  copyLimit_ = kCopyPerByte * size_ + kCopySlack;
  frames_.clear();
  code_ = 0;
  message_.clear();

  const int32_t total = ReadInt();
  if (total < 0 || static_cast<uint64_t>(total) != size) return false;
  code_ = ReadInt();
  message_ = ReadPrefixedString();
  if (Remaining() >= 4) position_ += 4;
  return true;
}

const SharedAnswer& CNetStreamExport::Share() {
  if (shared_ == nullptr) {
    shared_ = std::make_shared<const std::string>(
        data_ == nullptr ? std::string()
                         : std::string(reinterpret_cast<const char*>(data_), static_cast<size_t>(size_)));
    // Views taken before this point still refer to the caller's buffer.
    data_ = reinterpret_cast<const unsigned char*>(shared_->data());
  }
  return shared_;
}

bool CNetStreamExport::BeginStruct() {
  if (!Fits(4)) return false;
  if (structuresBegun_ >= structureLimit_) {
    Exhaust(L"structure");
    return false;
  }
  ++structuresBegun_;
  const int64_t start = position_;
  const int32_t length = ReadInt();
  if (length <= 4) return false;
  frames_.push_back(StructFrame{length, start});
  return true;
}

void CNetStreamExport::Exhaust(const wchar_t* bound) {
  end_ = -1;
  LogHelper::GetInstance()->Write(
      1, L"binary answer of %s bytes met the %s bound: the records after it are dropped",
      std::to_wstring(size_).c_str(), bound);
}

void CNetStreamExport::EndStruct() {
  if (frames_.empty()) return;
  const StructFrame f = frames_.back();
  frames_.pop_back();
  // With start 20 and length 12 the cursor lands on 32, whether the parser stopped at 28 or ran on
  // to 40.
  position_ = std::min(f.start + static_cast<int64_t>(f.declaredLength), size_);
}

}  // namespace VxNetResponse
