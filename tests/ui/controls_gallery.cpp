// SPDX-License-Identifier: GPL-3.0-or-later
// quarnel-gallery OUTPUT_DIR: renders every skinned control in each of its looks on the dark
// page background and writes one PNG per control kind, for a person to look at. Uses the
// real skin folder when present; pictures missing there are stood in for by plain drawings.
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "ui/controls/button_ex.h"
#include "ui/controls/image_ex.h"
#include "ui/controls/region.h"
#include "ui/controls/skin.h"
#include "ui/controls/skin_font.h"
#include "ui/controls/slider_ex.h"
#include "ui/controls/static_ex.h"
#include "ui/controls/static_progress.h"
#include "ui/layout/window_layout.h"

namespace quarnel {
namespace {

const QColor kField(43, 47, 63);
const QColor kAccent(0x57, 0xB1, 0xE3);

// Paints the page colour and faint diagonal stripes every 40 pixels, then the optional skin
// background, so a control's transparent parts can be seen against it.
class Page : public QWidget {
 public:
  Page(int width, int height, SkinImage background = SkinImage())
      : background_(std::move(background)) {
    resize(width, height);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kField);
    painter.setPen(QColor(255, 255, 255, 18));
    for (int y = 20; y < height(); y += 40) {
      painter.drawLine(0, y, width(), y + 12);
    }
    // The background is drawn last, so its opaque parts cover the stripes.
    DrawBackground(painter, background_);
  }

 private:
  SkinImage background_;
};

class Skins {
 public:
  explicit Skins(const QString& folder) : folder_(folder) {}

  // The skin folder's file when it decodes, else a stand-in drawn by `draw`.
  QString Path(const QString& name, QSize size, const std::function<void(QPainter&, QRect)>& draw) {
    // The name is appended without a separator, so folder_ is expected to end with one.
    const QString real = folder_ + name;
    if (!LoadSkinImage(real).isNull()) {
      ++real_;
      return real;
    }
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, image.rect());
    painter.end();
    const QString path = scratch_.filePath(name);
    image.save(path, "PNG");
    ++standIn_;
    return path;
  }
  int Real() const { return real_; }
  int StandIn() const { return standIn_; }

 private:
  QString folder_;
  QTemporaryDir scratch_;
  int real_ = 0;
  int standIn_ = 0;
};

// Adds a 110 x 18 grey caption owned by the page. layoutWidth and layoutHeight repeat the
// geometry's size.
void Caption(QWidget* page, const QString& text, int x, int y) {
  auto* label = new CStaticEx(page);
  label->SetFont(QString::fromUtf16(kSkinFontFamily), 9);
  label->SetBrush(QColor(170, 180, 200));
  label->TextAlign = 0;
  label->setGeometry(x, y, 110, 18);
  label->layoutWidth = 110;
  label->layoutHeight = 18;
  label->SetText(text);
}

// Events are processed after show() so pending layout and paint work is done before the grab. The
// printed line reports success or failure for each file.
bool Save(QWidget& page, const QString& path) {
  page.show();
  QApplication::processEvents();
  const bool ok = page.grab().save(path, "PNG");
  std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
  return ok;
}

std::function<void(QPainter&, QRect)> ButtonFace(const QColor& fill, const QString& text) {
  return [fill, text](QPainter& painter, QRect r) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(Qt::white);
    painter.setFont(QFont(SkinFontFamily(), 9));
    painter.drawText(r, Qt::AlignCenter, text);
  };
}

// Lays out one row per base and one column per look. Hover is a sent enter event at the centre,
// pressed uses setDown, and the other looks set the button's fields.
bool Buttons(Skins& skins, const QString& out) {
  const QStringList bases = {"ReCom", "Set",   "Min",   "Close", "HD_Mon", "HD_Info",
                             "Tft",   "Temp0", "Temp1", "Start", "Version"};
  const QStringList looks = {"normal", "hover", "pressed", "heldDown", "check 1", "check 2"};
  struct Faces {
    QString normal, pressed, hover;
  };
  std::vector<Faces> faces;
  int widest = 0;
  for (const QString& base : bases) {
    faces.push_back(
        {skins.Path(base + ".png", {96, 40}, ButtonFace(QColor(0x45, 0x4F, 0x66), base)),
         skins.Path(base + "_P.png", {96, 40}, ButtonFace(kAccent.darker(130), base)),
         skins.Path(base + "_H.png", {96, 40}, ButtonFace(kAccent, base))});
    widest = std::max(widest, LoadSkinImage(faces.back().normal).width());
  }
  const int cell = std::max(widest, 100) + 24;
  // 130 pixels at the left hold row captions, 40 at the top hold column captions, and each row
  // takes 70. For example, 11 bases give a height of 810, and a widest face of 96 gives a cell of
  // 124 and a width of 874 for six looks.
  Page page(130 + cell * static_cast<int>(looks.size()), 40 + 70 * static_cast<int>(bases.size()));
  for (int i = 0; i < looks.size(); ++i) {
    Caption(&page, looks[i], 130 + cell * i, 8);
  }
  for (std::size_t row = 0; row < faces.size(); ++row) {
    const int y = 40 + 70 * static_cast<int>(row);
    Caption(&page, bases[static_cast<int>(row)], 10, y + 15);
    const QString& normal = faces[row].normal;
    const QString& pressed = faces[row].pressed;
    const QString& hover = faces[row].hover;
    for (int i = 0; i < looks.size(); ++i) {
      auto* button = new CButtonEx(&page);
      button->position = QPoint(130 + cell * i, y);
      button->SetImages(normal, pressed, hover);
      const QString look = looks[i];
      // The size is known only after SetImages, so the centre lies on the picture.
      const QPointF inside(button->width() / 2.0, button->height() / 2.0);
      if (look == "hover") {
        QEnterEvent enter(inside, inside, inside);
        QCoreApplication::sendEvent(button, &enter);
      } else if (look == "pressed") {
        button->setDown(true);
      } else if (look == "heldDown") {
        button->heldDown = true;
      } else if (look == "check 1") {
        button->checkDriven = true;
        button->check = 1;
      } else if (look == "check 2") {
        button->checkDriven = true;
        button->check = 2;
      }
    }
  }
  return Save(page, out + "/buttons.png");
}

// One gauge per case in a grid four cells wide, each cell 210 x 230. The case with no gauge sets
// no temperature.
bool Gauges(Skins& skins, const QString& out) {
  const QString picture = skins.Path("Progress.png", {190, 190}, [](QPainter& painter, QRect r) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(34, 38, 52));
    painter.drawEllipse(QRectF(r).adjusted(1, 1, -1, -1));
  });
  constexpr auto kCpu = Gauge::kCpu;
  constexpr auto kGpu = Gauge::kGpu;
  // No gauge: the picture as it is before the first value.
  const struct {
    std::optional<Gauge> which;
    int value;
    int unit;
    const char* note;
  } cases[] = {{kCpu, 0, 1, "0 C"},        {kCpu, 45, 1, "45 C"},
               {kCpu, 45, 0, "45 C in F"}, {kGpu, 100, 1, "100 C"},
               {kGpu, -5, 1, "-5 C"},      {kGpu, 120, 0, "120 C in F"},
               {kGpu, 5, 1, "5 C"},        {std::nullopt, 0, 0, "none yet"}};
  const int n = static_cast<int>(std::size(cases));
  // (n + 3) / 4 rounds up, so 8 cases need 2 rows and a partial last row would still fit.
  Page page(20 + 210 * 4, 20 + 230 * ((n + 3) / 4));
  for (int i = 0; i < n; ++i) {
    const int x = 20 + 210 * (i % 4);
    const int y = 20 + 230 * (i / 4);
    auto* gauge = new CStaticProgress(&page);
    gauge->position = QPoint(x, y);
    gauge->SetFonts(QString::fromUtf16(kSkinFontFamily));
    gauge->SetImage(picture);
    if (cases[i].which) {
      gauge->SetTemperature(*cases[i].which, cases[i].value, TemperatureUnit(cases[i].unit));
    }
    // The caption sits below the picture's 190-pixel height.
    Caption(&page, cases[i].note, x, y + 196);
  }
  return Save(page, out + "/gauges.png");
}

bool Bars(Skins& skins, const QString& out) {
  const QString track = skins.Path("Slider.png", {150, 8}, [](QPainter& painter, QRect r) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x45, 0x4F, 0x66));
    painter.drawRoundedRect(QRectF(r), 4, 4);
  });
  const QString fill = skins.Path("Slider_H.png", {150, 8}, [](QPainter& painter, QRect r) {
    QLinearGradient gradient(r.topLeft(), r.topRight());
    gradient.setColorAt(0, kAccent.darker(140));
    gradient.setColorAt(1, kAccent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(r), 4, 4);
  });
  // Values at the ends and just inside them show the empty, nearly empty, nearly full and full
  // fills.
  const int values[] = {0, 1, 25, 50, 75, 99, 100};
  Page page(400, 50 + 45 * static_cast<int>(std::size(values)));
  int row = 0;
  for (const int value : values) {
    // Rows are 45 pixels apart from y = 20, and each label sits 14 below its bar.
    const int y = 20 + 45 * row++;
    auto* bar = new CSliderEx(&page);
    bar->position = QPoint(25, y);
    bar->SetRange(0, 100);
    bar->SetImages(track, fill, QString());
    bar->SetValue(value);
    auto* label = new CStaticEx(&page);
    label->SetFont(QString::fromUtf16(kSkinFontFamily), 11);
    label->SetBrush(QColor(Qt::white));
    label->setGeometry(200, y + 14, 90, 25);
    label->layoutWidth = 90;
    label->layoutHeight = 25;
    label->SetText(QString("%1%").arg(value));
  }
  return Save(page, out + "/bars.png");
}

// 90 x 25 labels with TextAlign 2 or 0 and texts of varied length, wide characters, a tab and a
// newline, to show how each text is fitted into the box.
bool Labels(const QString& out) {
  const struct {
    int align;
    QString text;
  } cases[] = {{2, "45%"},
               {2, "3600MHz"},
               {2, "1234RPM"},
               {2, "125W"},
               {2, "温度 123456789012345"},
               {0, "1800MHz"},
               {0, "a much longer text than the label"},
               {0, "tab\there\nnewline"}};
  const int n = static_cast<int>(std::size(cases));
  Page page(360, 20 + 34 * n);
  for (int i = 0; i < n; ++i) {
    const int y = 12 + 34 * i;
    // Created before the label so the label paints over it. It reaches one pixel past the label on
    // each side: 199 and 92 against 200 and 90.
    auto* frame = new QWidget(&page);  // marks the label's box
    frame->setGeometry(199, y - 1, 92, 27);
    frame->setStyleSheet("border: 1px dashed #5a6480;");
    auto* label = new CStaticEx(&page);
    label->SetFont(QString::fromUtf16(kSkinFontFamily), 11);
    label->SetBrush(QColor(Qt::white));
    label->TextAlign = cases[i].align;
    label->setGeometry(200, y, 90, 25);
    label->layoutWidth = 90;
    label->layoutHeight = 25;
    label->SetText(cases[i].text);
    Caption(&page, cases[i].align == 2 ? "TextAlign 2" : "TextAlign 0", 20, y + 4);
  }
  return Save(page, out + "/labels.png");
}

bool Images(Skins& skins, const QString& out) {
  const QString tile =
      skins.Path("Tile_Demo.png", {120, 60}, ButtonFace(QColor(0x45, 0x4F, 0x66), "CImageEx"));
  Page page(420, 110);
  const QSize windows[] = {{160, 80}, {60, 40}};
  int x = 20;
  for (const QSize window : windows) {
    auto* image = new CImageEx(&page);
    image->SetImage(tile, true);
    image->setGeometry(QRect(QPoint(x, 20), window));
    x += window.width() + 40;
  }
  auto* missing = new CImageEx(&page);
  missing->SetImage("/nonexistent.png", true);
  missing->setGeometry(x, 20, 80, 60);
  return Save(page, out + "/images.png");
}

// The controls where the monitor page puts them, over its embedded background.
bool MonitorPage(const QString& out) {
  const QString skin = SkinFolder();
  Page page(places::kPage.width(), places::kPage.height(), SkinImage::Background(334));
  // Maxima and sample values per row, in the order of units; the second side's fan reads 0.
  const int maxima[] = {100, 5000, 5000, 1000};
  const int values[][4] = {{37, 3600, 1450, 65}, {88, 1950, 0, 220}};
  const QString units[] = {"%", "MHz", "RPM", "W"};
  for (int side = 0; side < 2; ++side) {
    for (int row = 0; row < 4; ++row) {
      // Places are stored per side: indices 0 to 3 belong to side 0, and 4 to 7 to side 1.
      const auto place = static_cast<std::size_t>(4 * side + row);
      auto* bar = new CSliderEx(&page);
      bar->position = places::kMonitorBars[place];
      bar->SetRange(0, maxima[row]);
      bar->SetImages(skin + "Slider.png", skin + "Slider_H.png", QString());
      bar->SetValue(values[side][row]);
      auto* label = new CStaticEx(&page);
      label->SetFont(QString::fromUtf16(kSkinFontFamily), 11);
      label->SetBrush(QColor(Qt::white));
      label->setGeometry(QRect(places::kMonitorLabels[place], places::kMonitorLabel));
      label->layoutWidth = places::kMonitorLabel.width();
      label->layoutHeight = places::kMonitorLabel.height();
      label->SetText(QString::number(values[side][row]) + units[row]);
    }
    auto* gauge = new CStaticProgress(&page);
    gauge->position = side == 0 ? places::kCpuGauge : places::kGpuGauge;
    gauge->SetFonts(QString::fromUtf16(kSkinFontFamily));
    gauge->SetImage(skin + "Progress.png");
    // The CPU gauge (side 0) shows 45 and the GPU gauge shows 62.
    gauge->SetTemperature(side == 0 ? Gauge::kCpu : Gauge::kGpu, side == 0 ? 45 : 62,
                          TemperatureUnit(1));
  }
  return Save(page, out + "/monitor_page.png");
}

// Resources 333 to 338 are tried in turn. One that is not embedded is reported and skipped without
// counting as a failure.
bool Backgrounds(const QString& out) {
  bool ok = true;
  for (int id = 333; id <= 338; ++id) {
    const QImage background = LoadPngResource(id);
    if (background.isNull()) {
      std::printf("background %d not embedded in this build\n", id);
      continue;
    }
    // The window as a shaped window shows it: only the region's pixels, on magenta.
    const QRegion region = BuildRegionFromAlpha(background);
    // Magenta shows what the region leaves out.
    QImage shaped(background.size(), QImage::Format_ARGB32);
    shaped.fill(QColor(255, 0, 255));
    QPainter painter(&shaped);
    painter.setClipRegion(region);
    DrawBackground(painter, SkinImage(background));
    painter.end();
    const QString path = QString("%1/background_%2.png").arg(out).arg(id);
    // The save comes before `&& ok`, so every id is still written after an earlier failure.
    ok = shaped.save(path, "PNG") && ok;
    std::printf("wrote %s (%dx%d, %lld region rectangles)\n", qPrintable(path), background.width(),
                background.height(), static_cast<long long>(region.rectCount()));
  }
  return ok;
}

}  // namespace
}  // namespace quarnel

// Returns 2 without an output folder, 1 if any page failed to save, and 0 otherwise.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: quarnel-gallery OUTPUT_DIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // The result of mkpath is not checked; a folder that cannot be made shows up as failed saves.
  QDir().mkpath(out);
  quarnel::Skins skins(quarnel::SkinFolder());
  // Each page is called before `&& ok`, so all pages are attempted even after one fails.
  bool ok = quarnel::Buttons(skins, out);
  ok = quarnel::Gauges(skins, out) && ok;
  ok = quarnel::Bars(skins, out) && ok;
  ok = quarnel::Labels(out) && ok;
  ok = quarnel::Images(skins, out) && ok;
  ok = quarnel::MonitorPage(out) && ok;
  ok = quarnel::Backgrounds(out) && ok;
  std::printf("skin folder %s: %d pictures used, %d stood in for; font %s\n",
              qPrintable(quarnel::SkinFolder()), skins.Real(), skins.StandIn(),
              qPrintable(quarnel::SkinFontFamily()));
  return ok ? 0 : 1;
}
