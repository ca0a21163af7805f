/*
 * Keeps an error text in wide and UTF-8 form; the latter is converted from message_, which must
 * therefore stay declared first.
 */
#include "device/CorvaneException.h"

#include "common/CCodeOperation.h"

namespace VxK2Corvane {

CorvaneException::CorvaneException(std::wstring message)
    : message_(std::move(message)), narrow_(CCodeOperation::UnicodeToUTF_8(message_)) {}

}  // namespace VxK2Corvane
