// The unzip options both add-on workers (the music decoder, AppSync) start
// from: what one archive may inflate to, all its entries as announced,
// "AddOn.MaxUnpackBytes" (default 256 MiB; 0 or below leaves
// "Zip.MaxTotalBytes" alone). A small deflated archive can announce
// gigabytes.
#pragma once

#include "common/UnZipOptions.h"
#include "win32/Settings.h"

inline UnZipOptions AddOnUnzipOptions() {
  constexpr long long kDefaultMaxUnpackBytes = 256LL << 20;
  UnZipOptions options;
  options.maxTotalBytes =
      ostrel_platform::GetSettingInt(L"AddOn.MaxUnpackBytes", kDefaultMaxUnpackBytes);
  return options;
}
