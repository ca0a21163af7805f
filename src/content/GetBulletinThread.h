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
#include <vector>

#include "content/BulletinMsg.h"
#include "framework/BaseThread.h"

// One entry of the list: its ID and, per picture kind (icon, background,
// button), the decoded bytes when the member is there and not blank.
struct BulletinEntry {
  int id = 0;
  std::optional<std::string> pictures[3];
};

// The list answer as the worker reads it.
struct BulletinList {
  enum class Shape {
    Unreadable,  // empty or no JSON: the answer without items
    Incomplete,  // no "Version" or "data": no answer
    Whole,
  };
  Shape shape = Shape::Unreadable;
  int version = 0;
  bool hasElements = false;  // "data" has at least one element
  // The entries in order, up to (not including) the first without "ID";
  // missingId tells that one was met (the worker then ends without an answer).
  std::vector<BulletinEntry> entries;
  bool missingId = false;
};
BulletinList ParseBulletinList(const std::string& raw);

class GetBulletinThread : public BaseThread {
 public:
  explicit GetBulletinThread(const RequestBulletinInfoMsg& request);
  int Action() override;

  // The list address without the common tail: the tick count fills "time".
  static std::string ListUrl(unsigned long tick);

 private:
  // The folder step: list file, pictures, the held version's folder
  // removed. False when an entry lacks "ID" (no answer goes out).
  bool StoreVersion(const std::string& raw, const BulletinList& list);

  RequestBulletinInfoMsg request_;
};

// The bytes of a Base64 picture text after the trims (none when nothing is
// left), decoded as far as the decoder goes.
std::optional<std::string> DecodeBulletinPicture(const std::string& base64);
