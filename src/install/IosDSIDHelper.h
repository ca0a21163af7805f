// The suite's Apple account-id list (the ids its own packages were bought
// under), kept in memory from "DSIDs.xml" in the data folder and refreshed by
// one fetch worker per Ostrel::Init or LoadDSIDs.
//
// One object per process, made by the first GetInstance (or Init) and never
// destroyed. Its two handler bases attach while it is built, under the
// message center's delivery gate, and the file is loaded under the same gate,
// so no notice or query reaches it half built or not yet loaded.
//
// Threads: the lock (m_cs) guards version and dsids; it is held for a whole
// load (file test, read, parse), for a membership scan and while the fetch
// copies the version, never across a web request, and no other lock is taken
// while it is held. Loads run on the host's thread and on the fetch worker's
// (the notice is handled there); queries on the host's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/BaseHandler.h"
#include "framework/BaseCSLock.h"
#include "framework/IHandler.h"
#include "install/IosDSIDMsg.h"

// Each Handle override hides the other base's Handle by name; the message
// center reaches each through its own base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Woverloaded-virtual"

class IosDSIDHelper : public HandlerSet<BaseHandler<ResponseReGetUIDSMsg>,
                                        BaseGetData<RequestIsK2IpaMsg>, HandlerListEnd>,
                      public BaseCSLock,
                      public virtual IAvailable {
 public:
  // The object, made on the first call (concurrent first calls make one),
  // which then loads the file before any caller gets it.
  static IosDSIDHelper* GetInstance();

  // Copies version, lastTaskId, dsids and the availability flag; the copy has
  // a lock of its own and does not attach its handlers.
  IosDSIDHelper(const IosDSIDHelper& other);
  IosDSIDHelper& operator=(const IosDSIDHelper& other);

  // LoadLocalDSIDs, then GetDSIDsFromServer.
  void LoadDSIDs();
  // Whether the decimal form of id is in the list (exact text).
  bool IsK2DSID(int64_t id);

  // Reloads the file when the notice comes from the latest fetch; true.
  bool Handle(const ResponseReGetUIDSMsg* msg) override;
  // GetData road: isK2Ipa = IsK2DSID(dsid); true.
  bool Handle(RequestIsK2IpaMsg* msg) override;

 private:
  friend class Ostrel;
  friend struct IosDSIDHelperTestPeer;

  IosDSIDHelper();
  ~IosDSIDHelper() override;

  void LoadLocalDSIDs();
  void ParseFileData(const std::wstring& path);  // the caller holds m_cs
  void GetDSIDsFromServer();
  bool Available() override;

  std::wstring version;             // guarded by m_cs
  std::atomic<int> lastTaskId{0};   // written by the host's thread, read by the notice
  std::vector<std::wstring> dsids;  // guarded by m_cs

  static std::atomic<IosDSIDHelper*> pInstance;
};

#pragma GCC diagnostic pop
