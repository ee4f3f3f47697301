// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_activation.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <string>

namespace quarnel {
namespace {

// Interns the atom synchronously, waiting for the server's reply, and creates it when it is absent
// (only_if_exists is 0). A failed request gives a null reply and XCB_ATOM_NONE, which the callers
// pass on unchecked.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

// A startup-notification message goes to the root window in 20-byte pieces, the first
// typed _NET_STARTUP_INFO_BEGIN, the rest _NET_STARTUP_INFO, ending with a NUL.
void SendStartupMessage(xcb_connection_t* connection, xcb_window_t window,
                        const std::string& text) {
  // The messages go to the first screen's root window. The iterator's data is null only when the
  // setup lists no screens.
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return;
  const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
  const std::string data = text + '\0';
  // Example: "remove: ID=abc" is 14 bytes, or 15 with the NUL, so it fits one piece typed BEGIN. A
  // 45-byte text gives pieces at offsets 0, 20 and 40, and the last one carries 5 bytes.
  for (std::size_t offset = 0; offset < data.size(); offset += 20) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = window;
    event.type = offset == 0 ? begin : more;
    // The event was value-initialised, so a short last piece is padded with zeros.
    std::memcpy(event.data.data8, data.data() + offset,
                std::min<std::size_t>(20, data.size() - offset));
    // Sent without propagation under the PropertyChange mask, so it reaches the clients that
    // select property changes on the root window.
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
  }
}

void PrepareX11(QWidget& window, const std::string& startupId) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The interface is null when Qt is not running on X11, and then nothing is set.
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  // winId() creates the native window if there is none yet, so the property is in place before the
  // window is mapped.
  const auto id = static_cast<xcb_window_t>(window.winId());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, Atom(connection, "_NET_STARTUP_ID"),
                      Atom(connection, "UTF8_STRING"), 8,
                      static_cast<std::uint32_t>(startupId.size()), startupId.data());
  // The second start ends without a window of its own: its busy cursor stops here.
  SendStartupMessage(connection, id, "remove: ID=" + startupId);
  // The property change and the messages are only queued until this flush.
  xcb_flush(connection);
}

}  // namespace

void PrepareActivation(QWidget& window, const ActivationRequest& request) {
  const QString platform = QGuiApplication::platformName();
  // At most one branch runs: on Wayland the token is used, on xcb the startup id. An empty token
  // or id does nothing, and other platforms are ignored.
  if (platform.startsWith(QLatin1String("wayland")) && !request.xdgActivationToken.empty()) {
    qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(request.xdgActivationToken));
  } else if (platform == QLatin1String("xcb") && !request.desktopStartupId.empty()) {
    PrepareX11(window, request.desktopStartupId);
  }
}

}  // namespace quarnel
