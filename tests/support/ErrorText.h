#pragma once
// The message of what an action raises, so that tests can compare error texts in tables.

#include <exception>
#include <string>

template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}
