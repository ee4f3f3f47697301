// SPDX-License-Identifier: GPL-3.0-or-later
// A main window built for tests: its own settings folder and XDG_CONFIG_HOME, the build's
// skin, no provider, no real serial port or HID device, and scripted sensors.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "monitor/sensor_source.h"
#include "ui/shell/quarnel_dlg.h"
#include "ui/shell/window_render.h"

namespace quarnel::test {

// One QApplication serves the whole test process; it is made on the first call and never deleted.
// argc and argv are static because Qt needs them to stay valid while the application lives.
inline QApplication& EnsureTrayApp() {
  static int argc = 1;
  static char name[] = "tray_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Reading does nothing, and snapshot returns the values given at construction. Found is false only
// for member pointers listed in absent, so a test can tell a field never found from one found at
// zero.
class ScriptedSensors : public SensorSource {
 public:
  using Field = float SensorSnapshot::*;
  explicit ScriptedSensors(SensorSnapshot values, std::vector<Field> absent = {})
      : values_(values), absent_(std::move(absent)) {}
  void ReadSensors(SensorClass) override {}
  SensorSnapshot snapshot() const override { return values_; }
  bool Found(const SensorField& field) const override {
    return std::find(absent_.begin(), absent_.end(), field.value) == absent_.end();
  }

 private:
  SensorSnapshot values_;
  std::vector<Field> absent_;  // fields that never held a reading
};

class TrayWindowTest : public ::testing::Test {
 protected:
  // The application must exist before any widget. XDG_CONFIG_HOME points into the temporary
  // folder, so autostart entries land under home_.
  TrayWindowTest() {
    EnsureTrayApp();
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
  }

  // Settings go under home_/quarnel, sysfs points at a folder that does not exist, HID is absent,
  // and sensors come from sensors_. The window reads only what the test scripts.
  MainWindowOptions Options() {
    MainWindowOptions options;
    options.configDir = (home_.path() + "/quarnel").toStdString();
    options.skinFolder = QStringLiteral(QUARNEL_BIN_DIR "/Resources/");
    options.loadSdk = false;
    options.collectInventory = false;
    options.trayAvailable = true;
    options.watchDevices = false;
    options.monitor.sysfsRoot = (home_.path() + "/no-sysfs").toStdString();
    options.monitor.makeHid = MakeAbsentHidDevice;
    options.monitor.startDelay = std::chrono::milliseconds(0);
    options.sensors = &sensors_;
    return options;
  }

  std::unique_ptr<CCQuarnelDlg> MakeWindow() { return std::make_unique<CCQuarnelDlg>(Options()); }

  QTemporaryDir home_;
  // Options keep this object's address, so assigning a new ScriptedSensors here changes what later
  // cycles read.
  ScriptedSensors sensors_{SensorSnapshot{}};
};

}  // namespace quarnel::test
