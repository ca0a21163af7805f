// The module's entry object. The host calls Ostrel::GetInstance()->Init()
// once after loading the library and Ostrel::Release() before unloading it.
// Threads: meant for the host's thread, but GetInstance, Init and Release
// are serialised by one lock (concurrent first calls make one object). No
// launcher takes that lock, so Release may wait in a handler's detach for a
// delivery under way without a deadlock.
#pragma once

#include "win32/ThreadAnnotations.h"

class OstrelManager;

class Ostrel {
 public:
  static Ostrel* GetInstance();
  // Creates and attaches the dispatcher unless it exists (a second Init
  // attaches no second set of handlers), then reloads the account-id list
  // (IosDSIDHelper, made on first use) and starts its fetch. Returns true.
  bool Init();
  // Destroys the dispatcher (its handlers detach) and the object; without an
  // instance it does nothing. The account-id list stays. Running workers are neither stopped nor awaited.
  static void Release();

  // Copies the dispatcher pointer; the module never copies the object.
  Ostrel& operator=(const Ostrel& other);

 private:
  Ostrel();
  ~Ostrel();
  Ostrel(const Ostrel&) = delete;

  static ostrel_platform::Mutex _lock;
  static Ostrel* _pInstance GUARDED_BY(_lock);
  OstrelManager* _pManager GUARDED_BY(_lock);  // owned; null before Init
};
