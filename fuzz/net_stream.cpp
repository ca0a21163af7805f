// Arbitrary bytes through the binary answer reader: once as received, and
// once with the total length patched to match, so that the body parsers run
// on every input. The parsers are the ranking shape (status, outer structure,
// named groups of items) and one driven by the bytes themselves, which picks
// each read, nests structures and lists, and checks the cursor rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "web/CNetStreamExport.h"

namespace {

using VxNetResponse::CNetStreamExport;

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckBounds(const CNetStreamExport& r) {
  Check(r.Position() >= 0 && r.Position() <= r.Size());
}

void ParseRanking(CNetStreamExport& r) {
  if (r.ReadInt() <= 0 || !r.BeginStruct()) return;
  size_t items = 0;
  r.ReadStructList([&](CNetStreamExport& g) {
    std::string name = g.ReadPrefixedString();
    g.ReadStructList([&](CNetStreamExport& it) {
      it.ReadInt();
      for (int i = 0; i < 8; ++i) it.ReadPrefixedString();
      ++items;
    });
    (void)name;
  });
  r.EndStruct();
  CheckBounds(r);
}

// Each step reads one opcode byte and does what it says.
void ParseDriven(CNetStreamExport& r, int depth) {
  for (int steps = 0; steps < 64 && r.Remaining() > 0; ++steps) {
    const int64_t remaining = r.Remaining();
    const BYTE op = r.ReadByte();
    const int64_t at = r.Position();
    switch (op % 9) {
      case 0: {
        // A read moves by 4 or not at all (at the end of the data, or once
        // the read budget is spent), and then yields 0.
        const int32_t v = r.ReadInt();
        const bool moved = r.Position() == at + 4;
        Check(moved || (r.Position() == at && v == 0));
        Check(!moved || remaining - 1 >= 4);
        break;
      }
      case 1: r.ReadInt64(); break;
      case 2: {
        const int32_t n = r.ReadInt();
        const int64_t left = r.Remaining();
        const std::string s = r.ReadString(n);
        Check(static_cast<int64_t>(s.size()) <= left);
        Check(s.empty() ? r.Remaining() == left
                        : r.Remaining() == left - static_cast<int64_t>(s.size()));
        break;
      }
      case 3:
        if (depth < 16 && r.BeginStruct()) {
          const size_t d = r.Depth();
          ParseDriven(r, depth + 1);
          while (r.Depth() >= d) r.EndStruct();
        }
        break;
      case 4:
        if (depth < 16) r.ReadStructList([&](CNetStreamExport& s) { ParseDriven(s, depth + 1); });
        break;
      case 5: r.EndStruct(); break;
      case 6: r.ReadString(static_cast<int32_t>(r.ReadByte()) - 4); break;
      case 7: r.ReadPrefixedString(); break;
      default: return;
    }
    CheckBounds(r);
  }
}

void Run(const uint8_t* data, size_t size) {
  CNetStreamExport r;
  const char* bytes = reinterpret_cast<const char*>(data);
  if (r.Load(bytes, size)) {
    CheckBounds(r);
    ParseRanking(r);
  } else {
    Check(r.Position() == (size < 4 ? 0 : 4));
  }
  if (r.Load(bytes, size)) {
    ParseDriven(r, 0);
    CheckBounds(r);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run(data, size);
  if (size >= 4 && size <= INT32_MAX) {
    std::vector<uint8_t> patched(data, data + size);
    const uint32_t total = static_cast<uint32_t>(size);
    for (int i = 0; i < 4; ++i) patched[i] = static_cast<uint8_t>(total >> (8 * i));
    Run(patched.data(), patched.size());
  }
  return 0;
}
