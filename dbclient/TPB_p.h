// fbc_internals::TPB, the transaction parameter buffer of one database of a transaction.
#pragma once

#include "dbclient/ParameterBuffer_p.h"

namespace fbc_internals {

// Version byte 3, then one-byte items and table reservations.
class TPB : public ParameterBuffer {
 public:
  TPB() : ParameterBuffer(3) {}
  void Insert(uint8_t tag) { AppendByte(tag); }
  // The lock byte, the table name with a one-byte length and the share byte. A name of more than 255 bytes
  // throws FBC::LogicException and writes nothing.
  void InsertReservation(uint8_t lockTag, const std::string& table, uint8_t shareTag) {
    AppendText("TPB::InsertReservation", lockTag, table, 1);
    AppendByte(shareTag);
  }
};

}  // namespace fbc_internals
