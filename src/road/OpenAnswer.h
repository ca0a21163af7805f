// The opening every binary service answer shares: an int32 status, then the
// outer structure. Parsers stop with an empty result when this fails.
#pragma once

#include "web/CNetStreamExport.h"

// True when the status is above 0 and the outer structure opened; the
// caller closes it with EndStruct after reading its content.
inline bool OpenAnswer(VxNetResponse::CNetStreamExport& s) {
  if (s.ReadInt() <= 0) return false;
  return s.BeginStruct();
}
