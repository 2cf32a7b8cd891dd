// Where the run's text goes when it is done.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

namespace ledgerly {

class Clipboard {
 public:
  // A text made ready for this clipboard by Prepare.
  class Prepared {
   public:
    virtual ~Prepared() = default;
  };

  virtual ~Clipboard() = default;
  virtual void Clear() = 0;
  // Takes the text over; false when it could not be put.
  virtual bool PutText(std::string text) = 0;

  // Whether the text may be handed over in pieces as the run makes it (standard output), the
  // last piece by PutText; the run then never holds all of it. A clipboard that refused a
  // piece refuses the rest, and the text is lost.
  virtual bool TakesPieces() const { return false; }
  // Takes the next piece of the text; false when it could not be put.
  virtual bool PutPiece(std::string_view /*piece*/) { return false; }

  // The same in two steps, so that a large text can be made ready (converted for the system)
  // on a thread of its own while the window still answers. Prepare is called on that thread
  // and touches nothing the window's thread uses; it gives nothing once stop is requested,
  // which it looks at often. Put puts what Prepare gave, on the caller's thread. A clipboard
  // that overrides one overrides both; by default the text is kept as it is and Put is PutText.
  virtual std::unique_ptr<Prepared> Prepare(std::string text, std::stop_token stop) const;
  virtual bool Put(std::unique_ptr<Prepared> text);

 private:
  class KeptText : public Prepared {
   public:
    explicit KeptText(std::string text) : text_(std::move(text)) {}
    std::string Take() { return std::move(text_); }

   private:
    std::string text_;
  };
};

inline std::unique_ptr<Clipboard::Prepared> Clipboard::Prepare(std::string text,
                                                               std::stop_token /*stop*/) const {
  return std::make_unique<KeptText>(std::move(text));
}

inline bool Clipboard::Put(std::unique_ptr<Prepared> text) {
  return text != nullptr && PutText(static_cast<KeptText&>(*text).Take());
}

}  // namespace ledgerly
