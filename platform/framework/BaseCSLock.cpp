/*
 * Ties a critical section's lifetime to its owner object.
 */
#include "framework/BaseCSLock.h"

BaseCSLock::BaseCSLock() { InitializeCriticalSection(&m_cs); }

BaseCSLock::BaseCSLock(const BaseCSLock&) { InitializeCriticalSection(&m_cs); }

// Keeps its own section, which a thread may be holding.
BaseCSLock& BaseCSLock::operator=(const BaseCSLock&) { return *this; }

BaseCSLock::~BaseCSLock() { DeleteCriticalSection(&m_cs); }
