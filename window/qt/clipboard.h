// The system clipboard through Qt: the CLIPBOARD selection on X11, the clipboard on Wayland.
#pragma once

#include <QByteArray>
#include <memory>

#include "engine/clipboard.h"

namespace ledgerly {

// Needs a QGuiApplication. On X11 the text lives as long as this program owns the selection:
// Qt hands it to a clipboard manager at shutdown, where one runs.
class QtClipboard : public Clipboard {
 public:
  QtClipboard();
  ~QtClipboard() override;
  QtClipboard(const QtClipboard&) = delete;
  QtClipboard& operator=(const QtClipboard&) = delete;

  void Clear() override;
  // The text is taken as UTF-8; bytes that are not valid UTF-8 arrive as U+FFFD. False when
  // the clipboard did not take the text.
  bool PutText(std::string text) override;
  // The text's bytes made the clipboard's own and read through, on as many threads as read
  // for a run.
  std::unique_ptr<Prepared> Prepare(std::string text, std::stop_token stop) const override;
  bool Put(std::unique_ptr<Prepared> text) override;

 private:
  class PreparedListing;
  class Releaser;
  // The listing as this clipboard holds it: once, as its text's UTF-8, which most clients ask
  // for; and that text's length in UTF-16 units, which tells it from another text.
  struct HandedText {
    QByteArray utf8;
    qsizetype wideLength = 0;
  };

  bool PutHanded(const HandedText& handed);
  // The memory of the text last put goes back on a thread of its own once the clipboard has
  // let go of it: hundreds of megabytes take the system tens of milliseconds to take back.
  void ReleaseHeld();

  HandedText held_;                     // the text last put, as long as the clipboard may hold it
  std::unique_ptr<Releaser> releaser_;  // made when first needed
};

}  // namespace ledgerly
