// The web application sources' answer readers over arbitrary text: the list
// answer of the search and recommendation sources (main and store forms) and
// the suggestion answer in both shapes. Items always match the list they came
// from; nothing is read outside the document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "catalogue/CGetWebAppSource.h"

namespace {

using ostrel_fuzz::Require;
using VxK2Ostrel::CGetWebAppKeySource;
using VxK2Ostrel::CGetWebAppSource;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool main : {true, false}) {
    // No device id: the item tail asks the host nothing.
    CGetWebAppSource source(L"k w", L"", true, 1, true, L"7.1.2", 5);
    source.mainHostVariant = main;
    CGetWebAppSource::ItemList items;
    (void)source.ReadAnswer(text, items);
    for (const auto& item : items) Require(item != nullptr && !item->f_downurl.empty());
  }
  CGetWebAppKeySource key(L"k", L"", false, 0, false, L"4.4.2", 5);
  CGetWebAppKeySource::ItemList items;
  (void)key.ReadKeyAnswer(text, items);
  for (const auto& item : items) Require(item != nullptr && item->detailUrl.empty());
  return 0;
}
