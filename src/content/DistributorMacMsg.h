// The distributor-marking request. No answer goes back: the host reads the
// settings the worker writes.
#pragma once

#include "core/BaseMessage.h"

// Send road; no field is read.
class RequestDistributorMacMsg : public BaseMessage<RequestDistributorMacMsg> {};
