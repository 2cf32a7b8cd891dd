// x11_close: asks a window to close as a window manager's close box does, with a
// WM_DELETE_WINDOW message of the WM_PROTOCOLS kind sent to the window itself. Xvfb runs no
// window manager, and xdotool can only destroy a window or end its client.
//
//   x11_close WINDOW_ID
#include <charconv>
#include <cstdio>
#include <string_view>

#include "tests/end_to_end/qt/x11_tools.h"

namespace {

using ledgerly::testing::Atom;
using ledgerly::testing::Connection;
using ledgerly::testing::Owned;

bool ParseWindow(std::string_view text, xcb_window_t& window) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), window);
  return error == std::errc() && end == text.data() + text.size() && window != XCB_WINDOW_NONE;
}

}  // namespace

int main(int argc, char** argv) {
  xcb_window_t window = XCB_WINDOW_NONE;
  if (argc != 2 || !ParseWindow(argv[1], window)) {
    std::fprintf(stderr, "usage: x11_close WINDOW_ID\n");
    return 2;
  }
  const Connection connection(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection.get()) != 0) {
    std::fprintf(stderr, "x11_close: cannot open the display\n");
    return 1;
  }
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = Atom(connection.get(), "WM_PROTOCOLS");
  message.data.data32[0] = Atom(connection.get(), "WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  const auto cookie = xcb_send_event_checked(connection.get(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                                             reinterpret_cast<const char*>(&message));
  const Owned<xcb_generic_error_t> error(xcb_request_check(connection.get(), cookie));
  if (error) {
    std::fprintf(stderr, "x11_close: the X server refused the message (error %d)\n",
                 error->error_code);
    return 1;
  }
  return 0;
}
