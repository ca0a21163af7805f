#include "web/CGetWebInfoBase.h"

#include <type_traits>

namespace {

// A plain base: no virtual table, and only a subclass can destroy one.
struct WebInfoClient : VxK2Ostrel::CGetWebInfoBase {};
static_assert(!std::is_polymorphic_v<VxK2Ostrel::CGetWebInfoBase>);
static_assert(!std::is_destructible_v<VxK2Ostrel::CGetWebInfoBase>);
static_assert(std::is_destructible_v<WebInfoClient>);
static_assert(std::is_copy_constructible_v<WebInfoClient>);


}  // namespace
