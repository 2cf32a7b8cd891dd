/*
 * Builds the closing text by plain appending; a count of zero gives the message back without a
 * line break.
 */
#include "engine/texts.h"

namespace ledgerly {

std::string ClosingMessage(std::string_view message, std::size_t unreadFolders) {
  std::string text(message);
  if (unreadFolders == 0) return text;
  text += kCrLf;
  text += kMsgUnreadBefore;
  text += std::to_string(unreadFolders);
  text += kMsgUnreadAfter;
  return text;
}

}  // namespace ledgerly
