// Arbitrary bytes through the binary answer reader: once as received, and
// once with the total length patched to match. A parser driven by the bytes
// themselves picks each read, nests structures and lists, and checks the
// cursor rules. (The ranking parsers have their own target, rank_answer.)
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "web/CNetStreamExport.h"

namespace {

using ostrel_fuzz::Require;
using VxNetResponse::CNetStreamExport;

void CheckBounds(const CNetStreamExport& r) {
  Require(r.Position() >= 0 && r.Position() <= r.Size());
  // The two work bounds hold whatever the bytes say.
  Require(r.StructuresBegun() <= r.Size() / CNetStreamExport::kStructuresPerByteDivisor);
  Require(r.BytesCopied() <=
          CNetStreamExport::kCopyPerByte * r.Size() + CNetStreamExport::kCopySlack);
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
        // one of the reader's two bounds is met), and then yields 0.
        const int32_t v = r.ReadInt();
        const bool moved = r.Position() == at + 4;
        Require(moved || (r.Position() == at && v == 0));
        Require(!moved || remaining - 1 >= 4);
        break;
      }
      case 1: r.ReadInt64(); break;
      case 2: {
        const int32_t n = r.ReadInt();
        const int64_t left = r.Remaining();
        const std::string s = r.ReadString(n);
        Require(static_cast<int64_t>(s.size()) <= left);
        Require(s.empty() ? r.Remaining() == left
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

void Run(const char* bytes, size_t size) {
  CNetStreamExport r;
  if (r.Load(bytes, size)) {
    CheckBounds(r);
    ParseDriven(r, 0);
    CheckBounds(r);
  } else {
    Require(r.Position() == (size < 4 ? 0 : 4));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ostrel_fuzz::AsReceivedAndPatched(data, size, Run);
  return 0;
}
