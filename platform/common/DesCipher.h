// The one DES block cipher of the tree (FIPS 46-3): key schedules and CBC
// runs of single DES and of triple DES (EDE, three independent keys) over
// whole 8-byte blocks, in place. Padding, IVs and odd lengths are the
// callers' business (CStrOperation's file cipher, the module's DES helpers).
//
// Not part of the library's public face; it is shared only so that nobody
// keeps a second DES. The CBC functions take the whole buffer so that the
// block loop stays inside this library: a call per block across the library
// boundary would cost the speed this cipher exists for.
//
// Threads: a key is immutable after construction and the tables are
// read-only, so one key may be used by any number of threads at once; each
// call only writes the buffer it is given.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel_common {

// The round keys of one 8-byte DES key, for both directions. Parity bits are
// ignored. Construction is cheap (a few table look-ups per round).
class DesKey {
 public:
  explicit DesKey(const unsigned char key[8]);

 private:
  friend void DesCbcEncrypt(unsigned char*, std::size_t, const DesKey&, const unsigned char*);
  friend void DesCbcDecrypt(unsigned char*, std::size_t, const DesKey&, const unsigned char*);
  friend void Des3CbcEncrypt(unsigned char*, std::size_t, const DesKey&, const DesKey&,
                             const DesKey&, const unsigned char*);
  friend void Des3CbcDecrypt(unsigned char*, std::size_t, const DesKey&, const DesKey&,
                             const DesKey&, const unsigned char*);

  // Two words per round in the cipher's internal bit layout; dec_ is enc_
  // in reverse round order.
  std::uint32_t enc_[32];
  std::uint32_t dec_[32];
};

// CBC over `blocks` 8-byte blocks at p (blocks * 8 bytes), in place, chained
// on the 8-byte iv. iv must not lie inside the buffer. blocks == 0 touches
// nothing.
void DesCbcEncrypt(unsigned char* p, std::size_t blocks, const DesKey& k,
                   const unsigned char iv[8]);
void DesCbcDecrypt(unsigned char* p, std::size_t blocks, const DesKey& k,
                   const unsigned char iv[8]);

// Triple DES, same contract: each block is encrypted as E(k1), D(k2), E(k3)
// and decrypted as D(k3), E(k2), D(k1). Three equal keys give single DES.
void Des3CbcEncrypt(unsigned char* p, std::size_t blocks, const DesKey& k1, const DesKey& k2,
                    const DesKey& k3, const unsigned char iv[8]);
void Des3CbcDecrypt(unsigned char* p, std::size_t blocks, const DesKey& k1, const DesKey& k2,
                    const DesKey& k3, const unsigned char iv[8]);

}  // namespace ostrel_common
