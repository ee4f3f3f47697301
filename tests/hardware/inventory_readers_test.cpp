// The inventory texts that come from the system rather than the provider: network
// adapter, sound devices and operating system, read from fixture trees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hardware/network_adapter_reader.h"
#include "hardware/os_release_reader.h"
#include "hardware/sound_device_reader.h"
#include "text/utf8_text.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

const std::string kDesktop = std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/inventory/desktop";

// A throw-away root folder for the cases the committed fixture does not cover.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (fs::temp_directory_path() / "quarnel-inventory-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~TempTree() {
    std::error_code error;
    fs::remove_all(root_, error);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  void Write(const std::string& path, const std::string& content) const {
    fs::create_directories(fs::path(root_ + path).parent_path());
    std::ofstream(root_ + path) << content;
  }
  void Link(const std::string& path, const std::string& target) const {
    fs::create_directories(fs::path(root_ + path).parent_path());
    fs::create_symlink(target, root_ + path);
  }
  // An interface under sys/class/net, backed by a device when deviceTarget is not empty.
  void Interface(const std::string& name, int index, const std::string& deviceTarget = "",
                 const std::string& subsystem = "") const {
    const std::string folder = "/sys/class/net/" + name;
    Write(folder + "/ifindex", std::to_string(index) + "\n");
    Write(folder + "/type", name == "lo" ? "772\n" : "1\n");
    if (deviceTarget.empty()) return;
    Link(folder + "/device", "../../../devices/" + deviceTarget);
    fs::create_directories(root_ + "/sys/devices/" + deviceTarget);
    if (!subsystem.empty())
      Link("/sys/devices/" + deviceTarget + "/subsystem", "/sys/bus/" + subsystem);
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

TEST(NetworkAdapter, DesktopFixtureNamesTheWiredAdapterFromTheDatabase) {
  EXPECT_EQ(ReadNetworkAdapterName(kDesktop), "Ethernet Controller I225-V");
}

TEST(NetworkAdapter, PicksTheLowestIndexAndFallsBackThroughTheDatabase) {
  struct Case {
    const char* label;
    void (*build)(const TempTree&);
    const char* expected;
  };
  const Case cases[] = {
      {"lowest interface index wins over name order",
       [](const TempTree& t) {
         t.Interface("lo", 1);
         t.Interface("enp3s0", 5, "pci0000:00/0000:03:00.0", "pci");
         t.Interface("wlp4s0", 3, "pci0000:00/0000:04:00.0", "pci");
         t.Write("/run/udev/data/n5",
                 "E:ID_MODEL_FROM_DATABASE=RTL8111/8168/8411 PCI Express Gigabit Ethernet "
                 "Controller\n");
         t.Write("/run/udev/data/n3", "E:ID_MODEL_FROM_DATABASE=Wi-Fi 6 AX200\n");
       },
       "Wi-Fi 6 AX200"},
      {"PCI device entry when the interface has none",
       [](const TempTree& t) {
         t.Interface("enp3s0", 2, "pci0000:00/0000:03:00.0", "pci");
         t.Write("/run/udev/data/n2", "E:ID_NET_DRIVER=r8169\n");
         t.Write("/run/udev/data/+pci:0000:03:00.0",
                 "E:ID_VENDOR_FROM_DATABASE=Realtek Semiconductor Co., Ltd.\n"
                 "E:ID_MODEL_FROM_DATABASE=RTL8111/8168/8411 PCI Express Gigabit Ethernet "
                 "Controller\n");
       },
       "RTL8111/8168/8411 PCI Express Gigabit Ethernet Controller"},
      {"USB adapter named by its USB device",
       [](const TempTree& t) {
         t.Interface("enx00e04c680001", 2, "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0", "usb");
         t.Write("/run/udev/data/+usb:2-1",
                 "E:ID_MODEL_FROM_DATABASE=RTL8153 Gigabit Ethernet Adapter\n");
       },
       "RTL8153 Gigabit Ethernet Adapter"},
      {"no database: the interface name",
       [](const TempTree& t) {
         t.Interface("lo", 1);
         t.Interface("eth0", 2, "platform/fe300000.ethernet");
       },
       "eth0"},
      {"loopback and virtual interfaces only",
       [](const TempTree& t) {
         t.Interface("lo", 1);
         t.Interface("br0", 2);
         t.Interface("veth1a2b", 3);
       },
       ""},
      {"no network folder", [](const TempTree&) {}, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    TempTree tree;
    row.build(tree);
    EXPECT_EQ(ReadNetworkAdapterName(tree.root()), row.expected);
  }
}

TEST(SoundDevices, DesktopFixtureListsTheCardsInOrder) {
  EXPECT_EQ(ReadSoundDeviceNames(kDesktop),
            (std::vector<std::string>{"HDA ATI HDMI at 0xfcb20000 irq 110",
                                      "HD-Audio Generic at 0xfcb00000 irq 112"}));
}

TEST(SoundDevices, ParsesTheCardList) {
  struct Case {
    const char* label;
    const char* content;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"USB and on-board cards, two-digit numbers",
       " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
       "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
       " 1 [Device         ]: USB-Audio - USB Audio Device\n"
       "                      C-Media Electronics Inc. USB Audio Device at usb-0000:00:14.0-2, "
       "full speed\n"
       "10 [vc4hdmi0       ]: vc4-hdmi - vc4-hdmi-0\n"
       "                      vc4-hdmi-0\n",
       {"HDA Intel PCH at 0xf7f10000 irq 32",
        "C-Media Electronics Inc. USB Audio Device at usb-0000:00:14.0-2, full speed",
        "vc4-hdmi-0"}},
      {"no cards", "--- no soundcards ---\n", {}},
      {"card without its long-name line keeps the short name",
       " 0 [Headphones     ]: bcm2835_headpho - bcm2835 Headphones\n",
       {"bcm2835 Headphones"}},
      {"garbage", "\x01\x02 [ ]\n\n[x]: y - z\n", {}},
      {"empty", "", {}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(ParseAsoundCards(row.content), row.expected);
  }
  TempTree empty;
  EXPECT_TRUE(ReadSoundDeviceNames(empty.root()).empty());
}

TEST(OsRelease, DesktopFixtureGivesNameTabVersion) {
  EXPECT_EQ(ReadOsVersionText(kDesktop), "Debian GNU/Linux\t12 (bookworm)");
}

TEST(OsRelease, UnquotesValuesByTheFileRules) {
  struct Case {
    const char* content;
    const char* expected;
  };
  const Case cases[] = {
      {"NAME=\"Ubuntu\"\nVERSION=\"22.04.4 LTS (Jammy Jellyfish)\"\n",
       "Ubuntu\t22.04.4 LTS (Jammy Jellyfish)"},
      {"NAME=Fedora\\ Linux\nVERSION='40 (Workstation Edition)'\n",
       "Fedora Linux\t40 (Workstation Edition)"},
      {"# comment\nNAME=\"Say \\\"hi\\\" \\$HOME \\\\ \\`x\\`\"\n", "Say \"hi\" $HOME \\ `x`\t"},
      {"NAME=\"Arch Linux\"\nBUILD_ID=rolling\n", "Arch Linux\t"},
      {"PRETTY_NAME=\"X 1\"\nNAME=  Alpine   # trailing comment\nVERSION_ID=3.19\n", "Alpine\t"},
      {"NAME=first\nNAME=second\n", "second\t"},
      {"garbage without equals\n\x80\xFF=1\nNAME=\"bad \xC3\"\n", "bad \xEF\xBF\xBD\t"},
      {"", "\t"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.content);
    EXPECT_EQ(OsReleaseValue(row.content, "NAME") + '\t' + OsReleaseValue(row.content, "VERSION"),
              row.expected);
  }
}

TEST(OsRelease, FallsBackToTheVendorFileThenToALoneTab) {
  TempTree tree;
  EXPECT_EQ(ReadOsVersionText(tree.root()), "\t");
  tree.Write("/usr/lib/os-release", "NAME=\"openSUSE Tumbleweed\"\nVERSION=\"20240101\"\n");
  EXPECT_EQ(ReadOsVersionText(tree.root()), "openSUSE Tumbleweed\t20240101");
  tree.Write("/etc/os-release", "NAME=\"Debian GNU/Linux\"\n");
  EXPECT_EQ(ReadOsVersionText(tree.root()), "Debian GNU/Linux\t");
}

// A FIFO or a device in place of a system file is refused, never waited on: each reader
// returns what it returns for a missing file.
TEST(InventoryReaders, FifoOrDeviceInPlaceOfAFileIsNotWaitedOn) {
  TempTree tree;
  tree.Interface("enp3s0", 2, "pci0000:00/0000:03:00.0", "pci");
  fs::create_directories(tree.root() + "/run/udev/data");
  fs::create_directories(tree.root() + "/proc/asound");
  fs::create_directories(tree.root() + "/etc");
  ::mkfifo((tree.root() + "/run/udev/data/n2").c_str(), 0600);
  ::mkfifo((tree.root() + "/proc/asound/cards").c_str(), 0600);
  fs::create_symlink("/dev/zero", tree.root() + "/etc/os-release");
  tree.Write("/usr/lib/os-release", "NAME=ignored\n");
  EXPECT_EQ(ReadNetworkAdapterName(tree.root()), "enp3s0");
  EXPECT_TRUE(ReadSoundDeviceNames(tree.root()).empty());
  // The vendor file stands in only for a missing /etc/os-release, not for a refused one.
  EXPECT_EQ(ReadOsVersionText(tree.root()), "\t");
}

TEST(Utf8Text, ReplacesEveryMalformedByte) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e \xE6\x80\x9D\xE6\xBA\x90 \xF0\x9F\x98\x80",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE6\x80\x9D\xE6\xBA\x90 \xF0\x9F\x98\x80"},
      {"Latin-1 caf\xE9", "Latin-1 caf" + r},
      {"overlong \xC0\xAF", "overlong " + r + r},
      {"surrogate \xED\xA0\x80", "surrogate " + r + r + r},
      {"beyond \xF4\x90\x80\x80", "beyond " + r + r + r + r},
      {"cut \xE6\x80", "cut " + r + r},
      {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(text::ValidUtf8(row.input), row.expected) << row.input;
    EXPECT_EQ(text::IsValidUtf8(row.input), row.input == row.expected) << row.input;
  }
}

}  // namespace
}  // namespace quarnel
