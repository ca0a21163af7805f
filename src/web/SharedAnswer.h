// The bytes of one answer under shared ownership. Records that view their
// texts in place hold one, so a copy of a record (the window's copy of an
// answer among them) shares the bytes instead of copying every text; the
// bytes are never written once shared, so holders on any thread may read them.
#pragma once

#include <memory>
#include <string>

namespace VxNetResponse {

using SharedAnswer = std::shared_ptr<const std::string>;

}  // namespace VxNetResponse
