// The host framework: everything in this folder.
#pragma once

#include "framework/BaseCSLock.h"
#include "framework/BaseThread.h"
#include "framework/CConfig.h"
#include "framework/DeviceDataManager.h"
#include "framework/IHandler.h"
#include "framework/IMessage.h"
#include "framework/LogHelper.h"
#include "framework/MessageCenter.h"
#include "framework/ReadWriteConfig.h"
#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "framework/UACManager.h"
