// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QTest>
#include <optional>
#include <utility>
#include <vector>

#include "pages_test_support.h"
#include "settings/settings_store.h"
#include "ui/controls/button_ex.h"
#include "ui/controls/image_ex.h"
#include "ui/pages/tft_dlg.h"

namespace quarnel {
namespace {

using Keys = std::map<std::string, std::string>;

// One call of the page's push callback: the unit byte and the config it handed over, plus a
// snapshot of the settings file taken inside the callback. Tests compare `file` against what
// should already be on disk, which checks that each write comes before its push.
struct Push {
  std::uint8_t unit;
  TftConfig config;
  Keys file;  // Setting.ini as it was when the push arrived
};

// The config built with empty braces. The tests use it as the record with every switch off, both
// to seed a file and as the expected result once the last metric is turned off.
constexpr TftConfig kAllOff{};
// Preview size for the landscape tiles (turns 0 and 2); the portrait size below is the same box
// turned, used for turns 1 and 3.
constexpr QSize kLandscapeTile{178, 110};
constexpr QSize kPortraitTile{110, 178};

// Counts the keys that reach the page's parent: the page must keep Enter and Escape.
class KeyWitness : public QWidget {
 public:
  int keys = 0;

 protected:
  // Any key press that bubbles up from the page lands here, so a nonzero count means the page let
  // a key escape to its parent.
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Each test gets its own temporary folder, a parent widget, at most one page and the list of
// pushes that page made.
class TftPage : public test::WithApp {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Only the path is formed here; the file itself is not created, so a test can assert that
    // merely opening the page or switching tabs wrote nothing.
    settingsPath_ = std::filesystem::path(dir_.path().toStdString()) / "Setting.ini";
  }

  // The page as the main window makes it: settings applied, then shown.
  CTftDlg& Open(std::uint8_t unit, const TftConfig& config) {
    // `emplace` destroys any earlier page before building the new one, so looped tests can call
    // Open again. The callback reads `settingsPath_` through `this` at push time, so a path
    // changed before Open is the one snapshotted.
    page_.emplace(&parent_, [this](TemperatureUnit pushedUnit, TftConfig record) {
      pushes_.push_back({UnitByte(pushedUnit), record, test::ReadKeys(settingsPath_)});
    });
    // Settings go in before the parent is shown, the same order the main window uses.
    page_->ApplySettings(test::BuiltSkinFolder(), settingsPath_, TemperatureUnit{unit}, config);
    // The parent takes the page's own size, so grabs and visibility checks see the whole page.
    parent_.resize(CTftDlg::kPageSize);
    parent_.show();
    return *page_;
  }

  // The page from a settings file holding `text`, read the way the program reads it.
  CTftDlg& OpenFromFile(const std::string& text) {
    // The text goes through LoadSettings, so out-of-range bytes reach the page exactly as the
    // program would hand them over, not as the test could construct them.
    test::WriteText(settingsPath_, text);
    IniFile ini;
    const AppSettings settings = LoadSettings(ini, settingsPath_).settings;
    return Open(UnitByte(settings.temperatureUnit), settings.tftConfig);
  }

  // Clicks at (5, 5) inside the button rather than its centre; the button only needs to receive a
  // press and release inside its bounds.
  void Click(int id) { QTest::mouseClick(page_->button(id), Qt::LeftButton, {}, QPoint(5, 5)); }
  // Re-reads the file on every call, so two calls around a click see different contents.
  Keys File() const { return test::ReadKeys(settingsPath_); }
  // What a change leaves in a file that was missing: the page's whole record (autostart, which
  // the page does not hold, as on a first start), never the changed key alone.
  static Keys Record(std::uint8_t unit, const TftConfig& c) {
    // Converted through `std::to_string` so a byte such as 1 becomes "1"; streaming a `uint8_t`
    // would write it as a character.
    auto text = [](std::uint8_t value) { return std::to_string(value); };
    // Holds all fourteen keys ReadKeys looks for. ReadKeys drops empty values, so an equal map
    // means every key was written with exactly these values.
    return {{"TEMPERATURE", text(unit)},
            {"ATUO START", "1"},
            {"TFT_CTEMP", text(c.shown[RotationIndex(&SensorSnapshot::cpuTemperature)])},
            {"TFT_CFREQ", text(c.shown[RotationIndex(&SensorSnapshot::cpuClock)])},
            {"TFT_CTRPM", text(c.shown[RotationIndex(&SensorSnapshot::cpuFan)])},
            {"TFT_CPOWER", text(c.shown[RotationIndex(&SensorSnapshot::cpuPower)])},
            {"TFT_GTEMP", text(c.shown[RotationIndex(&SensorSnapshot::gpuTemperature)])},
            {"TFT_GFREQ", text(c.shown[RotationIndex(&SensorSnapshot::gpuClock)])},
            {"TFT_GTRPM", text(c.shown[RotationIndex(&SensorSnapshot::gpuFan)])},
            {"TFT_GPOWER", text(c.shown[RotationIndex(&SensorSnapshot::gpuPower)])},
            {"TFT_OPEN", text(c.open)},
            {"TFT_SPEED", text(c.speed)},
            {"TFT_ANIMATION", text(c.animation)},
            {"TFT_TURN", text(c.turn)}};
  }
  // Geometry in the page's coordinates, compared against `kLandscapePlace`, `kPortraitPlace` or
  // `kTemplatePlace` with a tile size.
  QRect PreviewPlace() const { return page_->preview()->geometry(); }

  // Members are destroyed in reverse order, so `page_` goes before `parent_`. The page is a child
  // of `parent_`, so destroying the parent first would delete the page from under the optional.
  QTemporaryDir dir_;
  std::filesystem::path settingsPath_;
  KeyWitness parent_;
  std::optional<CTftDlg> page_;
  std::vector<Push> pushes_;
};

// Unit 1 with the default config: the CPU group and its first metric are shown, and the tile name
// carries C for that unit.
TEST_F(TftPage, StartsWithTheCpuGroupAndItsTemperatureTileWithoutWritingOrPushing) {
  CTftDlg& page = Open(1, kDefaultSettings.tftConfig);
  EXPECT_EQ(page.metricGroup(), CTftDlg::MetricGroup::kCpu);
  EXPECT_EQ(page.previewMetric(), 0);
  EXPECT_EQ(page.previewTile(), "CTempC_H.png");
  EXPECT_EQ(PreviewPlace(), QRect(CTftDlg::kLandscapePlace, kLandscapeTile));
  EXPECT_TRUE(page.cpuLabel()->isVisible());
  EXPECT_FALSE(page.gpuLabel()->isVisible());
  EXPECT_TRUE(page.button(CTftDlg::SwitchOf(&SensorSnapshot::cpuTemperature))->isVisible());
  EXPECT_FALSE(page.button(CTftDlg::SwitchOf(&SensorSnapshot::gpuTemperature))->isVisible());
  EXPECT_TRUE(pushes_.empty());
  EXPECT_FALSE(std::filesystem::exists(settingsPath_));
}

// Metrics 0 to 3 are the CPU group and 4 to 7 the GPU group; each row's `metric` is its rotation
// slot as the preview reports it.
TEST_F(TftPage, SwitchingAMetricOffWritesZeroAndShowsItsTile) {
  struct Row {
    int id;
    const char* key;
    SnapshotValue field;
    int metric;
    const char* tile;
  };
  const Row rows[] = {
      {CTftDlg::SwitchOf(&SensorSnapshot::cpuTemperature), "TFT_CTEMP",
       &SensorSnapshot::cpuTemperature, 0, "CTempC_H.png"},
      {CTftDlg::SwitchOf(&SensorSnapshot::cpuClock), "TFT_CFREQ", &SensorSnapshot::cpuClock, 1,
       "CFreq_H.png"},
      {CTftDlg::SwitchOf(&SensorSnapshot::cpuFan), "TFT_CTRPM", &SensorSnapshot::cpuFan, 2,
       "CRpm_H.png"},
      {CTftDlg::SwitchOf(&SensorSnapshot::cpuPower), "TFT_CPOWER", &SensorSnapshot::cpuPower, 3,
       "CPower_H.png"},
      {CTftDlg::SwitchOf(&SensorSnapshot::gpuTemperature), "TFT_GTEMP",
       &SensorSnapshot::gpuTemperature, 4, "GTempC_H.png"},
      {CTftDlg::SwitchOf(&SensorSnapshot::gpuClock), "TFT_GFREQ", &SensorSnapshot::gpuClock, 5,
       "GFreq_H.png"},
      {CTftDlg::SwitchOf(&SensorSnapshot::gpuFan), "TFT_GTRPM", &SensorSnapshot::gpuFan, 6,
       "GRpm_H.png"},
      {CTftDlg::SwitchOf(&SensorSnapshot::gpuPower), "TFT_GPOWER", &SensorSnapshot::gpuPower, 7,
       "GPower_H.png"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    // Each row starts with no file, no pushes and a freshly built page, so Record below is what a
    // first write from a missing file produces.
    std::filesystem::remove(settingsPath_);
    pushes_.clear();
    CTftDlg& page = Open(1, kDefaultSettings.tftConfig);
    // GPU switches are hidden while the CPU tab is selected, so rows 4 to 7 switch tabs first; the
    // tab click itself writes and pushes nothing.
    if (row.metric >= 4) {
      Click(CTftDlg::kGpuTab);
    }
    Click(row.id);

    TftConfig expected = kDefaultSettings.tftConfig;
    // Defaults with only this metric's slot set to 0. For example, the cpuFan row expects
    // TFT_CTRPM=0 and every other key at its default.
    expected.shown[RotationIndex(row.field)] = 0;
    EXPECT_EQ(File(), Record(1, expected));
    ASSERT_EQ(pushes_.size(), 1u);
    EXPECT_EQ(pushes_[0].unit, 1);
    EXPECT_EQ(pushes_[0].config, expected);
    EXPECT_EQ(page.button(row.id)->check, 0);

    // The preview jumps to the metric just switched, even though that metric is now off.
    EXPECT_EQ(page.previewMetric(), row.metric);
    EXPECT_EQ(page.previewTile(), row.tile);
    EXPECT_EQ(PreviewPlace(), QRect(CTftDlg::kLandscapePlace, kLandscapeTile));
    const QImage tile = test::SkinPicture(row.tile);
    const QPoint middle(tile.width() / 2, tile.height() / 2);
    // The preview sits at the tile's own size, so the tile's centre pixel and the grab's centre
    // pixel are the same point; Near allows small rendering differences.
    EXPECT_TRUE(test::Near(page.preview()->grab().toImage().pixel(middle), tile.pixel(middle)));
  }
}

// The file is written from a sorted map, so its key order is alphabetical, not the page's record
// order.
TEST_F(TftPage, MasterSwitchOnFromAllOffWritesNineKeysInRecordOrderAndPushesNineTimes) {
  // From a whole all-off file, so each push shows exactly the keys written before it.
  std::string text = "[QUARNEL SETTINGS]\n";
  for (const auto& [key, value] : Record(1, kAllOff)) text += key + "=" + value + "\n";
  CTftDlg& page = OpenFromFile(text);
  Click(CTftDlg::kMasterSwitch);

  // The order the master switch writes keys in: itself first, then the eight metrics, CPU before
  // GPU.
  const char* const order[] = {"TFT_OPEN",  "TFT_CTEMP", "TFT_CFREQ", "TFT_CTRPM", "TFT_CPOWER",
                               "TFT_GTEMP", "TFT_GFREQ", "TFT_GTRPM", "TFT_GPOWER"};
  // Every one of the nine pushes carries this final config, so the page has set all nine switches
  // in memory before its first write.
  const TftConfig allOn{1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
  ASSERT_EQ(pushes_.size(), 9u);
  Keys written = Record(1, kAllOff);
  for (std::size_t i = 0; i < 9; ++i) {
    // Adds one key per push. Push 0 must see only TFT_OPEN=1; push 1 sees TFT_OPEN and TFT_CTEMP;
    // push 8 sees all nine.
    written[order[i]] = "1";
    EXPECT_EQ(pushes_[i].file, written) << "push " << i;
    EXPECT_EQ(pushes_[i].config, allOn) << "push " << i;
  }
  // Switch ids run contiguously from `kFirstSwitch` up to but not including `kFirstTab`.
  for (int id = CTftDlg::kFirstSwitch; id < CTftDlg::kFirstTab; ++id) {
    EXPECT_EQ(page.button(id)->check, 1);
  }
  EXPECT_EQ(page.previewMetric(), 0);

  // Turning one metric off afterwards leaves the master switch on in both the file and the page's
  // config.
  Click(CTftDlg::SwitchOf(&SensorSnapshot::cpuTemperature));
  EXPECT_EQ(File().at("TFT_OPEN"), "1");
  EXPECT_EQ(File().at("TFT_CTEMP"), "0");
  EXPECT_EQ(page.config().open, 1);
}

// Starting from one metric on, turning it off yields the all-off record with no special case.
TEST_F(TftPage, AllMetricsOffIsStoredAndPushedLikeAnyRecord) {
  TftConfig oneOn = kAllOff;
  oneOn.shown[RotationIndex(&SensorSnapshot::gpuPower)] = 1;
  Open(1, oneOn);
  Click(CTftDlg::kGpuTab);
  Click(CTftDlg::SwitchOf(&SensorSnapshot::gpuPower));
  ASSERT_EQ(pushes_.size(), 1u);
  EXPECT_EQ(pushes_[0].config, kAllOff);
  EXPECT_EQ(File(), Record(1, kAllOff));
}

TEST_F(TftPage, SpeedSegmentsStoreTheirSpeedAndLightUpToIt) {
  struct Row {
    std::uint8_t stored;
    int segment;
    const char* written;
    std::array<int, 3> lit;
  };
  // A segment stores its offset from `kSpeed1` (0, 1 or 2) and lights every segment up to and
  // including itself. For example, kSpeed2 writes "1" and lights {1, 1, 0}.
  const Row rows[] = {
      {0, CTftDlg::kSpeed3, "2", {1, 1, 1}},
      {2, CTftDlg::kSpeed1, "0", {1, 0, 0}},
      {1, CTftDlg::kSpeed2, "1", {1, 1, 0}},  // the segment already shown writes again
      {0, CTftDlg::kSpeed2, "1", {1, 1, 0}},
  };
  for (const Row& row : rows) {
    // The trace shows the 1-based segment number.
    SCOPED_TRACE(row.segment - CTftDlg::kSpeed1 + 1);
    std::filesystem::remove(settingsPath_);
    pushes_.clear();
    TftConfig config = kDefaultSettings.tftConfig;
    config.speed = row.stored;
    CTftDlg& page = Open(1, config);
    Click(row.segment);
    // The expected speed is the clicked segment's offset, whatever the stored speed was.
    config.speed = static_cast<std::uint8_t>(row.segment - CTftDlg::kSpeed1);
    EXPECT_EQ(File(), Record(1, config));
    EXPECT_EQ(File().at("TFT_SPEED"), row.written);
    ASSERT_EQ(pushes_.size(), 1u);
    EXPECT_EQ(pushes_[0].config.speed, row.segment - CTftDlg::kSpeed1);
    // Forces a paint so that CurrentLook reflects the state after the click.
    page.grab();
    for (int i = 0; i < 3; ++i) {
      CButtonEx* segment = page.button(CTftDlg::kSpeed1 + i);
      EXPECT_TRUE(segment->checkDriven);
      EXPECT_EQ(segment->check, row.lit[static_cast<std::size_t>(i)]) << "segment " << i + 1;
      EXPECT_EQ(segment->CurrentLook(), row.lit[static_cast<std::size_t>(i)]
                                            ? CButtonEx::Look::Pressed
                                            : CButtonEx::Look::Normal);
    }
  }
}

TEST_F(TftPage, FourTurnClicksCycleTheOrientationAndMoveThePreview) {
  CTftDlg& page = Open(1, kDefaultSettings.tftConfig);
  // Twice, so the fan stays on and its tile is the one the preview keeps.
  Click(CTftDlg::SwitchOf(&SensorSnapshot::cpuFan));
  Click(CTftDlg::SwitchOf(&SensorSnapshot::cpuFan));
  // Only the four turn clicks below should be counted.
  pushes_.clear();

  struct Step {
    const char* turn;
    QRect place;
    const char* tile;
    bool upsideDown;  // 180 and 270 degrees show the tiles of 0 and 90 upside down
    const char* said;
  };
  const Step steps[] = {
      {"1", QRect(CTftDlg::kPortraitPlace, kPortraitTile), "CRpm_V.png", false,
       "预览：CPU 风扇转速，旋转 90°"},
      {"2", QRect(CTftDlg::kLandscapePlace, kLandscapeTile), "CRpm_H.png", true,
       "预览：CPU 风扇转速，旋转 180°"},
      {"3", QRect(CTftDlg::kPortraitPlace, kPortraitTile), "CRpm_V.png", true,
       "预览：CPU 风扇转速，旋转 270°"},
      {"0", QRect(CTftDlg::kLandscapePlace, kLandscapeTile), "CRpm_H.png", false,
       "预览：CPU 风扇转速，旋转 0°"},
  };
  // Each click steps the turn through 1, 2, 3 and back to 0. Odd turns use the portrait place and
  // a `_V` tile; even turns use the landscape place and an `_H` tile.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.turn);
    Click(CTftDlg::kTurn);
    EXPECT_EQ(File().at("TFT_TURN"), step.turn);
    EXPECT_EQ(std::to_string(pushes_.back().config.turn), step.turn);
    EXPECT_EQ(PreviewPlace(), step.place);
    EXPECT_EQ(page.previewTile(), step.tile);
    EXPECT_EQ(page.previewMetric(), 2);
    EXPECT_EQ(page.preview()->HalfTurn(), step.upsideDown);
    EXPECT_EQ(page.preview()->accessibleName(), QString::fromUtf8(step.said));
    // Writes a picture only when QUARNEL_PAGES_RENDER_DIR is set.
    test::MaybeSave(page, QStringLiteral("display-page-turn-%1.png").arg(step.turn));
  }
  EXPECT_EQ(pushes_.size(), 4u);
}

TEST_F(TftPage, AnimationButtonAlternatesAndStaysPressedWhileOn) {
  CTftDlg& page = Open(1, kDefaultSettings.tftConfig);
  CButtonEx* animation = page.button(CTftDlg::kAnimation);
  // The default config has animation on, so the button starts held down.
  EXPECT_TRUE(animation->isChecked());
  // Clicks alternate the stored value, 0 and then 1, with the held look following it.
  for (const char* expected : {"0", "1"}) {
    Click(CTftDlg::kAnimation);
    EXPECT_EQ(File().at("TFT_ANIMATION"), expected);
    EXPECT_EQ(animation->isChecked(), std::string(expected) == "1");
  }
  EXPECT_EQ(pushes_.size(), 2u);
}

TEST_F(TftPage, UnitChangeShowsTheShownGroupsTemperatureTileWithoutWriting) {
  CTftDlg& page = Open(1, kDefaultSettings.tftConfig);
  Click(CTftDlg::kGpuTab);
  // Two clicks leave the GPU clock on but move the preview off the temperature tile, so the unit
  // change below has to bring the temperature tile back.
  Click(CTftDlg::SwitchOf(&SensorSnapshot::gpuClock));
  Click(CTftDlg::SwitchOf(&SensorSnapshot::gpuClock));
  // Clears the file and pushes so a write or push caused by the unit change would show.
  std::filesystem::remove(settingsPath_);
  pushes_.clear();

  page.SetTemperatureUnit(TemperatureUnit{0});
  EXPECT_EQ(page.previewMetric(), 4);
  // Unit 0 picks the F tile; unit 1 picks the C tile, as checked at the end.
  EXPECT_EQ(page.previewTile(), "GTempF_H.png");
  EXPECT_TRUE(pushes_.empty());
  EXPECT_FALSE(std::filesystem::exists(settingsPath_));

  // The next push hands the new unit over.
  Click(CTftDlg::SwitchOf(&SensorSnapshot::gpuClock));
  ASSERT_EQ(pushes_.size(), 1u);
  EXPECT_EQ(pushes_[0].unit, 0);

  Click(CTftDlg::kCpuTab);
  EXPECT_EQ(page.previewTile(), "CTempF_H.png");
  page.SetTemperatureUnit(TemperatureUnit{1});
  EXPECT_EQ(page.previewTile(), "CTempC_H.png");
}

TEST_F(TftPage, GroupTabsSwapTheSwitchesWithoutWritingOrPushing) {
  CTftDlg& page = Open(1, kDefaultSettings.tftConfig);
  // GPU, then CPU, then GPU again, so both directions of the swap are checked.
  for (int group : {1, 0, 1}) {
    Click(group == 1 ? CTftDlg::kGpuTab : CTftDlg::kCpuTab);
    EXPECT_EQ(page.metricGroup(),
              group == 1 ? CTftDlg::MetricGroup::kGpu : CTftDlg::MetricGroup::kCpu);
    EXPECT_EQ(page.previewMetric(), group == 1 ? 4 : 0);
    EXPECT_EQ(page.gpuLabel()->isVisible(), group == 1);
    EXPECT_EQ(page.cpuLabel()->isVisible(), group == 0);
    // A group's four switch ids are consecutive from its temperature switch.
    for (int metric = 0; metric < 4; ++metric) {
      EXPECT_EQ(
          page.button(CTftDlg::SwitchOf(&SensorSnapshot::gpuTemperature) + metric)->isVisible(),
          group == 1);
      EXPECT_EQ(
          page.button(CTftDlg::SwitchOf(&SensorSnapshot::cpuTemperature) + metric)->isVisible(),
          group == 0);
    }
    // Updates stay enabled after the swap, or the page would stop repainting.
    EXPECT_TRUE(page.updatesEnabled());
    // The selected tab shows the blue picture.
    const QImage shown = page.grab().toImage();
    const QImage selected = test::SkinPicture(group == 1 ? "GBox_H.png" : "CBox.png");
    // The CPU tab sits at (180, 52) and the GPU tab at (240, 52); the middle of the selected
    // picture is compared at that offset.
    const QPoint tab = group == 1 ? QPoint(240, 52) : QPoint(180, 52);
    const QPoint middle(selected.width() / 2, selected.height() / 2);
    EXPECT_TRUE(test::Near(shown.pixel(tab + middle), selected.pixel(middle)));
  }
  EXPECT_TRUE(pushes_.empty());
  EXPECT_FALSE(std::filesystem::exists(settingsPath_));
  test::MaybeSave(page, "display-page-gpu.png");
}

TEST_F(TftPage, StoredValuesOutOfRangeNeverCrashAndBehaveAsStored) {
  CTftDlg& page = OpenFromFile(
      "[QUARNEL SETTINGS]\nTEMPERATURE=5\nTFT_CTEMP=2\nTFT_CFREQ=1\nTFT_OPEN=2\n"
      "TFT_SPEED=7\nTFT_ANIMATION=2\nTFT_TURN=0\n");
  // Paints once so the out-of-range values go through drawing as well.
  page.grab();

  // Unit 5: no temperature tile, so the preview starts empty at 0 x 0.
  EXPECT_TRUE(page.previewTile().isEmpty());
  EXPECT_EQ(PreviewPlace(), QRect(CTftDlg::kLandscapePlace, QSize(0, 0)));
  // A tile loaded later stays out of sight until a turn click sizes the preview.
  Click(CTftDlg::SwitchOf(&SensorSnapshot::cpuClock));
  EXPECT_EQ(page.previewTile(), "CFreq_H.png");
  // Loading a tile does not resize the preview; only a turn click does.
  EXPECT_EQ(PreviewPlace().size(), QSize(0, 0));

  // Metric byte 2 and open 2: kept as the switches' check, then the first click stores 0.
  EXPECT_EQ(page.button(CTftDlg::SwitchOf(&SensorSnapshot::cpuTemperature))->check, 2);
  EXPECT_EQ(page.button(CTftDlg::kMasterSwitch)->check, 2);
  // Any nonzero check counts as on, so the first click turns the switch off and stores 0.
  Click(CTftDlg::SwitchOf(&SensorSnapshot::cpuTemperature));
  EXPECT_EQ(File().at("TFT_CTEMP"), "0");
  EXPECT_EQ(page.previewTile(), "CFreq_H.png");  // unit 5 loads no temperature tile

  // Speed 7: the segments start as plain buttons; the first click sets them up.
  for (int id : {CTftDlg::kSpeed1, CTftDlg::kSpeed2, CTftDlg::kSpeed3}) {
    EXPECT_FALSE(page.button(id)->checkDriven);
  }
  // The clicked segment stores its offset, and the click makes all three segments track the speed.
  Click(CTftDlg::kSpeed2);
  EXPECT_EQ(File().at("TFT_SPEED"), "1");
  EXPECT_EQ(page.button(CTftDlg::kSpeed3)->check, 0);
  EXPECT_TRUE(page.button(CTftDlg::kSpeed3)->checkDriven);

  // Animation 2: not held down, and the button does nothing.
  EXPECT_FALSE(page.button(CTftDlg::kAnimation)->isChecked());
  const std::size_t pushesBefore = pushes_.size();
  // The click neither writes nor pushes, so the stored 2 stays in both the file and the config.
  Click(CTftDlg::kAnimation);
  EXPECT_EQ(pushes_.size(), pushesBefore);
  EXPECT_EQ(File().at("TFT_ANIMATION"), "2");
  EXPECT_EQ(page.config().animation, 2);

  // The preview shows metric 0 again, whose tile unit 5 never loads: the frequency tile
  // stays and is now sized and placed as a portrait tile would be.
  Click(CTftDlg::kTurn);
  EXPECT_EQ(page.previewMetric(), 0);
  EXPECT_EQ(page.previewTile(), "CFreq_H.png");
  // A portrait place paired with the landscape tile's size, since the frequency tile is the one
  // loaded.
  EXPECT_EQ(PreviewPlace(), QRect(CTftDlg::kPortraitPlace, kLandscapeTile));
}

TEST_F(TftPage, StoredTurnOfFourOrMoreShowsThePortraitTileInPlaceAndTurnsToZero) {
  // Both stored values turn to 0 on the next click, not to the stored value plus one.
  for (const char* stored : {"4", "255"}) {
    SCOPED_TRACE(stored);
    pushes_.clear();
    CTftDlg& page =
        OpenFromFile(std::string("[QUARNEL SETTINGS]\nTEMPERATURE=1\nTFT_TURN=") + stored + "\n");
    EXPECT_EQ(page.previewTile(), "CTempC_V.png");
    // Before any click, the preview sits at the template place rather than at the portrait place
    // paired with the portrait tile size.
    EXPECT_EQ(PreviewPlace(), CTftDlg::kTemplatePlace);
    Click(CTftDlg::kTurn);
    EXPECT_EQ(File().at("TFT_TURN"), "0");
    ASSERT_EQ(pushes_.size(), 1u);
    EXPECT_EQ(pushes_[0].config.turn, 0);
    EXPECT_EQ(PreviewPlace(), QRect(CTftDlg::kLandscapePlace, kLandscapeTile));
  }
}

TEST_F(TftPage, ChangesStillReachTheDisplayWhenTheSettingsCannotBeWritten) {
  struct Row {
    const char* name;
    // A plain function pointer; the captureless lambdas below convert to it.
    std::filesystem::path (*prepare)(const std::filesystem::path& folder);
  };
  const Row rows[] = {
      {"read-only folder",
       [](const std::filesystem::path& folder) {
         // The owner can list and enter this folder but cannot create a file in it.
         const auto locked = folder / "locked";
         std::filesystem::create_directory(locked);
         std::filesystem::permissions(
             locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         return locked / "Setting.ini";
       }},
      // Refused to root as well, which a permission bit is not.
      {"folder that is a file",
       [](const std::filesystem::path& folder) {
         // A regular file stands where the folder should be, so creating Setting.ini under it
         // fails even for root.
         test::WriteText(folder / "plain", "");
         return folder / "plain" / "Setting.ini";
       }},
  };
  // Root ignores permission bits and can write into the locked folder, so that row skips the
  // no-file check when running as root.
  const bool root = ::geteuid() == 0;
  const std::filesystem::path base = settingsPath_.parent_path();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pushes_.clear();
    // Set before Open, so both the page and the push snapshots use the unwritable path.
    settingsPath_ = row.prepare(base);
    Open(1, kDefaultSettings.tftConfig);
    Click(CTftDlg::SwitchOf(&SensorSnapshot::cpuPower));
    Click(CTftDlg::kTurn);
    ASSERT_EQ(pushes_.size(), 2u);
    // The second push still carries the first click's change, so a failed write leaves the page's
    // in-memory config updated.
    EXPECT_EQ(pushes_[1].config.shown[RotationIndex(&SensorSnapshot::cpuPower)], 0);
    EXPECT_EQ(pushes_[1].config.turn, 1);
    if (!root || std::string(row.name) != "read-only folder") {
      EXPECT_FALSE(std::filesystem::exists(settingsPath_));
    }
  }
  // Gives the owner full rights on the locked folder again before the temporary folder is removed.
  std::filesystem::permissions(base / "locked", std::filesystem::perms::owner_all);
}

TEST_F(TftPage, EnterAndEscapeStayOnThePage) {
  CTftDlg& page = Open(1, kDefaultSettings.tftConfig);
  // Return and Enter are separate keys in Qt; all three keys are sent to the page directly.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QTest::keyClick(&page, key);
  }
  EXPECT_EQ(parent_.keys, 0);
  EXPECT_TRUE(page.isVisible());
}

TEST_F(TftPage, DrawsItsBackgroundAndTheSwitchesInTheirLooks) {
  TftConfig config = kDefaultSettings.tftConfig;
  // With the CPU clock off, the first switch row is on and the second is off, so both looks
  // appear.
  config.shown[RotationIndex(&SensorSnapshot::cpuClock)] = 0;
  CTftDlg& page = Open(1, config);
  const QImage shown = page.grab().toImage();
  test::MaybeSave(page, "display-page.png");

  // The page background comes from the Qt resource and is compared at three spots spread across
  // the page.
  const QImage background(QStringLiteral(":/quarnel/backgrounds/338.png"));
  ASSERT_FALSE(background.isNull());
  for (QPoint spot : {QPoint(10, 10), QPoint(360, 200), QPoint(700, 410)}) {
    EXPECT_TRUE(test::Near(shown.pixel(spot), background.pixel(spot)))
        << spot.x() << "," << spot.y();
  }
  const QImage on = test::SkinPicture("Open_H.png");
  const QImage off = test::SkinPicture("Open.png");
  const QPoint middle(on.width() / 2, on.height() / 2);
  // Ensures the on and off pictures differ at their middle, so the two checks below can tell the
  // looks apart.
  ASSERT_NE(on.pixel(middle), off.pixel(middle));
  // (220, 105) is the first switch row, whose metric is on, and (220, 152) is the second, whose
  // metric is off.
  EXPECT_TRUE(test::Near(shown.pixel(QPoint(220, 105) + middle), on.pixel(middle)));
  EXPECT_TRUE(test::Near(shown.pixel(QPoint(220, 152) + middle), off.pixel(middle)));
}

}  // namespace
}  // namespace quarnel
