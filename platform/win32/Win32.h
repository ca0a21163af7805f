// The Windows subset of this layer, except the HTTP client (win32/WinInet.h).
#pragma once

#include "win32/Kernel.h"
#include "win32/Settings.h"
#include "win32/Sync.h"
#include "win32/WideFormat.h"
#include "win32/WinTypes.h"
#include "win32/Window.h"
