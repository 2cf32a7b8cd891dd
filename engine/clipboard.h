// Where the run's text goes when it is done.
#pragma once

#include <string>

namespace ledgerly {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void Clear() = 0;
  // Takes the text over; false when it could not be put.
  virtual bool PutText(std::string text) = 0;
};

}  // namespace ledgerly
