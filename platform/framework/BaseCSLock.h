// A base that gives a class one critical section. The class enters and
// leaves m_cs directly (EnterCriticalSection(&m_cs)).
// A copy gets a critical section of its own.
#pragma once

#include "win32/Sync.h"

class BaseCSLock {
 public:
  BaseCSLock();
  BaseCSLock(const BaseCSLock&);
  BaseCSLock& operator=(const BaseCSLock&);
  virtual ~BaseCSLock();

  CRITICAL_SECTION m_cs;
};
