// The worker that refreshes the safety-tip file: downloads it to a
// temporary name beside the path the host gives, puts it at that path only
// when it reads as a safety-tip file (JSON with an "Item" array) or no older
// file is there, reads the file kept (at most "Net.MaxBodyBytes"; a larger
// one counts as no file) and posts its entries to the main window.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/RiskFileMsg.h"
#include "framework/BaseThread.h"

// The entries of a safety-tip file's text, in order; none when it is not
// JSON or its "Item" is not an array.
std::vector<std::unique_ptr<RiskFileItem>> ReadRiskFile(const std::string& text);

class LoadRiskFileThread : public BaseThread {
 public:
  LoadRiskFileThread(const std::string& name, int taskId, const std::wstring& deviceId,
                     const std::wstring& localPath, const std::wstring& fileUrl);
  int Action() override;

 private:
  std::wstring localPath_;
  std::wstring fileUrl_;
  std::vector<std::unique_ptr<RiskFileItem>> items_;  // until handed over
};
