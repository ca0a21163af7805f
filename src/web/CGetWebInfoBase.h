// The plain first base of the web-information clients (the web application
// sources, the update-service client, the sale-information look-up).
// Nothing in the module sets or reads its fields; every subclass keeps its
// working data in members of its own. Not polymorphic: an owner destroys a
// client as the class it created, so the destructor is protected.
#pragma once

#include <string>

namespace VxK2Ostrel {

class CGetWebInfoBase {
 public:
  CGetWebInfoBase() = default;

  std::wstring text1;
  std::wstring text2;
  int value1 = 0;
  int value2 = 0;
  bool flag1 = false;
  std::wstring text3;
  int value3 = 0;
  std::wstring text4;
  std::wstring text5;
  std::wstring text6;

 protected:
  ~CGetWebInfoBase() = default;
  CGetWebInfoBase(const CGetWebInfoBase&) = default;
  CGetWebInfoBase& operator=(const CGetWebInfoBase&) = default;
};

}  // namespace VxK2Ostrel
