// DES and triple-DES (EDE with three independent keys) in CBC mode, and the
// PKCS#5 padding that the *Pkcs variants add and strip. Data and results are
// byte strings of any byte values; results are raw bytes, callers encode them.
//
// Keys and IVs are read, never written: a DES key is 8 bytes, a triple-DES key
// 24 (first, second and third key in that order), an IV 8. The pointers must
// reach that many readable bytes whatever text they hold. Key parity bits are
// ignored. No function reports an error: a wrong key gives garbage of the
// right length, bad padding is left in place.
//
// Threads: every call builds its own key schedule on its own stack and shares
// no mutable state, so any number of threads may call these at once.
#pragma once

#include <string>

// Appends n bytes of value n, n = 8 - size % 8 (1 to 8; 8 for empty data).
std::string FillPKCS(std::string data);

// Strips a trailing run of n bytes of value n (1 <= n <= 8, n <= size);
// data without such a run comes back unchanged.
std::string ErasePKCS(std::string data);

// The four cipher functions keep the length of their input. Data whose length
// is a multiple of 8 is plain CBC. For any other length the blocks are counted
// from the end: the leading size % 8 bytes belong to no block and come out as
// zero bytes, and the block after them chains on the IV (nothing before the
// data is ever read). Encryption follows
// the same rule, so decrypting its output gives the input with those leading
// bytes zeroed; input shorter than 8 bytes gives as many zero bytes.
std::string EncryptDesCbc(std::string data, const unsigned char* key, const char* iv);
std::string DecryptDesCbc(std::string data, const unsigned char* key, const char* iv);

// EncryptDesCbc(FillPKCS(data), key, iv) and ErasePKCS(DecryptDesCbc(data, key, iv)).
std::string EncryptDesCbcPkcs(std::string data, const unsigned char* key, const char* iv);
std::string DecryptDesCbcPkcs(std::string data, const unsigned char* key, const char* iv);

// Triple-DES: encryption is E(k1), D(k2), E(k3) per block, decryption the
// reverse. Three equal keys give single DES.
std::string Encrypt3DesCbc(std::string data, const unsigned char* key, const char* iv);
std::string Decrypt3DesCBc(std::string data, const unsigned char* key, const char* iv);

// Encrypt3DesCbc(FillPKCS(data), key, iv) and ErasePKCS(Decrypt3DesCBc(data, key, iv)).
std::string Encrypt3DesCbcPkcs(std::string data, const unsigned char* key, const char* iv);
std::string Decrypt3DesCbcPkcs(std::string data, const unsigned char* key, const char* iv);
