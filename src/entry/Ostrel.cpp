#include "entry/Ostrel.h"

#include "entry/OstrelManager.h"

ostrel_platform::Mutex Ostrel::_lock;
Ostrel* Ostrel::_pInstance = nullptr;

Ostrel* Ostrel::GetInstance() {
  ostrel_platform::MutexLock guard(_lock);
  if (_pInstance == nullptr) _pInstance = new Ostrel();
  return _pInstance;
}

bool Ostrel::Init() {
  ostrel_platform::MutexLock guard(_lock);
  // 1. The dispatcher; its construction attaches every handler base, each
  // offered requests (from other host threads too) once the whole exists.
  if (_pManager == nullptr) _pManager = OstrelManager::Build([] { return new OstrelManager(); });
  // 2. to 4. The account-id list belongs here, once it is built: make sure its
  // helper singleton exists (its two handlers attach then) and has loaded the
  // local list, load the local list again, and start the fetch from the web.
  return true;
}

void Ostrel::Release() {
  ostrel_platform::MutexLock guard(_lock);
  if (_pInstance == nullptr) return;
  delete _pInstance->_pManager;
  _pInstance->_pManager = nullptr;
  delete _pInstance;
  _pInstance = nullptr;
}

Ostrel& Ostrel::operator=(const Ostrel& other) {
  ostrel_platform::MutexLock guard(_lock);
  _pManager = other._pManager;
  return *this;
}

Ostrel::Ostrel() : _pManager(nullptr) {}

Ostrel::~Ostrel() {
  delete _pManager;
  _pManager = nullptr;
}
