// The announcement list parser over arbitrary text: only a whole list has
// elements or entries, and the entries never outnumber the elements.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "content/GetBulletinThread.h"

using ostrel_fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const BulletinList list = ParseBulletinList(text);
  if (list.shape != BulletinList::Shape::Whole)
    Require(!list.hasElements && list.entries.empty() && !list.missingId);
  if (!list.hasElements) Require(list.entries.empty() && !list.missingId);
  (void)DecodeBulletinPicture(text);
  return 0;
}
