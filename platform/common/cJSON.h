// The cJSON functions the module uses come from the system's cJSON library.
#pragma once

#include <cjson/cJSON.h>
