#include "entry/Ostrel.h"

#include "entry/OstrelManager.h"
#include "install/IosDSIDHelper.h"

ostrel_platform::Mutex Ostrel::_lock;
Ostrel* Ostrel::_pInstance = nullptr;

Ostrel* Ostrel::GetInstance() {
  ostrel_platform::MutexLock guard(_lock);
  if (_pInstance == nullptr) _pInstance = new Ostrel();
  return _pInstance;
}

bool Ostrel::Init() {
  {
    ostrel_platform::MutexLock guard(_lock);
    // 1. The dispatcher; its construction attaches every handler base, each
    // offered requests (from other host threads too) once the whole exists.
    if (_pManager == nullptr) _pManager = OstrelManager::Build([] { return new OstrelManager(); });
  }
  // 2. to 4. The account-id list, after the entry's lock is released, so no
  // lock is held while the helper takes its own: the helper exists (made and
  // loaded on first use, its two handlers attached), loads the local list
  // again and starts the fetch from the web.
  IosDSIDHelper* dsids = IosDSIDHelper::GetInstance();
  dsids->LoadLocalDSIDs();
  dsids->GetDSIDsFromServer();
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
