// xdnd_source: a drag source written on the X protocol itself, as GTK programs (GNOME's file
// manager among them) drag: pressed, it takes the pointer with the press and speaks XDND to
// the window under it, offering one format and the actions named, proposing a move when it
// offers one; it serves the data while the drop goes on and waits for the target to say it has
// finished. It writes to standard output "dragging" once the drag is under way, "action NAME"
// each time the target changes its answer and "result NAME" with the action the target says
// it took (ignore when no target took the drop), then ends. NAME is copy, move, link or
// ignore.
//
//   xdnd_source FOLDER FORMAT ACTION...
//
// FORMAT: urls (text/uri-list as GTK writes it: each URL followed by CR LF) or gnome (GNOME's
// x-special/gnome-copied-files). ACTION: copy, move or link.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/end_to_end/qt/x11_tools.h"

namespace {

using ledgerly::testing::Atom;
using ledgerly::testing::Connection;
using ledgerly::testing::Owned;

constexpr uint32_t kXdndVersion = 5;
constexpr std::string_view kActionNames[] = {"copy", "move", "link"};

void Say(std::string_view line) {
  std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stdout);
}

void Say(std::string_view what, std::string_view name) {
  std::printf("%.*s %.*s\n", static_cast<int>(what.size()), what.data(),
              static_cast<int>(name.size()), name.data());
  std::fflush(stdout);
}

// A path as a file URL, every byte but the unreserved ones and '/' percent-encoded.
std::string FileUrl(std::string_view path) {
  std::string url = "file://";
  for (const unsigned char byte : path) {
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') ||
                       std::string_view("-._~/").find(byte) != std::string_view::npos;
    if (plain) {
      url += static_cast<char>(byte);
    } else {
      char encoded[4];
      std::snprintf(encoded, sizeof encoded, "%%%02X", byte);
      url += encoded;
    }
  }
  return url;
}

struct Offer {
  std::string format;
  std::string data;
};

std::optional<Offer> OfferFor(std::string_view folder, std::string_view format) {
  if (format == "urls") return Offer{"text/uri-list", FileUrl(folder) + "\r\n"};
  if (format == "gnome") return Offer{"x-special/gnome-copied-files", "copy\n" + FileUrl(folder)};
  return std::nullopt;
}

class Drag {
 public:
  Drag(xcb_connection_t* x, Offer offer, std::vector<std::string_view> actions)
      : x_(x), offer_(std::move(offer)), actions_(std::move(actions)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    format_ = Atom(x_, offer_.format);
    for (const std::string_view name : kActionNames) action_atoms_.push_back(ActionAtom(name));
    CreateWindow();
  }

  // Handles the events until the drag has ended; false when the connection broke.
  bool Run() {
    while (!done_) {
      const Owned<xcb_generic_event_t> event(xcb_wait_for_event(x_));
      if (!event) return false;
      Handle(*event);
      xcb_flush(x_);
    }
    return true;
  }

 private:
  xcb_atom_t ActionAtom(std::string_view name) {
    std::string atom = "XdndAction";
    atom += static_cast<char>(name[0] - 'a' + 'A');
    atom += name.substr(1);
    return Atom(x_, atom);
  }
  std::string_view NameOf(xcb_atom_t action) const {
    for (std::size_t i = 0; i < action_atoms_.size(); ++i) {
      if (action_atoms_[i] == action) return kActionNames[i];
    }
    return "ignore";
  }

  void CreateWindow() {
    window_ = xcb_generate_id(x_);
    const uint32_t mask = XCB_CW_EVENT_MASK;
    const uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                            XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_EXPOSURE;
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, mask, &events);
    constexpr std::string_view kTitle = "drag source";
    for (const xcb_atom_t name : {xcb_atom_t{XCB_ATOM_WM_NAME}, Atom(x_, "_NET_WM_NAME")}) {
      xcb_change_property(x_, XCB_PROP_MODE_REPLACE, window_, name, Atom(x_, "UTF8_STRING"), 8,
                          kTitle.size(), kTitle.data());
    }
    // The actions on offer, where a target that gets more than one looks for them.
    std::vector<xcb_atom_t> offered;
    for (const std::string_view name : actions_) offered.push_back(ActionAtom(name));
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, window_, Atom(x_, "XdndActionList"),
                        XCB_ATOM_ATOM, 32, offered.size(), offered.data());
    xcb_map_window(x_, window_);
    xcb_flush(x_);
  }

  xcb_atom_t Proposed() const {
    for (const std::string_view name : actions_) {
      if (name == "move") return action_atoms_[1];
    }
    for (std::size_t i = 0; i < std::size(kActionNames); ++i) {
      if (kActionNames[i] == actions_.front()) return action_atoms_[i];
    }
    return XCB_ATOM_NONE;
  }

  // The XDND version of a window that takes drops; nothing for one that does not.
  std::optional<uint32_t> XdndVersion(xcb_window_t window) {
    const auto cookie = xcb_get_property(x_, 0, window, Atom(x_, "XdndAware"), XCB_ATOM_ATOM, 0, 1);
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(x_, cookie, nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  }

  // The window under the point that takes drops: the top-level window there, or one inside it.
  xcb_window_t TargetAt(int16_t x, int16_t y) {
    xcb_window_t window = root_;
    for (;;) {
      const auto cookie = xcb_translate_coordinates(x_, root_, window, x, y);
      const Owned<xcb_translate_coordinates_reply_t> reply(
          xcb_translate_coordinates_reply(x_, cookie, nullptr));
      if (!reply || reply->child == XCB_WINDOW_NONE) return XCB_WINDOW_NONE;
      window = reply->child;
      if (window != window_ && XdndVersion(window)) return window;
    }
  }

  void Send(xcb_window_t to, std::string_view type, uint32_t a, uint32_t b, uint32_t c,
            uint32_t d) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = Atom(x_, type);
    message.data.data32[0] = window_;
    message.data.data32[1] = a;
    message.data.data32[2] = b;
    message.data.data32[3] = c;
    message.data.data32[4] = d;
    xcb_send_event(x_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  }

  void Handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
      case XCB_BUTTON_PRESS:
        Press(reinterpret_cast<const xcb_button_press_event_t&>(event));
        break;
      case XCB_MOTION_NOTIFY:
        Motion(reinterpret_cast<const xcb_motion_notify_event_t&>(event));
        break;
      case XCB_BUTTON_RELEASE:
        Release(reinterpret_cast<const xcb_button_release_event_t&>(event));
        break;
      case XCB_SELECTION_REQUEST:
        Serve(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        break;
      case XCB_CLIENT_MESSAGE:
        Message(reinterpret_cast<const xcb_client_message_event_t&>(event));
        break;
      default:
        break;
    }
  }

  void Press(const xcb_button_press_event_t& press) {
    if (press.detail != 1 || dragging_) return;
    // The press grabs the pointer for this window until the release, as a drag needs.
    dragging_ = true;
    xcb_set_selection_owner(x_, window_, Atom(x_, "XdndSelection"), press.time);
    Say("dragging");
  }

  void Motion(const xcb_motion_notify_event_t& motion) {
    if (!dragging_ || dropping_) return;
    pointer_ = {motion.root_x, motion.root_y, motion.time};
    const xcb_window_t target = TargetAt(motion.root_x, motion.root_y);
    if (target != target_) {
      if (target_ != XCB_WINDOW_NONE) Send(target_, "XdndLeave", 0, 0, 0, 0);
      target_ = target;
      awaiting_status_ = false;
      Answer(XCB_ATOM_NONE);
      if (target_ != XCB_WINDOW_NONE) {
        const uint32_t version = std::min(kXdndVersion, *XdndVersion(target_));
        Send(target_, "XdndEnter", version << 24, format_, 0, 0);
      }
    }
    if (target_ != XCB_WINDOW_NONE) SendPosition();
  }

  // One position at a time: the next goes once the target has answered this one.
  void SendPosition() {
    if (awaiting_status_) {
      position_pending_ = true;
      return;
    }
    Send(target_, "XdndPosition", 0, (uint32_t(pointer_.x) << 16) | uint16_t(pointer_.y),
         pointer_.time, Proposed());
    awaiting_status_ = true;
    position_pending_ = false;
  }

  void Release(const xcb_button_release_event_t& release) {
    if (release.detail != 1 || !dragging_ || dropping_) return;
    dropping_ = true;
    drop_time_ = release.time;
    if (!awaiting_status_) Drop();
  }

  // Drops where the target took the drag; leaves it otherwise.
  void Drop() {
    if (target_ == XCB_WINDOW_NONE || answer_ == XCB_ATOM_NONE) {
      if (target_ != XCB_WINDOW_NONE) Send(target_, "XdndLeave", 0, 0, 0, 0);
      Finish("ignore");
      return;
    }
    Send(target_, "XdndDrop", 0, drop_time_, 0, 0);
  }

  void Finish(std::string_view action) {
    Say("result", action);
    done_ = true;
  }

  void Answer(xcb_atom_t action) {
    if (action == answer_) return;
    answer_ = action;
    Say("action", NameOf(action));
  }

  void Message(const xcb_client_message_event_t& message) {
    const uint32_t* data = message.data.data32;
    if (data[0] != target_) return;
    if (message.type == Atom(x_, "XdndStatus")) {
      awaiting_status_ = false;
      Answer((data[1] & 1) != 0 ? xcb_atom_t{data[4]} : xcb_atom_t{XCB_ATOM_NONE});
      if (dropping_)
        Drop();
      else if (position_pending_)
        SendPosition();
    } else if (message.type == Atom(x_, "XdndFinished") && dropping_) {
      Finish((data[1] & 1) != 0 ? NameOf(data[2]) : "ignore");
    }
  }

  // Gives the dragged data, or the formats it comes in, to the target that asks.
  void Serve(const xcb_selection_request_event_t& request) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    if (request.target == format_) {
      xcb_change_property(x_, XCB_PROP_MODE_REPLACE, request.requestor, notify.property, format_, 8,
                          offer_.data.size(), offer_.data.data());
    } else if (request.target == Atom(x_, "TARGETS")) {
      const xcb_atom_t targets[] = {Atom(x_, "TARGETS"), format_};
      xcb_change_property(x_, XCB_PROP_MODE_REPLACE, request.requestor, notify.property,
                          XCB_ATOM_ATOM, 32, std::size(targets), targets);
    } else {
      notify.property = XCB_ATOM_NONE;
    }
    xcb_send_event(x_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
  }

  struct Pointer {
    int16_t x = 0, y = 0;
    xcb_timestamp_t time = XCB_CURRENT_TIME;
  };

  xcb_connection_t* x_;
  Offer offer_;
  std::vector<std::string_view> actions_;
  std::vector<xcb_atom_t> action_atoms_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_window_t window_ = XCB_WINDOW_NONE;
  xcb_atom_t format_ = XCB_ATOM_NONE;
  xcb_window_t target_ = XCB_WINDOW_NONE;
  xcb_atom_t answer_ = XCB_ATOM_NONE;
  Pointer pointer_;
  xcb_timestamp_t drop_time_ = XCB_CURRENT_TIME;
  bool dragging_ = false, dropping_ = false, done_ = false;
  bool awaiting_status_ = false, position_pending_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Offer> offer = argc >= 4 ? OfferFor(argv[1], argv[2]) : std::nullopt;
  if (!offer) {
    std::fprintf(stderr, "usage: xdnd_source FOLDER urls|gnome ACTION...\n");
    return 2;
  }
  std::vector<std::string_view> actions;
  for (int i = 3; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (std::find(std::begin(kActionNames), std::end(kActionNames), name) ==
        std::end(kActionNames)) {
      std::fprintf(stderr, "xdnd_source: unknown action '%s'\n", argv[i]);
      return 2;
    }
    actions.push_back(name);
  }
  const Connection connection(xcb_connect(nullptr, nullptr));
  if (xcb_connection_has_error(connection.get()) != 0) {
    std::fprintf(stderr, "xdnd_source: cannot open the display\n");
    return 1;
  }
  Drag drag(connection.get(), *offer, std::move(actions));
  if (!drag.Run()) {
    std::fprintf(stderr, "xdnd_source: the connection to the X server broke\n");
    return 1;
  }
  return 0;
}
