// The skin worker: one binary request, one sent answer per skin in wire
// order, then the end message (also after any failure).
#pragma once

#include <string>

#include "framework/BaseThread.h"

class GetPCSuiteSkinThread : public BaseThread {
 public:
  GetPCSuiteSkinThread(const std::string& name, const std::string& version,
                       const std::string& pageIndex, const std::string& pageSize);
  int Action() override;

 private:
  std::string version_;
  std::string pageIndex_;
  std::string pageSize_;
};
