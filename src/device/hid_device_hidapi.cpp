// SPDX-License-Identifier: GPL-3.0-or-later
#include <hidapi.h>

#include <mutex>

#include "device/hid_device.h"

namespace quarnel {
namespace {

// hid_init and hid_exit act on the whole process, so the library lives as long as any user.
std::mutex libraryMutex;
// Number of live HidapiDevice objects, guarded by libraryMutex; hid_exit runs when it drops back
// to zero.
int libraryUsers = 0;

class HidapiDevice final : public HidDevice {
 public:
  // Only counts one more user under the mutex; the count is what lets the destructor know when it
  // is the last.
  HidapiDevice() {
    const std::lock_guard lock(libraryMutex);
    ++libraryUsers;
  }

  HidapiDevice(const HidapiDevice&) = delete;
  HidapiDevice& operator=(const HidapiDevice&) = delete;

  // Close runs before the count drops, so this object's handle is released before hid_exit can
  // shut the library down.
  ~HidapiDevice() override {
    Close();
    const std::lock_guard lock(libraryMutex);
    if (--libraryUsers == 0) hid_exit();
  }

  // Releases any held handle first, so reopening never leaks one; hid_open runs under libraryMutex
  // so it cannot overlap another object's hid_exit.
  bool Open(std::uint16_t vendorId, std::uint16_t productId) override {
    Close();
    const std::lock_guard lock(libraryMutex);
    handle_ = hid_open(vendorId, productId, nullptr);
    return handle_ != nullptr;
  }

  bool Write(std::span<const std::uint8_t> report) override {
    if (handle_ == nullptr) return false;
    // A negative result from hid_write is the failure case; any count of bytes written counts as
    // success.
    return hid_write(handle_, report.data(), report.size()) >= 0;
  }

  // Does nothing without a handle, so Open and the destructor may call it whatever state the
  // object is in.
  void Close() override {
    if (handle_ == nullptr) return;
    hid_close(handle_);
    handle_ = nullptr;
  }

 private:
  hid_device* handle_ = nullptr;
};

}  // namespace

std::unique_ptr<HidDevice> MakeHidapiDevice() { return std::make_unique<HidapiDevice>(); }

}  // namespace quarnel
