// Readers of the recommendation lists, over the answer text. They fill the
// element fields of the messages only; the worker adds its task id, device
// id and icon paths.
#pragma once

#include <string>
#include <vector>

#include "catalogue/RecommendSoftMsg.h"

struct RecommendSoftList {
  bool header = false;  // a header message goes before the elements
  std::vector<ResponseInsertRecommendSoftMsg> softs;
};

// The answer to the address the worker built: "Result" with its "Soft" array.
RecommendSoftList ReadBuiltUrlAnswer(const std::string& answer);
// The answer to the host's address: a string "Code" other than "0" gives
// nothing; otherwise a header and the top-level "Soft" array.
RecommendSoftList ReadRequestUrlAnswer(const std::string& answer);
// The codes after "safetyTipsCodes=" up to the next "&", split at ",".
std::vector<std::wstring> SafetyTipsCodes(const std::wstring& downloadUrl);
