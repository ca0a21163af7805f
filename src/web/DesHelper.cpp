/*
 * Runs DES and triple DES in CBC mode over strings, with optional PKCS padding. Every cipher
 * function ends in CbcRun, which handles whole 8-byte blocks; the Pkcs forms pad before encrypting
 * and strip after decrypting. The caller supplies the key and the initial vector on each call.
 */
#include "web/DesHelper.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "common/DesCipher.h"

namespace {

constexpr std::size_t kBlock = 8;

// Stages is 1 (DES, 8-byte key) or 3 (EDE, 24-byte key). Works in place on
// the by-value data, so an rvalue argument costs no allocation at all.
template <int Stages>
std::string CbcRun(std::string data, const unsigned char* key, const char* iv, bool decrypt) {
  // Bytes beyond a multiple of 8 are counted at the front, zeroed and left out of the cipher: for
  // 19 bytes lead is 3, and the 2 blocks start at offset 3.
  const std::size_t lead = data.size() % kBlock;
  const std::size_t blocks = data.size() / kBlock;
  auto* p = reinterpret_cast<unsigned char*>(data.data());
  std::memset(p, 0, lead);
  // Input shorter than 8 bytes comes back zeroed at its own length, with neither key nor iv read.
  if (blocks == 0) return data;

  const auto* ivBytes = reinterpret_cast<const unsigned char*>(iv);
  if constexpr (Stages == 1) {
    const ostrel_common::DesKey k(key);
    if (decrypt) {
      ostrel_common::DesCbcDecrypt(p + lead, blocks, k, ivBytes);
    } else {
      ostrel_common::DesCbcEncrypt(p + lead, blocks, k, ivBytes);
    }
  } else {
    const ostrel_common::DesKey k1(key), k2(key + 8), k3(key + 16);
    if (decrypt) {
      ostrel_common::Des3CbcDecrypt(p + lead, blocks, k1, k2, k3, ivBytes);
    } else {
      ostrel_common::Des3CbcEncrypt(p + lead, blocks, k1, k2, k3, ivBytes);
    }
  }
  return data;
}

}  // namespace

std::string FillPKCS(std::string data) {
  // n is 1 to 8, never 0: 13 bytes gain three bytes of value 3, and 16 bytes gain a whole block of
  // 8s, so there is always padding to strip.
  const std::size_t n = kBlock - data.size() % kBlock;
  data.append(n, static_cast<char>(n));
  return data;
}

std::string ErasePKCS(std::string data) {
  // Only a run whose length equals the last byte can match, so that byte
  // alone names the one candidate.
  if (data.empty()) return data;
  const std::size_t n = static_cast<unsigned char>(data.back());
  // The last test keeps data.size() - n below from wrapping under zero.
  if (n == 0 || n > kBlock || n > data.size()) return data;
  for (std::size_t i = data.size() - n; i < data.size(); ++i) {
    // An ending of 2, 3, 3 is not a run of three, so nothing is removed.
    if (static_cast<unsigned char>(data[i]) != n) return data;
  }
  data.resize(data.size() - n);
  return data;
}

std::string EncryptDesCbc(std::string data, const unsigned char* key, const char* iv) {
  return CbcRun<1>(std::move(data), key, iv, false);
}

std::string DecryptDesCbc(std::string data, const unsigned char* key, const char* iv) {
  return CbcRun<1>(std::move(data), key, iv, true);
}

std::string EncryptDesCbcPkcs(std::string data, const unsigned char* key, const char* iv) {
  // Padding first makes the length a multiple of 8, so CbcRun has no lead bytes to zero.
  return EncryptDesCbc(FillPKCS(std::move(data)), key, iv);
}

std::string DecryptDesCbcPkcs(std::string data, const unsigned char* key, const char* iv) {
  return ErasePKCS(DecryptDesCbc(std::move(data), key, iv));
}

std::string Encrypt3DesCbc(std::string data, const unsigned char* key, const char* iv) {
  return CbcRun<3>(std::move(data), key, iv, false);
}

std::string Decrypt3DesCBc(std::string data, const unsigned char* key, const char* iv) {
  return CbcRun<3>(std::move(data), key, iv, true);
}

std::string Encrypt3DesCbcPkcs(std::string data, const unsigned char* key, const char* iv) {
  return Encrypt3DesCbc(FillPKCS(std::move(data)), key, iv);
}

std::string Decrypt3DesCbcPkcs(std::string data, const unsigned char* key, const char* iv) {
  return ErasePKCS(Decrypt3DesCBc(std::move(data), key, iv));
}
