// Text items of the service parameter buffer.
#include "dbclient/IISPB_p.h"

#include "dbclient/values/LogicExceptionImpl.h"

namespace fbc_internals {

void IISPB::InsertString(uint8_t tag, int lengthBytes, const std::string& text) {
  if (lengthBytes != 1 && lengthBytes != 2) {
    throw LogicExceptionImpl("IISPB::IISPB", "Invalid length parameter");
  }
  AppendText("IISPB::InsertString", tag, text, lengthBytes);
}

}  // namespace fbc_internals
