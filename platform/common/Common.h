// Everything of the common-utility library.
#pragma once

#include "common/CCodeOperation.h"
#include "common/CFileOperation.h"
#include "common/CNetOperation.h"
#include "common/CStrOperation.h"
#include "common/CSystemInfo.h"
#include "common/CVersion.h"
#include "common/CVxBase64.h"
#include "common/NetOperation2.h"
#include "common/VxZlib.h"
#include "common/cJSON.h"
