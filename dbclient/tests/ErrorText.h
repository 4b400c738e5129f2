// Test helpers that give the text of the binding's exceptions.
#pragma once

#include <functional>
#include <string>

#include "dbclient/values/FBCException.h"

// The whole text of an FBC::LogicException with this context and message.
inline std::string LogicText(const char* context, const char* message) {
  return std::string("*** FBC::LogicException ***\nContext: ") + context + "\nMessage: " + message + "\n\n";
}

// Runs `call` and returns the text of the FBC::Exception it throws, or "no exception".
inline std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const FBC::Exception& e) {
    return e.what();
  }
  return "no exception";
}
