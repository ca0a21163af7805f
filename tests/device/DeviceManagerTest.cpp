/*
 * Registers simulated devices with the DeviceManager and checks lookup, removal, replacement and
 * forced call failures through the pointers it hands out. The manager is one object for the whole
 * process, so each test uses a device id of its own and removes it before ending. Two tests keep
 * using a pointer after the manager's entry has been removed, replaced or changed.
 */
#include <gtest/gtest.h>

#include "device/DeviceManager.h"

using namespace VxK2Corvane;

namespace {

SimulatedDeviceProperties Phone(const std::wstring& id) {
  SimulatedDeviceProperties p;
  p.deviceId = id;
  p.deviceType = 1;
  p.firmwareVersion = L"7.1.2";
  p.isPad = true;
  p.imei = L"012345678901234";
  SimulatedAppProperties a, b;
  a.identifier = L"com.a";
  b.identifier = L"com.b";
  b.state = 1;
  p.apps = {a, b};
  return p;
}

TEST(Devices, FindRegisteredAndNullOtherwise) {
  DeviceManager* dm = DeviceManager::GetInstance();
  ASSERT_EQ(dm, DeviceManager::GetInstance());
  EXPECT_EQ(dm->FindDevice(L"dev-unknown"), nullptr);
  dm->RegisterSimulatedDevice(Phone(L"dev-1"));
  DeviceData* d = dm->FindDevice(L"dev-1");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetDevInfo()->deviceType, 1);
  EXPECT_EQ(d->GetDevInfo()->firmwareVersion, L"7.1.2");
  EXPECT_TRUE(d->isPad());
  EXPECT_EQ(d->GetDeviceIMEI(), L"012345678901234");
  EXPECT_EQ(d->GetDeviceIMEIWithDeamon(), L"012345678901234");
  EXPECT_EQ(d->GetAppManagerEx()->GetAppIds(), (std::vector<std::wstring>{L"com.a", L"com.b"}));
  AppData a;
  EXPECT_TRUE(d->GetAppManagerEx()->GetData(L"com.b", a));
  EXPECT_EQ(a.state, 1);
  EXPECT_FALSE(d->GetAppManagerEx()->GetData(L"com.none", a));
  // The variable still held com.b from the lookup above, so an empty identifier shows that a
  // failed lookup clears its output.
  EXPECT_TRUE(a.identifier.empty());
  EXPECT_TRUE(dm->RemoveDevice(L"dev-1"));
  EXPECT_FALSE(dm->RemoveDevice(L"dev-1"));
}

TEST(Devices, PointerOutlivesRemovalAndReplacement) {
  DeviceManager* dm = DeviceManager::GetInstance();
  DeviceData* held = dm->RegisterSimulatedDevice(Phone(L"dev-2"));
  SimulatedDeviceProperties android = Phone(L"dev-2");
  // Type 0 against the first registration's 1 lets the checks below tell the two objects with the
  // same id apart.
  android.deviceType = 0;
  dm->RegisterSimulatedDevice(android);  // replaces the connected one
  EXPECT_EQ(dm->FindDevice(L"dev-2")->GetdeviceType(), 0);
  ASSERT_TRUE(dm->RemoveDevice(L"dev-2"));
  EXPECT_EQ(dm->FindDevice(L"dev-2"), nullptr);
  // A worker's pointer still answers with what it was registered with.
  EXPECT_EQ(held->GetDevInfo()->firmwareVersion, L"7.1.2");
  EXPECT_EQ(held->GetdeviceType(), 1);
}

TEST(Devices, ToldToFailThrowsCorvaneException) {
  DeviceManager* dm = DeviceManager::GetInstance();
  SimulatedDeviceProperties p = Phone(L"dev-3");
  p.failCalls = true;
  DeviceData* d = dm->RegisterSimulatedDevice(p);
  EXPECT_THROW(d->GetDevInfo(), CorvaneException);
  EXPECT_THROW(d->isPad(), CorvaneException);
  EXPECT_THROW(d->GetDeviceIMEI(), CorvaneException);
  // The switch is made through the manager by id, yet it takes effect on the pointer already held:
  // calls through d stop throwing, then throw again.
  ASSERT_TRUE(dm->SetSimulatedFailure(L"dev-3", false));
  EXPECT_NO_THROW(d->GetDevInfo());
  ASSERT_TRUE(dm->SetSimulatedFailure(L"dev-3", true));
  try {
    d->GetDeviceIMEI();
    FAIL();
  } catch (const CorvaneException& e) {
    EXPECT_NE(e.GetMessage().find(L"dev-3"), std::wstring::npos);
  }
  dm->RemoveDevice(L"dev-3");
}

}  // namespace
