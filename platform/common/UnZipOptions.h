// What a caller of UnZipFile may ask beyond the original arguments; the
// defaults keep the plain call's behaviour.
#pragma once

struct UnZipOptions {
  // subFolder's parts match the archive's folder names without regard to
  // ASCII case.
  bool subFolderAnyCase = false;
  // An archive with no entry under subFolder (any entry at all when it is
  // empty) is refused and nothing is written.
  bool requireEntries = false;
  // The inflated total (of every entry, as the archive announces it) above
  // which the archive is refused and nothing is written, when below
  // "Zip.MaxTotalBytes"; 0 or less: that setting alone.
  long long maxTotalBytes = 0;
};
