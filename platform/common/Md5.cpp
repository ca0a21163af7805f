/*
 * Feeds bytes piece by piece into an OpenSSL digest context; once a step fails, ok_ stays false
 * and the digest comes out empty.
 */
#include "common/Md5.h"

namespace ostrel_common {

Md5::Md5() : ctx_(EVP_MD_CTX_new()) {
  ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) == 1;
}

bool Md5::Update(const void* data, size_t length) {
  if (ok_ && length > 0) ok_ = EVP_DigestUpdate(ctx_.get(), data, length) == 1;
  return ok_;
}

std::string Md5::HexDigest() {
  if (!ok_) return "";
  // Cleared before finalising, so a later Update returns false and a second HexDigest returns an
  // empty string.
  ok_ = false;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), md, &len) != 1) return "";
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 0xF];
  }
  return out;
}

}  // namespace ostrel_common
