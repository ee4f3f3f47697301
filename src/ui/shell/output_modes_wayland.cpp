// SPDX-License-Identifier: GPL-3.0-or-later
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "ui/shell/output_modes.h"

namespace quarnel {
namespace {

// wl_output 4 adds the connector's name; older servers send the rest.
constexpr std::uint32_t kOutputVersion = 4;

// Held through unique_ptr in Listing, so the address handed to the listener stays fixed while the
// vector grows.
struct Output {
  wl_output* proxy = nullptr;
  // The version bound: the lower of the server's and kOutputVersion. It decides between release
  // and destroy at the end.
  std::uint32_t version = 0;
  OutputMode mode;
  std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
};

struct Listing {
  std::vector<std::unique_ptr<Output>> outputs;
};

bool Turned(std::int32_t transform) {
  // A quarter turn, flipped or not, swaps width and height; 180 degrees and plain flips keep them.
  switch (transform) {
    case WL_OUTPUT_TRANSFORM_90:
    case WL_OUTPUT_TRANSFORM_270:
    case WL_OUTPUT_TRANSFORM_FLIPPED_90:
    case WL_OUTPUT_TRANSFORM_FLIPPED_270: return true;
    default: return false;
  }
}

void OnGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                std::int32_t, const char* make, const char* model, std::int32_t transform) {
  auto* output = static_cast<Output*>(data);
  output->mode.manufacturer = QString::fromUtf8(make);
  output->mode.model = QString::fromUtf8(model);
  output->transform = transform;
}

void OnMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
            std::int32_t) {
  // A server may list every supported mode; only the one flagged current is kept. Traced:
  // 1920x1080 without the flag and 2560x1440 with it gives pixels 2560x1440.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  static_cast<Output*>(data)->mode.pixels = QSize(width, height);
}

// Unused events still need their slots, because the listener struct is filled by position.
void OnDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, std::int32_t) {}

void OnName(void* data, wl_output*, const char* name) {
  static_cast<Output*>(data)->mode.name = QString::fromUtf8(name);
}

void OnDescription(void*, wl_output*, const char*) {}

constexpr wl_output_listener kOutputListener{OnGeometry, OnMode, OnDone,
                                             OnScale,    OnName, OnDescription};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t id, const char* interface,
              std::uint32_t version) {
  // Every other global is skipped.
  if (std::strcmp(interface, wl_output_interface.name) != 0) return;
  auto output = std::make_unique<Output>();
  output->version = std::min(version, kOutputVersion);
  output->proxy = static_cast<wl_output*>(
      wl_registry_bind(registry, id, &wl_output_interface, output->version));
  // An output that cannot be bound is dropped and never listed.
  if (output->proxy == nullptr) return;
  wl_output_add_listener(output->proxy, &kOutputListener, output.get());
  static_cast<Listing*>(data)->outputs.push_back(std::move(output));
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

constexpr wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

}  // namespace

std::vector<OutputMode> ReadWaylandOutputModes() {
  // A connection of our own: the toolkit's has long had these events, and its queue is not
  // ours to read.
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return {};
  Listing listing;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &listing);
  // The first round trip brings the globals, the second what each output says of itself.
  const bool answered = wl_display_roundtrip(display) >= 0 && wl_display_roundtrip(display) >= 0;
  std::vector<OutputMode> modes;
  for (const auto& output : listing.outputs) {
    // Outputs that never reported a current mode are left out.
    if (answered && !output->mode.pixels.isEmpty()) {
      OutputMode mode = output->mode;
      if (Turned(output->transform)) mode.pixels.transpose();
      modes.push_back(std::move(mode));
    }
    // Release tells the server as well, and exists only from the version the header names; an
    // older binding can only be destroyed on the client side.
    if (output->version >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
      wl_output_release(output->proxy);
    } else {
      wl_output_destroy(output->proxy);
    }
  }
  // The outputs are freed before the registry, and the registry before the connection it belongs
  // to.
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return modes;
}

}  // namespace quarnel
