// Every worker body runs under this guard: an exception from a parser or the
// device library ends the body, is logged, and the feature's failure answer
// (if it has one) is sent instead of what the body would have sent.
#pragma once

#include <exception>
#include <string>

#include "common/CCodeOperation.h"
#include "framework/LogHelper.h"

namespace WorkerGuard {

inline void LogFailure(const char* worker, const std::string& what) {
  LogHelper::GetInstance()->Write(1, L"%S failed: %s", worker,
                                  CCodeOperation::UTF_8ToUnicode(what).c_str());
}

// Runs body(); on an exception logs it and runs onFailure(). Returns what
// body returned, or `failed` after an exception.
template <class Body, class OnFailure>
int Run(const char* worker, Body&& body, OnFailure&& onFailure, int failed = 0) {
  try {
    return body();
  } catch (const std::exception& e) {  // CorvaneException is one too
    LogFailure(worker, e.what());
  } catch (...) {
    LogFailure(worker, "unknown exception");
  }
  try {
    onFailure();
  } catch (...) {
    LogFailure(worker, "failure answer threw");
  }
  return failed;
}

}  // namespace WorkerGuard
