// The two messages of the account-id list, both handled by IosDSIDHelper.
#pragma once

#include <cstdint>
#include <string>

#include "core/BaseMessage.h"

// The host asks whether a package's purchaser id is one of the suite's own
// account ids. GetData road: answered in place, isK2Ipa written. On the Send
// road it is accepted and isK2Ipa is left as it was.
class RequestIsK2IpaMsg : public BaseMessage<RequestIsK2IpaMsg> {
 public:
  int64_t dsid = 0;      // in
  bool isK2Ipa = false;  // out
};

// Sent through the message center by the fetch worker once it has replaced
// "DSIDs.xml"; the base fields keep their construction values.
class ResponseReGetUIDSMsg : public BaseMessage<ResponseReGetUIDSMsg> {
 public:
  int fetchTaskId = 0;  // the task id of the fetch that wrote the file
};
