// MD5 over bytes given in pieces, as lower-case hex. Internal to this
// library. One object per digest; not shared between threads.
#pragma once

#include <openssl/evp.h>

#include <cstddef>
#include <memory>
#include <string>

namespace ostrel_common {

class Md5 {
 public:
  Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  // false once any step failed; the digest is then empty.
  bool Update(const void* data, size_t length);
  // 32 lower-case hex digits, or empty after a failure. Ends the digest.
  std::string HexDigest();

 private:
  struct Free {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  };
  std::unique_ptr<EVP_MD_CTX, Free> ctx_;
  bool ok_;
};

}  // namespace ostrel_common
