/*
 * Checks the DES file cipher, MD5, Base64 and the string helpers against fixed values. For DES
 * there is a second implementation built on OpenSSL: the test takes the IV from the front of the
 * encrypted data, has OpenSSL encrypt the same text with it and compares the rest. Hex and Unhex
 * only turn keys and blocks into readable text and back.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>

#include "common/CStrOperation.h"
#include "common/CVxBase64.h"

namespace {

std::string Hex(const std::string& b) {
  static const char k[] = "0123456789abcdef";
  std::string out;
  // Read as unsigned char so that the shift yields 0 to 15. Byte 0x85 gives "8" then "5"; as a
  // negative char it would index outside the table.
  for (unsigned char c : b) {
    out += k[c >> 4];
    out += k[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& h) {
  std::string out;
  // Works on whole pairs, so an odd last digit is dropped. std::stoi throws if a pair does not
  // start with a hex digit.
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// Independent oracle: OpenSSL's triple DES with three equal keys is single
// DES. CBC with PKCS#5 padding.
std::string OpenSslDesCbc(const std::string& data, const std::string& key, const std::string& iv) {
  // Three copies of the 8-byte key make the 24 bytes that the triple DES cipher reads.
  std::string key3 = key + key + key;
  std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(),
                                                                 EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key3.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  // Padding adds 1 to 8 bytes, so 16 spare bytes are enough. The string is cut to the real length,
  // n1 + n2, at the end.
  std::string out(data.size() + 16, '\0');
  int n1 = 0, n2 = 0;
  EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n1,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n1, &n2);
  out.resize(static_cast<size_t>(n1 + n2));
  return out;
}

TEST(DesFileCipher, MatchesOpenSslAndRoundTripsEveryLength) {
  const std::string key = Unhex("133457799bbcdff1");
  std::string data;
  // The text grows by one byte per round, from 0 to 40, and so passes every position within a
  // block several times.
  for (int n = 0; n <= 40; ++n) {
    std::string enc = CStrOperation::EncryptDes(data, key);
    // 8 bytes of IV plus the padded text. Padding is added even to a full block: 7 bytes give 16
    // in all, 8 bytes give 24.
    ASSERT_EQ(enc.size(), 16 + 8 * (data.size() / 8)) << n;
    const std::string iv = enc.substr(0, 8);
    EXPECT_EQ(enc.substr(8), OpenSslDesCbc(data, key, iv)) << n;
    EXPECT_EQ(CStrOperation::DecryptDes(enc, key), data) << n;
    data += static_cast<char>(n * 37 + 1);
  }
}

TEST(DesFileCipher, PublishedVector) {
  // Classic single-block example: key 133457799BBCDFF1, plain 0123456789ABCDEF.
  // With a zero IV, the first cipher block is the plain ECB result.
  const std::string key = Unhex("133457799bbcdff1");
  const std::string block = Unhex("0123456789abcdef");
  // Checks the oracle itself against the known result. The 8-byte block grows to 16 with padding,
  // so only the first 8 bytes are compared.
  EXPECT_EQ(Hex(OpenSslDesCbc(block, key, std::string(8, '\0')).substr(0, 8)), "85e813540f0ab405");
  std::string file = std::string(8, '\0') + OpenSslDesCbc(block, key, std::string(8, '\0'));
  EXPECT_EQ(CStrOperation::DecryptDes(file, key), block);
}

TEST(DesFileCipher, RejectsMalformedInput) {
  const std::string key = "k3y-8byt";
  std::string enc = CStrOperation::EncryptDes("white list text", key);
  // Stops here on an empty result, because the size() - 1 further down would wrap around.
  ASSERT_FALSE(enc.empty());
  EXPECT_NE(CStrOperation::EncryptDes("white list text", key), enc);  // fresh IV each time
  // A wrong key may still end in valid padding; it must never give the text back.
  EXPECT_NE(CStrOperation::DecryptDes(enc, "otherkey"), "white list text");
  // One byte short, so the cipher text is no longer a multiple of 8. The next line leaves the IV
  // with no block after it. Both give an empty string.
  EXPECT_EQ(CStrOperation::DecryptDes(enc.substr(0, enc.size() - 1), key), "");
  EXPECT_EQ(CStrOperation::DecryptDes(enc.substr(0, 8), key), "");
  EXPECT_EQ(CStrOperation::DecryptDes("", key), "");
  // A key of 5 bytes instead of 8 makes both directions return an empty string.
  EXPECT_EQ(CStrOperation::EncryptDes("x", "short"), "");
  EXPECT_EQ(CStrOperation::DecryptDes(enc, "short"), "");
}

TEST(StrOperation, Md5AndBase64) {
  EXPECT_EQ(CStrOperation::GetMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(CStrOperation::GetMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  struct { std::string plain, coded; } cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\0\xff\xfe", 3), "AP/+"}};
  for (const auto& c : cases) {
    EXPECT_EQ(CStrOperation::ToBase64String(c.plain), c.coded);
    // The length is exact, without padding: "Zg==" gives 1. It has to hold before the decoder
    // writes into a buffer of just that size.
    ASSERT_EQ(CVxBase64::Base64decode_len(c.coded), static_cast<int>(c.plain.size())) << c.coded;
    std::string out(c.plain.size(), '\0');
    EXPECT_EQ(CVxBase64::Base64decode(out.data(), c.coded), static_cast<int>(c.plain.size()));
    EXPECT_EQ(out, c.plain);
  }
  // Line breaks are skipped; a stray character ends the text.
  EXPECT_EQ(CStrOperation::FromBase64String("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(CStrOperation::FromBase64String("Zm9v!YmFy"), "foo");
}

TEST(StrOperation, SplitTrimReplaceCompare) {
  using V = std::vector<std::wstring>;
  // With true, empty pieces are kept, including the one after the last separator; with false they
  // are dropped.
  EXPECT_EQ(CStrOperation::parseStringsW(L"a&&b&", L"&", true), (V{L"a", L"", L"b", L""}));
  EXPECT_EQ(CStrOperation::parseStringsW(L"a&&b&", L"&", false), (V{L"a", L"b"}));
  EXPECT_EQ(CStrOperation::parseStringsW(L"a||b", L"||", false), (V{L"a", L"b"}));
  EXPECT_EQ(CStrOperation::parseStringsW(L"", L"&", false), V{});
  EXPECT_EQ(CStrOperation::trimRight("abc\r\n\r\n", "\r\n"), "abc");
  EXPECT_EQ(CStrOperation::trimLeft("   ", " "), "");
  // Trimming stops at "c", the first character from the right that is not in the set. "ping.png"
  // would shrink to "pi".
  EXPECT_EQ(CStrOperation::trimRightW(L"pic.png", L".png"), L"pic");  // a set of characters
  // Inserted text is not searched again, otherwise this replacement would never end. An empty
  // search string, on the next line, changes nothing.
  EXPECT_EQ(CStrOperation::Replace("aaa", "a", "aa"), "aaaaaa");
  EXPECT_EQ(CStrOperation::Replace("abc", "", "x"), "abc");
  EXPECT_EQ(CStrOperation::CompareUnCase(L"Content-MD5", L"content-md5"), 0);
  EXPECT_NE(CStrOperation::CompareUnCase(std::string("abc"), std::string("abd")), 0);
  EXPECT_EQ(CStrOperation::CheckAndReplaceFileName(L"7.1_iPhone5,1/a:b?.zip", L"_"),
            L"7.1_iPhone5,1_a_b_.zip");
  // The value does not fit in 32 bits, so a narrower conversion on the way would show.
  EXPECT_EQ(CStrOperation::Int64ToWString(-9000000000LL), L"-9000000000");
}

}  // namespace
