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
};
