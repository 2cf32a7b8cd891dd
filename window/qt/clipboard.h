// The system clipboard through Qt: the CLIPBOARD selection on X11, the clipboard on Wayland.
#pragma once

#include <QString>

#include "engine/clipboard.h"

namespace ledgerly {

// Needs a QGuiApplication. On X11 the text lives as long as this program owns the selection:
// Qt hands it to a clipboard manager at shutdown, where one runs.
class QtClipboard : public Clipboard {
 public:
  void Clear() override;
  // The text is taken as UTF-8; bytes that are not valid UTF-8 arrive as U+FFFD. False when
  // the clipboard did not take the text.
  bool PutText(std::string text) override;
  // The conversion to UTF-16, on as many threads as read for a run.
  std::unique_ptr<Prepared> Prepare(std::string text, std::stop_token stop) const override;
  bool Put(std::unique_ptr<Prepared> text) override;

 private:
  bool PutWide(const QString& wide);
};

}  // namespace ledgerly
