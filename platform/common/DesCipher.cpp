#include "common/DesCipher.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

// The cipher works on two 32-bit halves. The round function reads its
// S-box inputs straight out of the half, so every half is kept rotated left by
// one bit between the initial and the final permutation; the SP tables (S-box
// output already passed through P) and the cooked round keys are built for
// that layout. All tables are computed at compile time from the published
// DES tables and are read-only, so no call shares mutable state.

namespace ostrel_common {
namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

constexpr std::size_t kBlock = 8;

// Published tables; bits are numbered from 1, bit 1 being the most
// significant bit of the first byte.
constexpr std::array<int, 56> kPc1 = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::array<int, 48> kPc2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::array<int, 16> kShifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::array<int, 32> kP = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                    26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                    3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

constexpr int kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// A mistyped table entry would still compile; every S-box row must hold each
// of 0..15 once.
constexpr bool SBoxRowsArePermutations() {
  for (const auto& box : kSBoxes) {
    for (int row = 0; row < 4; ++row) {
      int seen = 0;
      for (int col = 0; col < 16; ++col) seen |= 1 << box[row * 16 + col];
      if (seen != 0xffff) return false;
    }
  }
  return true;
}
static_assert(SBoxRowsArePermutations());

// Cooked round key layout. The second word holds the 6-bit key groups of
// S-boxes 2, 4, 6, 8 at bits 24, 16, 8, 0: XORed with the half (in the
// rotated-by-one layout) it gives those boxes' inputs at the same places. The
// first word holds the groups of S-boxes 1, 3, 5, 7 at bits 28 (wrapping
// round to bit 1), 20, 12, 4, where the half itself carries their inputs, so
// no rotation of the half sits in the round.
constexpr u64 CookSubkeyBit(int subkeyBit) {  // subkeyBit 0..47, 0 = bit 1
  const int group = subkeyBit / 6;
  const int inGroup = 5 - subkeyBit % 6;
  const int shift = 24 - 8 * (group / 2) + inGroup;
  return (group % 2 == 0) ? (u64{1} << (32 + (shift + 4) % 32)) : (u64{1} << shift);
}

// SP[box][v]: P applied to S-box `box` of input v, rotated left by one.
constexpr std::array<std::array<u32, 64>, 8> MakeSpTables() {
  std::array<std::array<u32, 64>, 8> sp{};
  for (int box = 0; box < 8; ++box) {
    for (int v = 0; v < 64; ++v) {
      const int row = ((v >> 4) & 2) | (v & 1);
      const int col = (v >> 1) & 15;
      const u32 s = static_cast<u32>(kSBoxes[box][row * 16 + col]) << (28 - 4 * box);
      u32 p = 0;
      for (int i = 0; i < 32; ++i) {
        if ((s >> (32 - kP[i])) & 1) p |= u32{1} << (31 - i);
      }
      sp[box][v] = std::rotl(p, 1);
    }
  }
  return sp;
}

// Where each numbered bit lands in a table (-1 when it is dropped); keeps the
// table builders within the compilers' constant-evaluation limits.
template <std::size_t N>
constexpr std::array<int, 65> InversePositions(const std::array<int, N>& table) {
  std::array<int, 65> where{};
  for (int& w : where) w = -1;
  for (std::size_t i = 0; i < N; ++i) where[static_cast<std::size_t>(table[i])] = static_cast<int>(i);
  return where;
}

// PC1 by bytes: kPc1Bytes[j][b >> 1] is the C|D contribution (C in bits
// 28..55, D in bits 0..27, bit 1 of each highest) of key byte j; the parity
// bit (the lowest of each byte) is dropped by the index.
constexpr std::array<std::array<u64, 128>, 8> MakePc1Tables() {
  constexpr auto where = InversePositions(kPc1);
  std::array<std::array<u64, 128>, 8> t{};
  for (int j = 0; j < 8; ++j) {
    for (int v = 0; v < 128; ++v) {
      u64 cd = 0;
      for (int q = 0; q < 7; ++q) {
        const int pos = where[static_cast<std::size_t>(8 * j + (6 - q) + 1)];
        if (((v >> q) & 1) && pos >= 0) cd |= u64{1} << (55 - pos);
      }
      t[j][v] = cd;
    }
  }
  return t;
}

// PC2 and cooking by 7-bit chunks: tables 0..3 take C bits 1-7, 8-14, 15-21,
// 22-28, tables 4..7 the same chunks of D; each gives the cooked pair
// (first word << 32 | second word).
constexpr std::array<std::array<u64, 128>, 8> MakePc2Tables() {
  constexpr auto where = InversePositions(kPc2);
  std::array<std::array<u64, 128>, 8> t{};
  for (int chunk = 0; chunk < 8; ++chunk) {
    for (int v = 0; v < 128; ++v) {
      u64 cooked = 0;
      for (int q = 0; q < 7; ++q) {
        const int cdBit = 28 * (chunk / 4) + 7 * (chunk % 4) + (6 - q) + 1;
        const int pos = where[static_cast<std::size_t>(cdBit)];
        if (((v >> q) & 1) && pos >= 0) cooked |= CookSubkeyBit(pos);
      }
      t[chunk][v] = cooked;
    }
  }
  return t;
}

constexpr auto kSp = MakeSpTables();
constexpr auto kPc1Bytes = MakePc1Tables();

// RoundUpdate adds and ORs SP words, which is XOR only while no two boxes
// share an output bit.
constexpr bool SpOutputsAreDisjoint() {
  u32 seen = 0;
  for (const auto& box : kSp) {
    u32 bits = 0;
    for (u32 v : box) bits |= v;
    if (bits & seen) return false;
    seen |= bits;
  }
  return seen == 0xffffffffu;
}
static_assert(SpOutputsAreDisjoint());
constexpr auto kPc2Chunks = MakePc2Tables();

constexpr int kRoundWords = 32;  // 16 rounds, two cooked words each

// Writes the 16 cooked round keys of `key` to out[0..31] in round order.
void MakeSchedule(const unsigned char* key, u32* out) {
  u64 cd = 0;
  for (int j = 0; j < 8; ++j) cd |= kPc1Bytes[j][key[j] >> 1];
  u32 c = static_cast<u32>(cd >> 28);
  u32 d = static_cast<u32>(cd) & 0x0fffffffu;
  for (int round = 0; round < 16; ++round) {
    const int s = kShifts[round];
    c = ((c << s) | (c >> (28 - s))) & 0x0fffffffu;
    d = ((d << s) | (d >> (28 - s))) & 0x0fffffffu;
    const u64 k = kPc2Chunks[0][(c >> 21) & 0x7f] | kPc2Chunks[1][(c >> 14) & 0x7f] |
                  kPc2Chunks[2][(c >> 7) & 0x7f] | kPc2Chunks[3][c & 0x7f] |
                  kPc2Chunks[4][(d >> 21) & 0x7f] | kPc2Chunks[5][(d >> 14) & 0x7f] |
                  kPc2Chunks[6][(d >> 7) & 0x7f] | kPc2Chunks[7][d & 0x7f];
    out[2 * round] = static_cast<u32>(k >> 32);
    out[2 * round + 1] = static_cast<u32>(k);
  }
}

inline u32 Load32(const unsigned char* p) {
  return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
}

inline void Store32(unsigned char* p, u32 v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Exchanges the bits of (a >> s) and b selected by m; its own inverse.
inline void SwapMask(u32& a, u32& b, int s, u32 m) {
  const u32 t = ((a >> s) ^ b) & m;
  b ^= t;
  a ^= t << s;
}

// IP, leaving both halves in the rotated-by-one layout.
inline void InitialPermutation(u32& l, u32& r) {
  SwapMask(l, r, 4, 0x0f0f0f0fu);
  SwapMask(l, r, 16, 0x0000ffffu);
  SwapMask(r, l, 2, 0x33333333u);
  SwapMask(r, l, 8, 0x00ff00ffu);
  SwapMask(l, r, 1, 0x55555555u);
  l = std::rotl(l, 1);
  r = std::rotl(r, 1);
}

// The inverse of InitialPermutation.
inline void FinalPermutation(u32& l, u32& r) {
  l = std::rotr(l, 1);
  r = std::rotr(r, 1);
  SwapMask(l, r, 1, 0x55555555u);
  SwapMask(r, l, 8, 0x00ff00ffu);
  SwapMask(r, l, 2, 0x33333333u);
  SwapMask(l, r, 16, 0x0000ffffu);
  SwapMask(l, r, 4, 0x0f0f0f0fu);
}

// One round: a ^ P(S(E(r) ^ k)). The eight SP words have disjoint bits, so
// |, + and ^ all combine them alike; mixing them keeps the compiler from
// turning the sum into one serial chain, and the box whose index is ready
// first meets `a` first. The chain from round to round is the latency that
// bounds CBC encryption.
inline u32 RoundUpdate(u32 a, u32 r, u32 k0, u32 k1) {
  const u32 t0 = r ^ k0;
  const u32 t1 = r ^ k1;
  const u32 early = kSp[7][t1 & 0x3f];
  const u32 p0 = kSp[0][std::rotl(t0, 4) & 0x3f] | kSp[2][(t0 >> 20) & 0x3f];
  const u32 p1 = kSp[4][(t0 >> 12) & 0x3f] | kSp[6][(t0 >> 4) & 0x3f];
  const u32 p2 = kSp[1][(t1 >> 24) & 0x3f] | kSp[3][(t1 >> 16) & 0x3f];
  const u32 x5 = kSp[5][(t1 >> 8) & 0x3f];
  return ((a ^ early) ^ x5) ^ p2 ^ (p0 + p1);
}

// Runs Stages DES passes of 16 rounds on the permuted halves (a, b), pass s
// with the round keys at k[s]. Each pass ends with its halves exchanged,
// which is the next pass's input (the final and initial permutations between
// passes cancel) and, after the last pass, the final permutation's input.
template <int Stages>
inline void Rounds(u32& a, u32& b, const u32* const (&keys)[Stages]) {
  for (int stage = 0; stage < Stages; ++stage) {
    const u32* k = keys[stage];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i, k += 4) {
      a = RoundUpdate(a, b, k[0], k[1]);
      b = RoundUpdate(b, a, k[2], k[3]);
    }
    std::swap(a, b);
  }
}

// Two independent blocks interleaved, so that their table loads overlap.
template <int Stages>
inline void Rounds2(u32& a0, u32& b0, u32& a1, u32& b1, const u32* const (&keys)[Stages]) {
  for (int stage = 0; stage < Stages; ++stage) {
    const u32* k = keys[stage];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i, k += 4) {
      a0 = RoundUpdate(a0, b0, k[0], k[1]);
      a1 = RoundUpdate(a1, b1, k[0], k[1]);
      b0 = RoundUpdate(b0, a0, k[2], k[3]);
      b1 = RoundUpdate(b1, a1, k[2], k[3]);
    }
    std::swap(a0, b0);
    std::swap(a1, b1);
  }
}

// The chaining value is kept in permuted form: IP(p ^ c) = IP(p) ^ IP(c), and
// IP of a ciphertext block is the state that produced it, so no permutation
// sits on the chain from block to block.
template <int Stages>
void CbcEncrypt(unsigned char* p, std::size_t blocks, const u32* const (&keys)[Stages],
                const unsigned char* iv) {
  u32 ca = Load32(iv);
  u32 cb = Load32(iv + 4);
  InitialPermutation(ca, cb);
  for (; blocks != 0; --blocks, p += kBlock) {
    u32 a = Load32(p);
    u32 b = Load32(p + 4);
    InitialPermutation(a, b);
    a ^= ca;
    b ^= cb;
    Rounds<Stages>(a, b, keys);
    ca = a;
    cb = b;
    FinalPermutation(a, b);
    Store32(p, a);
    Store32(p + 4, b);
  }
}

template <int Stages>
void CbcDecrypt(unsigned char* p, std::size_t blocks, const u32* const (&keys)[Stages],
                const unsigned char* iv) {
  u32 ca = Load32(iv);
  u32 cb = Load32(iv + 4);
  InitialPermutation(ca, cb);
  for (; blocks >= 2; blocks -= 2, p += 2 * kBlock) {
    u32 a0 = Load32(p);
    u32 b0 = Load32(p + 4);
    u32 a1 = Load32(p + 8);
    u32 b1 = Load32(p + 12);
    InitialPermutation(a0, b0);
    InitialPermutation(a1, b1);
    const u32 next0a = a0, next0b = b0, next1a = a1, next1b = b1;
    Rounds2<Stages>(a0, b0, a1, b1, keys);
    a0 ^= ca;
    b0 ^= cb;
    a1 ^= next0a;
    b1 ^= next0b;
    ca = next1a;
    cb = next1b;
    FinalPermutation(a0, b0);
    FinalPermutation(a1, b1);
    Store32(p, a0);
    Store32(p + 4, b0);
    Store32(p + 8, a1);
    Store32(p + 12, b1);
  }
  if (blocks != 0) {
    u32 a = Load32(p);
    u32 b = Load32(p + 4);
    InitialPermutation(a, b);
    Rounds<Stages>(a, b, keys);
    a ^= ca;
    b ^= cb;
    FinalPermutation(a, b);
    Store32(p, a);
    Store32(p + 4, b);
  }
}

}  // namespace

DesKey::DesKey(const unsigned char key[8]) {
  static_assert(sizeof(enc_) == kRoundWords * sizeof(u32));
  MakeSchedule(key, enc_);
  for (int round = 0; round < 16; ++round) {
    dec_[2 * (15 - round)] = enc_[2 * round];
    dec_[2 * (15 - round) + 1] = enc_[2 * round + 1];
  }
}

void DesCbcEncrypt(unsigned char* p, std::size_t blocks, const DesKey& k,
                   const unsigned char iv[8]) {
  const u32* const keys[1] = {k.enc_};
  CbcEncrypt<1>(p, blocks, keys, iv);
}

void DesCbcDecrypt(unsigned char* p, std::size_t blocks, const DesKey& k,
                   const unsigned char iv[8]) {
  const u32* const keys[1] = {k.dec_};
  CbcDecrypt<1>(p, blocks, keys, iv);
}

void Des3CbcEncrypt(unsigned char* p, std::size_t blocks, const DesKey& k1, const DesKey& k2,
                    const DesKey& k3, const unsigned char iv[8]) {
  const u32* const keys[3] = {k1.enc_, k2.dec_, k3.enc_};
  CbcEncrypt<3>(p, blocks, keys, iv);
}

void Des3CbcDecrypt(unsigned char* p, std::size_t blocks, const DesKey& k1, const DesKey& k2,
                    const DesKey& k3, const unsigned char iv[8]) {
  const u32* const keys[3] = {k3.dec_, k2.enc_, k1.dec_};
  CbcDecrypt<3>(p, blocks, keys, iv);
}

}  // namespace ostrel_common
