/*
 * Holds a worker's stop request in two forms: an atomic flag for polling and an event for waiting.
 */
#include "framework/BaseThread.h"

#include "framework/Singleton.h"
#include "framework/ThreadManager.h"
#include "win32/Sync.h"

BaseThread::BaseThread(const std::string& name)
    : name_(name), exitEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

BaseThread::~BaseThread() { CloseHandle(exitEvent_); }

bool BaseThread::CheckExit() { return stop_.load(); }

bool BaseThread::WaitExit(unsigned long ms) {
  if (stop_.load()) return true;
  return WaitForSingleObject(exitEvent_, static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
}

bool BaseThread::Run() {
  // The exchange lets one caller through even when several race.
  if (started_.exchange(true)) return false;
  // The worker may finish and be deleted before Start returns, so no member is touched afterwards.
  return Singleton::GetThreadManager()->Start(this);
}

const std::string& BaseThread::GetName() const { return name_; }

HANDLE BaseThread::GetExitEvent() const { return exitEvent_; }

void BaseThread::RequestStop() {
  // The flag goes first, so a thread woken by the event finds CheckExit true.
  stop_.store(true);
  SetEvent(exitEvent_);
}
