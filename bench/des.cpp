// Throughput of the DES helpers against OpenSSL's EVP CBC ciphers in the same
// run. Both sides pay a key schedule per call, as the module's callers do.
// After the table, prints the speed ratio ours/OpenSSL per case (above 1 means
// ours is faster). Single DES is compared with OpenSSL's legacy provider when
// it is installed, and with its triple-DES otherwise.
#include "web/DesHelper.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Three different 8-byte DES keys in a row. OpenSSL's triple-DES takes all 24 bytes and its single
// DES only the first 8, so one array serves both.
const unsigned char kKey[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01,
                                0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x23};
const char kIv[8] = {0x12, 0x34, 0x56, 0x78, 0x10, 0x2a, 0x3c, 0x4e};

EVP_CIPHER* g3Des = nullptr;  // set in main before any benchmark runs
EVP_CIPHER* gDes = nullptr;   // null when the legacy provider is missing

// Fills the buffer with a fixed pattern, cut to one byte: 7, 138, then 269 - 256 = 13. Both sides
// therefore work on the same bytes in every run.
std::string Input(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + 7);
  return s;
}

using Helper = std::string (*)(std::string, const unsigned char*, const char*);

// Input is prepared before the loop and so is not timed. The helper takes its string by value, so
// each timed iteration includes a copy of data as well as the cipher work.
void RunOurs(benchmark::State& state, Helper helper, bool encrypt) {
  // Decryption input: a valid ciphertext of the same plaintext length.
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::string data = Input(n);
  // The ciphertext is always triple-DES, so encrypt may be false only with a triple-DES helper.
  if (!encrypt) data = Encrypt3DesCbcPkcs(data, kKey, kIv);
  for (auto _ : state) {
    std::string out = helper(data, kKey, kIv);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts plaintext bytes in both directions, leaving out the padding a ciphertext carries, so
  // encrypt and decrypt rates compare.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void RunOpenssl(benchmark::State& state, const EVP_CIPHER* cipher, bool encrypt) {
  // The single-DES wrapper falls back to g3Des, so null arrives here only if the triple-DES fetch
  // failed. The run is then marked as an error, and the reporter leaves it out.
  if (cipher == nullptr) {
    state.SkipWithError("cipher not available");
    return;
  }
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::string data = Input(n);
  if (!encrypt) data = Encrypt3DesCbcPkcs(data, kKey, kIv);
  // Encryption can write up to one 8-byte block more than it reads: 1024 bytes in give 1032 out.
  // The extra 16 bytes cover that.
  std::vector<unsigned char> out(data.size() + 16);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
  const auto* iv = reinterpret_cast<const unsigned char*>(kIv);
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  for (auto _ : state) {
    int len = 0;
    int tail = 0;
    // Init must run on each pass: it resets the IV and makes the context usable again after Final.
    // The || order matters too, as Final writes at the offset Update stored in len. Encrypting
    // 1024 bytes gives len 1024 and tail 8.
    if (EVP_CipherInit_ex2(ctx.get(), cipher, kKey, iv, encrypt ? 1 : 0, nullptr) != 1 ||
        EVP_CipherUpdate(ctx.get(), out.data(), &len, in, static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + len, &tail) != 1) {
      state.SkipWithError("OpenSSL failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// The wrappers read the cipher globals when they run. Registration happens before main, while both
// pointers are still null.
void BM_Ours3DesEncrypt(benchmark::State& s) { RunOurs(s, &Encrypt3DesCbcPkcs, true); }
void BM_Openssl3DesEncrypt(benchmark::State& s) { RunOpenssl(s, g3Des, true); }
void BM_OursDesEncrypt(benchmark::State& s) { RunOurs(s, &EncryptDesCbcPkcs, true); }
void BM_OpensslDesEncrypt(benchmark::State& s) { RunOpenssl(s, gDes ? gDes : g3Des, true); }
void BM_Ours3DesDecrypt(benchmark::State& s) { RunOurs(s, &Decrypt3DesCbcPkcs, false); }
void BM_Openssl3DesDecrypt(benchmark::State& s) { RunOpenssl(s, g3Des, false); }

// These become "/1024" and "/1048576" in the run names, and main looks results up by that text, so
// change both together.
#define DES_SIZES Arg(1 << 10)->Arg(1 << 20)
BENCHMARK(BM_Ours3DesEncrypt)->DES_SIZES;
BENCHMARK(BM_Openssl3DesEncrypt)->DES_SIZES;
BENCHMARK(BM_OursDesEncrypt)->DES_SIZES;
BENCHMARK(BM_OpensslDesEncrypt)->DES_SIZES;
BENCHMARK(BM_Ours3DesDecrypt)->DES_SIZES;
BENCHMARK(BM_Openssl3DesDecrypt)->DES_SIZES;

// Keeps the time per iteration of every run (the median when repetitions are
// asked for) so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // Failed runs have no usable time, and zero iterations would divide by zero below.
      if (run.error_occurred || run.iterations == 0) continue;
      const bool aggregate = run.run_type == Run::RT_Aggregate;
      if (aggregate && run.aggregate_name != "median") continue;
      // Built from function and argument only, as in "BM_Ours3DesEncrypt/1024", so single
      // repetitions and their median share one key.
      std::string name = run.run_name.function_name + "/" + run.run_name.args;
      // Once a median is stored, a single run may not replace it.
      if (!aggregate && medians_.count(name) != 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      seconds_[name] = seconds;
      if (aggregate) medians_[name] = true;
    }
  }
  // Returns 0 for a case that never ran or failed, which main takes as "no ratio".
  double Seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Loaded explicitly because loading any other provider, such as legacy below, stops OpenSSL from
  // bringing in the default one by itself.
  OSSL_PROVIDER* defaultProvider = OSSL_PROVIDER_load(nullptr, "default");
  OSSL_PROVIDER* legacyProvider = OSSL_PROVIDER_load(nullptr, "legacy");
  g3Des = EVP_CIPHER_fetch(nullptr, "DES-EDE3-CBC", nullptr);
  gDes = legacyProvider ? EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr) : nullptr;
  std::printf("single DES compared with OpenSSL %s\n",
              gDes ? "DES-CBC (legacy provider)" : "DES-EDE3-CBC (no legacy provider)");

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const struct {
    const char* label;
    const char* ours;
    const char* theirs;
  } pairs[] = {{"3des encrypt", "BM_Ours3DesEncrypt", "BM_Openssl3DesEncrypt"},
               {"des encrypt", "BM_OursDesEncrypt", "BM_OpensslDesEncrypt"},
               {"3des decrypt", "BM_Ours3DesDecrypt", "BM_Openssl3DesDecrypt"}};
  for (const auto& p : pairs) {
    for (const char* size : {"1024", "1048576"}) {
      const double ours = reporter.Seconds(std::string(p.ours) + "/" + size);
      const double theirs = reporter.Seconds(std::string(p.theirs) + "/" + size);
      if (ours > 0 && theirs > 0) {
        // These are times, so the speed ratio is theirs over ours: 2 ms for ours against 3 ms for
        // OpenSSL prints 1.50.
        std::printf("ratio %s ours/openssl, %s bytes: %.2f\n", p.label, size, theirs / ours);
      }
    }
  }

  EVP_CIPHER_free(gDes);
  EVP_CIPHER_free(g3Des);
  if (legacyProvider) OSSL_PROVIDER_unload(legacyProvider);
  if (defaultProvider) OSSL_PROVIDER_unload(defaultProvider);
  benchmark::Shutdown();
  return 0;
}
