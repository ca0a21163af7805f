// The web-advertisement request. No answer goes back: the host reads the
// package folder.
#pragma once

#include "core/BaseMessage.h"

// Send road; no field is read.
class RequestWebAdvertisementMsg : public BaseMessage<RequestWebAdvertisementMsg> {};
