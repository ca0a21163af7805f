/*
 * Checks the DES and triple-DES CBC helpers, both raw and with PKCS padding, against fixed vectors
 * and against OpenSSL. Keys, IVs and data are held as byte strings, built from hex or a seeded
 * generator, and handed to the helpers as pointers. Further cases pin down the padding functions
 * alone, empty input, lengths that are not whole blocks, and calls from several threads at once.
 */
#include "web/DesHelper.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Takes two digits at a time, so "4E6F" gives the bytes 4E and 6F; an odd last digit is dropped by
// the loop bound.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Writes upper-case digits, because the results are compared as text with the upper-case hex of
// the vector table.
std::string ToHex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a byte such as 0xFE held in a signed char would shift to a negative
  // index into digits.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// The pointer borrows the string's buffer, so the string must outlive the call and stay unchanged
// during it. It serves for IVs and input data as well as keys.
const unsigned char* Key(const std::string& k) {
  return reinterpret_cast<const unsigned char*>(k.data());
}

// Independent oracle: OpenSSL's triple-DES CBC (single DES is three equal keys).
std::string Openssl3Des(bool encrypt, const std::string& key24, const std::string& iv,
                        const std::string& in, bool pad) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
  EXPECT_EQ(1, EVP_CipherInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, Key(key24),
                                 Key(iv), encrypt ? 1 : 0));
  // With padding off, EVP_CipherFinal_ex fails unless the input is a multiple of 8 bytes, so
  // callers pass whole blocks in that mode.
  EVP_CIPHER_CTX_set_padding(ctx.get(), pad ? 1 : 0);
  // Padding adds at most 8 bytes, so 16 spare bytes leave room for what both calls write; the
  // resize below cuts the rest.
  std::string out(in.size() + 16, '\0');
  int n = 0;
  int tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  EXPECT_EQ(1, EVP_CipherUpdate(ctx.get(), o, &n, Key(in), static_cast<int>(in.size())));
  // The final block goes right after the n bytes already written. Encrypting 13 bytes with padding
  // gives 8 from the update and 8 here.
  EXPECT_EQ(1, EVP_CipherFinal_ex(ctx.get(), o + n, &tail));
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

const std::string kZeroIv(8, '\0');

// Fields are hex text. The plain text must be whole 8-byte blocks, since the vectors go through
// the helpers that add no padding.
struct KnownAnswer {
  const char* key;  // 16 hex digits for DES, 48 for triple-DES
  const char* iv;
  const char* plain;
  const char* cipher;
};

// Published single-block vectors (zero IV, so CBC is the block cipher itself),
// the triple-DES example with three distinct keys, and the classic
// three-block CBC example with a non-zero IV.
const KnownAnswer kKnownAnswers[] = {
    {"133457799BBCDFF1", "0000000000000000", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0101010101010101", "0000000000000000", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "0000000000000000", "0000000000000001", "166B40B44ABA4BD6"},
    {"8001010101010101", "0000000000000000", "0000000000000000", "95A8D72813DAA94D"},
    {"0123456789ABCDEF", "0000000000000000", "4E6F772069732074", "3FA40E8A984D4815"},
    {"0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123", "0000000000000000",
     "5468652071756663", "A826FD8CE53B855F"},
    {"0123456789ABCDEF", "1234567890ABCDEF",
     "4E6F77206973207468652074696D6520666F7220616C6C20",
     "E5C7CDDE872BF27C43E934008C389C0F683788499A7C05F6"},
};

TEST(DesHelper, KnownAnswersInBothDirections) {
  for (const KnownAnswer& v : kKnownAnswers) {
    SCOPED_TRACE(std::string(v.key) + " " + v.plain);
    const std::string key = FromHex(v.key);
    const std::string iv = FromHex(v.iv);
    const std::string plain = FromHex(v.plain);
    // Parity bits (the lowest of each key byte) take no part.
    std::string flipped = key;
    // Flips the lowest bit of each key byte, so 133457799BBCDFF1 becomes 123556789ABDDEF0 and must
    // still give the same cipher text.
    for (char& c : flipped) c = static_cast<char>(c ^ 1);
    for (const std::string& k : {key, flipped}) {
      // The key length picks the cipher: 16 hex digits decode to 8 bytes for DES, 48 to 24 bytes
      // for triple-DES.
      if (k.size() == 8) {
        EXPECT_EQ(v.cipher, ToHex(EncryptDesCbc(plain, Key(k), iv.data())));
        EXPECT_EQ(v.plain, ToHex(DecryptDesCbc(FromHex(v.cipher), Key(k), iv.data())));
      } else {
        EXPECT_EQ(v.cipher, ToHex(Encrypt3DesCbc(plain, Key(k), iv.data())));
        EXPECT_EQ(v.plain, ToHex(Decrypt3DesCBc(FromHex(v.cipher), Key(k), iv.data())));
      }
    }
  }
}

TEST(DesHelper, MatchesOpensslOnRandomKeysIvsAndLengths) {
  // The fixed seed makes each run produce the same 400 cases, so a failing case number can be
  // reproduced.
  std::mt19937 rng(20240917);
  auto bytes = [&rng](std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
  };
  for (int i = 0; i < 400; ++i) {
    const std::string key24 = bytes(24);
    const std::string iv = bytes(8);
    const std::string data = bytes(rng() % 300);
    // Cuts the data down to whole blocks for the unpadded comparisons: a length of 299 becomes
    // 296.
    const std::string whole = data.substr(0, data.size() / 8 * 8);
    SCOPED_TRACE("case " + std::to_string(i) + ", length " + std::to_string(data.size()));

    const std::string padded = Openssl3Des(true, key24, iv, data, true);
    ASSERT_EQ(padded, Encrypt3DesCbcPkcs(data, Key(key24), iv.data()));
    ASSERT_EQ(data, Decrypt3DesCbcPkcs(padded, Key(key24), iv.data()));
    const std::string raw = Openssl3Des(true, key24, iv, whole, false);
    ASSERT_EQ(raw, Encrypt3DesCbc(whole, Key(key24), iv.data()));
    ASSERT_EQ(whole, Decrypt3DesCBc(raw, Key(key24), iv.data()));
    // Crosses the two implementations: OpenSSL must decrypt what the helper encrypted.
    ASSERT_EQ(whole, Openssl3Des(false, key24, iv, Encrypt3DesCbc(whole, Key(key24), iv.data()),
                                 false));

    // Single DES against the oracle's three equal keys, and against our own
    // triple-DES with three equal keys.
    const std::string key8 = key24.substr(0, 8);
    // Triple-DES encrypts, decrypts and encrypts again; with equal keys the first two steps cancel
    // out, leaving single DES.
    const std::string same3 = key8 + key8 + key8;
    const std::string desPadded = Openssl3Des(true, same3, iv, data, true);
    ASSERT_EQ(desPadded, EncryptDesCbcPkcs(data, Key(key8), iv.data()));
    ASSERT_EQ(data, DecryptDesCbcPkcs(desPadded, Key(key8), iv.data()));
    ASSERT_EQ(Openssl3Des(true, same3, iv, whole, false),
              EncryptDesCbc(whole, Key(key8), iv.data()));
    // Uses data rather than whole, so the two ciphers must also agree on lengths that are not a
    // multiple of 8.
    ASSERT_EQ(Encrypt3DesCbc(data, Key(same3), iv.data()),
              EncryptDesCbc(data, Key(key8), iv.data()));
    ASSERT_EQ(Decrypt3DesCBc(data, Key(same3), iv.data()),
              DecryptDesCbc(data, Key(key8), iv.data()));
  }
}

// A whole number of blocks still gains a full block of padding: 16 bytes become 24. Without it,
// the decoder could not tell data from padding.
TEST(DesHelper, FillPkcsAddsOneToEightBytes) {
  const struct {
    std::size_t length;
    std::size_t padded;
  } cases[] = {{0, 8}, {1, 8}, {7, 8}, {8, 16}, {13, 16}, {16, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string data(c.length, 'x');
    const std::string out = FillPKCS(data);
    ASSERT_EQ(c.padded, out.size());
    EXPECT_EQ(data, out.substr(0, c.length));
    // Each added byte holds the number of bytes added, so 13 bytes are followed by three bytes of
    // value 3.
    EXPECT_EQ(std::string(c.padded - c.length, static_cast<char>(c.padded - c.length)),
              out.substr(c.length));
  }
}

// Where the trailing run is not valid padding, the input must come back unchanged rather than
// shortened or emptied.
TEST(DesHelper, ErasePkcsStripsOnlyAValidTrailingRun) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"abc\x01", "abc"},
      {"abcdefgh" + std::string(8, '\x08'), "abcdefgh"},
      {std::string(8, '\x08'), ""},
      {"ab\x03\x03\x03", "ab"},
      {"ab\x02\x03\x03", "ab\x02\x03\x03"},        // run shorter than its count
      {std::string("ab\x00", 3), std::string("ab\x00", 3)},  // zero is no count
      {"abc" + std::string(9, '\x09'), "abc" + std::string(9, '\x09')},  // above 8
      {"\x03\x03", "\x03\x03"},                    // count longer than the data
      {"\x02\x02", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToHex(c.in));
    EXPECT_EQ(c.out, ErasePKCS(c.in));
  }
}

TEST(DesHelper, PkcsRoundTripsEveryShortLength) {
  const std::string key24 = FromHex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
  const std::string iv = FromHex("FEDCBA9876543210");
  std::string data;
  // One byte is appended at the end of each pass, so data holds exactly n bytes here and the first
  // pass covers empty input.
  for (int n = 0; n <= 40; ++n) {
    SCOPED_TRACE(n);
    // A DES key is 8 bytes, so single DES uses just the start of the 24-byte buffer.
    const std::string des = EncryptDesCbcPkcs(data, Key(key24), iv.data());
    // Rounds down to whole blocks and adds one: 13 bytes give 16, and 16 give 24.
    EXPECT_EQ(data.size() / 8 * 8 + 8, des.size());
    EXPECT_EQ(data, DecryptDesCbcPkcs(des, Key(key24), iv.data()));
    const std::string tdes = Encrypt3DesCbcPkcs(data, Key(key24), iv.data());
    EXPECT_EQ(data, Decrypt3DesCbcPkcs(tdes, Key(key24), iv.data()));
    data.push_back(static_cast<char>(n * 37));
  }
}

// The padded encryptors are absent because they turn empty input into one block of padding; the
// padded decryptors must accept empty input and return it empty.
TEST(DesHelper, EmptyInputGivesEmptyOutput) {
  const std::string key24(24, 'k');
  EXPECT_EQ("", EncryptDesCbc("", Key(key24), kZeroIv.data()));
  EXPECT_EQ("", DecryptDesCbc("", Key(key24), kZeroIv.data()));
  EXPECT_EQ("", Encrypt3DesCbc("", Key(key24), kZeroIv.data()));
  EXPECT_EQ("", Decrypt3DesCBc("", Key(key24), kZeroIv.data()));
  EXPECT_EQ("", DecryptDesCbcPkcs("", Key(key24), kZeroIv.data()));
  EXPECT_EQ("", Decrypt3DesCbcPkcs("", Key(key24), kZeroIv.data()));
}

// Lengths that are not a multiple of 8: blocks are counted from the end, the
// leading bytes come out zero, and nothing outside the data is read (the
// sanitizer builds catch a read before the buffer).
TEST(DesHelper, PartialLengthsAlignBlocksToTheEnd) {
  const std::string key24 = FromHex("133457799BBCDFF10123456789ABCDEF8001010101010101");
  const std::string iv = FromHex("0011223344556677");
  for (std::size_t length : {1u, 5u, 7u, 9u, 13u, 15u, 21u, 31u}) {
    SCOPED_TRACE(length);
    std::string data;
    // Bytes start at 0xA0, so none is zero and a leading byte copied through by mistake would
    // differ from the expected zeros.
    for (std::size_t i = 0; i < length; ++i) data.push_back(static_cast<char>(0xA0 + i));
    // For length 13, lead is 5 and tail is the last 8 bytes; for 1, 5 and 7, tail is empty and the
    // whole output is zeros.
    const std::size_t lead = length % 8;
    const std::string zeros(lead, '\0');
    const std::string tail = data.substr(lead);

    // Chaining starts with the IV at the first whole block, as if the leading bytes were not
    // there.
    EXPECT_EQ(zeros + DecryptDesCbc(tail, Key(key24), iv.data()),
              DecryptDesCbc(data, Key(key24), iv.data()));
    EXPECT_EQ(zeros + Decrypt3DesCBc(tail, Key(key24), iv.data()),
              Decrypt3DesCBc(data, Key(key24), iv.data()));
    EXPECT_EQ(zeros + EncryptDesCbc(tail, Key(key24), iv.data()),
              EncryptDesCbc(data, Key(key24), iv.data()));
    // A round trip restores the whole blocks but not the leading bytes, which stay zero.
    EXPECT_EQ(zeros + tail,
              Decrypt3DesCBc(Encrypt3DesCbc(data, Key(key24), iv.data()), Key(key24), iv.data()));
  }
}

TEST(DesHelper, ConcurrentCallsGiveTheSameBytes) {
  const std::string key24 = FromHex("0123456789ABCDEF23456789ABCDEF01456789ABCDEF0123");
  const std::string iv = FromHex("1234567890ABCDEF");
  std::vector<std::string> inputs;
  std::vector<std::string> expected;
  for (int i = 0; i < 16; ++i) {
    inputs.push_back(std::string(static_cast<std::size_t>(i * 11), static_cast<char>('a' + i)));
    // Expected results are computed before the threads start, so they come from calls that had no
    // competition.
    expected.push_back(Encrypt3DesCbcPkcs(inputs.back(), Key(key24), iv.data()));
  }
  // One counter per thread, sized up front, lets the threads count without a lock.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while earlier threads are still running.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        // Starting at t puts the threads on different inputs in the same round; 50 rounds take
        // each thread through all 16 inputs.
        const std::size_t i = static_cast<std::size_t>(t + round) % inputs.size();
        const std::string out = Encrypt3DesCbcPkcs(inputs[i], Key(key24), iv.data());
        if (out != expected[i] ||
            Decrypt3DesCbcPkcs(out, Key(key24), iv.data()) != inputs[i]) {
          ++mismatches[static_cast<std::size_t>(t)];
        }
      }
    });
  }
  // Joining first makes the counters safe to read and keeps the captured locals alive until the
  // threads finish.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(std::vector<int>(8, 0), mismatches);
}

}  // namespace
