// Single DES block cipher (FIPS 46-3) for the DES file cipher of
// CStrOperation. Internal to this library.
#pragma once

#include <cstdint>

namespace ostrel_common {

class DesKeySchedule {
 public:
  explicit DesKeySchedule(const unsigned char key[8]);
  uint64_t Encrypt(uint64_t block) const { return Crypt(block, false); }
  uint64_t Decrypt(uint64_t block) const { return Crypt(block, true); }

 private:
  uint64_t Crypt(uint64_t block, bool decrypt) const;
  uint64_t sub_[16];  // 48-bit round keys
};

// Big-endian load and store of one 8-byte block.
uint64_t LoadBlock(const unsigned char* p);
void StoreBlock(uint64_t v, unsigned char* p);

}  // namespace ostrel_common
