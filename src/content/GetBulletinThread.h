// The announcement worker: fetches the list, stores it and its pictures in
// the folder of its version under the host's folder, removes the folder of
// the version the host held, and posts one answer (none when the list lacks
// "Version" or "data", or an entry lacks "ID").
//
// Announcement workers write the same version folders: the folder step
// runs under one process-wide lock, with no web request inside it.
#pragma once

#include <optional>
#include <string>

#include "common/cJSON.h"
#include "content/BulletinMsg.h"
#include "framework/BaseThread.h"

class GetBulletinThread : public BaseThread {
 public:
  explicit GetBulletinThread(const RequestBulletinInfoMsg& request);
  int Action() override;

  // The list address without the common tail: the tick count fills "time".
  static std::string ListUrl(unsigned long tick);

 private:
  // The folder step: list file, pictures, the held version's folder
  // removed. False when an entry lacks "ID" (no answer goes out).
  bool StoreVersion(const std::string& raw, const cJSON* data, ResponseBulletinInfoMsg& answer);

  RequestBulletinInfoMsg request_;
};

// The bytes of a Base64 picture text after the trims (none when nothing is
// left), decoded as far as the decoder goes.
std::optional<std::string> DecodeBulletinPicture(const std::string& base64);
