// What a program says of a failure that escaped everything else, such as memory running out.
#pragma once

#include <exception>
#include <new>
#include <stdexcept>

namespace ledgerly {

// Memory ran out, or a store would have grown past what it can hold.
inline bool IsOutOfMemory(const std::exception_ptr& failure) noexcept {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The failure in a few words, taking no memory of its own: "out of memory" for memory that
// ran out, else the failure's own.
inline const char* EscapedFailureWords(const std::exception_ptr& failure) noexcept {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& known) {
    return known.what();
  } catch (...) {
    return "unexpected failure";
  }
}

}  // namespace ledgerly
