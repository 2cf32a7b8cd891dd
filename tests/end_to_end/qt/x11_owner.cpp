// x11_owner: names the window that owns the CLIPBOARD selection now, for the report of a
// failed end-to-end test: its id and name, or "none".
#include <cstdio>
#include <string>

#include "tests/end_to_end/qt/x11_tools.h"

using ledgerly::testing::Atom;
using ledgerly::testing::Connection;
using ledgerly::testing::Owned;

int main() {
  const Connection connection(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection.get()) != 0) {
    std::fprintf(stderr, "x11_owner: cannot open the display\n");
    return 1;
  }
  xcb_connection_t* c = connection.get();
  const Owned<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, Atom(c, "CLIPBOARD")), nullptr));
  if (!owner || owner->owner == XCB_WINDOW_NONE) {
    std::puts("none");
    return 0;
  }
  const Owned<xcb_get_property_reply_t> name(xcb_get_property_reply(
      c, xcb_get_property(c, 0, owner->owner, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
      nullptr));
  std::string text;
  if (name) {
    text.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
  }
  std::printf("%u \"%s\"\n", owner->owner, text.c_str());
  return 0;
}
