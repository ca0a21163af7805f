// A base that gives a class one critical section. The class enters and
// leaves m_cs directly (EnterCriticalSection(&m_cs)) or with Lock/Unlock.
// A copy gets a critical section of its own.
#pragma once

#include "win32/Sync.h"

class BaseCSLock {
 public:
  BaseCSLock();
  BaseCSLock(const BaseCSLock&);
  BaseCSLock& operator=(const BaseCSLock&);
  virtual ~BaseCSLock();

  void Lock();
  void Unlock();

  CRITICAL_SECTION m_cs;
};
