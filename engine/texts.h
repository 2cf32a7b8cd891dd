// The text a run builds, and the fixed texts it shows: its phases and its messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ledgerly {

// The text a run builds; line breaks are CR LF on every platform.
using ListingBuffer = std::string;
inline constexpr std::string_view kCrLf = "\r\n";

inline constexpr std::string_view kPhaseCleared = "Clipboad Cleared";
inline constexpr std::string_view kPhaseFolders = "Listing Folders";
inline constexpr std::string_view kPhaseFiles = "Listing Files";
inline constexpr std::string_view kPhaseSend = "Send Data to Clipboard";
inline constexpr std::string_view kMsgDone =
    "ファイル名のリストを\r\nクリップ・ボードに転送しました。";
inline constexpr std::string_view kMsgClipboardFailed = "クリップ・ボードに転送できませんでした。";
inline constexpr std::string_view kMsgInterrupted = "処理を中断しました。";
// Memory ran out during the run: nothing reached the clipboard.
inline constexpr std::string_view kMsgOutOfMemory =
    "メモリが足りないため、ファイル名のリストを作れませんでした。";
// The closing message's last line when folders could not be read: the count goes between.
inline constexpr std::string_view kMsgUnreadBefore = "読み取れなかったフォルダが ";
inline constexpr std::string_view kMsgUnreadAfter = " 個あります。";

// The closing message: message, and when folders could not be read one more line with their
// number.
std::string ClosingMessage(std::string_view message, std::size_t unreadFolders);

}  // namespace ledgerly
