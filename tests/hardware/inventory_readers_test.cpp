// SPDX-License-Identifier: GPL-3.0-or-later
// The inventory texts that come from the system rather than the provider: network
// adapter, sound devices and operating system, read from fixture trees.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hardware/device_database.h"
#include "hardware/display_adapter_reader.h"
#include "hardware/network_adapter_reader.h"
#include "hardware/os_release_reader.h"
#include "hardware/sound_device_reader.h"
#include "text/utf8_text.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

// Both paths hang off QUARNEL_SOURCE_DIR, which the build must define. The desktop tree and the
// pci.ids excerpt are committed fixtures that are read in place and never written.
const std::string kDesktop = std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/inventory/desktop";
const std::string kPciIds = std::string(QUARNEL_SOURCE_DIR) + "/tests/fixtures/inventory/pci.ids";

// Reads the whole file as bytes. A missing file gives an empty string, which the database test
// catches with its ASSERT_FALSE.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A throw-away root folder for the cases the committed fixture does not cover.
class TempTree {
 public:
  // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so each tree gets its
  // own name. The buffer from pattern.data() is writable since C++17.
  TempTree() {
    std::string pattern = (fs::temp_directory_path() / "quarnel-inventory-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  // The error_code form of remove_all reports failure instead of throwing, so the destructor does
  // not throw while a test unwinds.
  ~TempTree() {
    std::error_code error;
    fs::remove_all(root_, error);
  }
  // Copying is deleted because two copies would both remove the same folder.
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // Paths are joined to the root as text, so they must begin with a slash. Parent folders are
  // created first, and an existing file is overwritten.
  void Write(const std::string& path, const std::string& content) const {
    fs::create_directories(fs::path(root_ + path).parent_path());
    std::ofstream(root_ + path) << content;
  }
  // The target is stored as given. A relative target resolves from the link's own folder, while an
  // absolute one points outside the tree.
  void Link(const std::string& path, const std::string& target) const {
    fs::create_directories(fs::path(root_ + path).parent_path());
    fs::create_symlink(target, root_ + path);
  }
  // An interface under sys/class/net, backed by a device when deviceTarget is not empty.
  void Interface(const std::string& name, int index, const std::string& deviceTarget = "",
                 const std::string& subsystem = "") const {
    const std::string folder = "/sys/class/net/" + name;
    Write(folder + "/ifindex", std::to_string(index) + "\n");
    // Only lo gets a type other than 1, which lets the reader tell it apart from real interfaces.
    Write(folder + "/type", name == "lo" ? "772\n" : "1\n");
    if (deviceTarget.empty()) return;
    // From sys/class/net/<name>, three steps up is sys, so the link resolves to
    // sys/devices/<deviceTarget> inside the tree. The folder is created next so the link does not
    // dangle.
    Link(folder + "/device", "../../../devices/" + deviceTarget);
    fs::create_directories(root_ + "/sys/devices/" + deviceTarget);
    // The subsystem target is absolute and nothing is created there, so only the link's text names
    // the bus.
    if (!subsystem.empty())
      Link("/sys/devices/" + deviceTarget + "/subsystem", "/sys/bus/" + subsystem);
  }
  // The committed excerpt of the PCI id list, at path under the root.
  void PciIds(const std::string& path) const {
    // copy_file fails if the destination already exists, so each path can take the list once per
    // tree.
    fs::create_directories(fs::path(root_ + path).parent_path());
    fs::copy_file(kPciIds, root_ + path);
  }
  // A PCI device with its ids and class, listed on the PCI bus.
  void PciDevice(const std::string& slot, const std::string& vendor, const std::string& device,
                 const std::string& pciClass) const {
    // Every PCI device sits directly under pci0000:00, and each file ends in a newline. The bus
    // link climbs three steps from sys/bus/pci/devices back to sys before descending.
    const std::string folder = "/sys/devices/pci0000:00/" + slot;
    Write(folder + "/vendor", vendor + "\n");
    Write(folder + "/device", device + "\n");
    Write(folder + "/class", pciClass + "\n");
    Link("/sys/bus/pci/devices/" + slot, "../../../devices/pci0000:00/" + slot);
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

TEST(NetworkAdapter, DesktopFixtureNamesTheWiredAdapterFromTheDatabase) {
  // As lspci names it: the vendor, then the model.
  EXPECT_EQ(ReadNetworkAdapterName(kDesktop), "Intel Corporation Ethernet Controller I225-V");
}

// Each row builds a fresh tree and names the adapter it expects. The sources run from best to
// worst: the interface's udev record, the PCI or USB device's record, the PCI id list, the
// interface name, and nothing for a system with only virtual interfaces.
TEST(NetworkAdapter, PicksTheLowestIndexAndFallsBackThroughTheDatabase) {
  struct Case {
    const char* label;
    void (*build)(const TempTree&);
    const char* expected;
  };
  const Case cases[] = {
      {"lowest interface index wins over name order",
       [](const TempTree& t) {
         // lo has the lowest index but is skipped. Of the rest, wlp4s0 at index 3 beats enp3s0 at
         // 5 although its name sorts later, and its udev record n3 is named by that index.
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
         // The interface's record has no database name, so the device's record at +pci:<slot>
         // supplies vendor and model, joined by a space.
         t.Write("/run/udev/data/n2", "E:ID_NET_DRIVER=r8169\n");
         t.Write("/run/udev/data/+pci:0000:03:00.0",
                 "E:ID_VENDOR_FROM_DATABASE=Realtek Semiconductor Co., Ltd.\n"
                 "E:ID_MODEL_FROM_DATABASE=RTL8111/8168/8411 PCI Express Gigabit Ethernet "
                 "Controller\n");
       },
       "Realtek Semiconductor Co., Ltd. RTL8111/8168/8411 PCI Express Gigabit Ethernet "
       "Controller"},
      {"no udev records: the PCI id list",
       [](const TempTree& t) {
         t.Interface("enp3s0", 2, "pci0000:00/0000:03:00.0", "pci");
         // Without udev records, the hex ids in the device folder are looked up in the list under
         // usr/share/misc.
         t.Write("/sys/devices/pci0000:00/0000:03:00.0/vendor", "0x10ec\n");
         t.Write("/sys/devices/pci0000:00/0000:03:00.0/device", "0x8125\n");
         t.PciIds("/usr/share/misc/pci.ids");
       },
       "Realtek Semiconductor Co., Ltd. RTL8125 2.5GbE Controller"},
      {"USB adapter named by its USB device",
       [](const TempTree& t) {
         // The link points at the USB interface 2-1:1.0, but the name comes from the record of its
         // device 2-1. A model without a vendor is used alone.
         t.Interface("enx00e04c680001", 2, "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0", "usb");
         t.Write("/run/udev/data/+usb:2-1",
                 "E:ID_MODEL_FROM_DATABASE=RTL8153 Gigabit Ethernet Adapter\n");
       },
       "RTL8153 Gigabit Ethernet Adapter"},
      {"no database: the interface name",
       [](const TempTree& t) {
         t.Interface("lo", 1);
         // A platform device with no subsystem and no record leaves only the interface's own name.
         t.Interface("eth0", 2, "platform/fe300000.ethernet");
       },
       "eth0"},
      {"loopback and virtual interfaces only",
       [](const TempTree& t) {
         t.Interface("lo", 1);
         // Interfaces without a device link give no name, even when they are the only ones besides
         // lo.
         t.Interface("br0", 2);
         t.Interface("veth1a2b", 3);
       },
       ""},
      {"no network folder", [](const TempTree&) {}, ""},
  };
  // A new TempTree per row keeps cases from seeing each other's files, and it is removed before
  // the next row starts.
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

// Each card is a line "<number> [<id>]: <driver> - <short name>", optionally followed by an
// indented long name that replaces the short one. Lines matching neither pattern are skipped, and
// a number may fill both columns, as 10 does.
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
  // A tree with no proc/asound/cards file gives no names.
  TempTree empty;
  EXPECT_TRUE(ReadSoundDeviceNames(empty.root()).empty());
}

// Each card is named by its device where the device is known. card0 is named by its PCI ids in the
// list under usr/share/hwdata. card1 is named by the udev record of USB device 1-2, the parent of
// its interface. card2 has no device link, so it keeps its long name.
TEST(SoundDevices, CardsAreNamedByTheirDeviceInTheDatabase) {
  TempTree tree;
  tree.Write("/proc/asound/cards",
             " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
             "                      HDA Intel PCH at 0x603f1a0000 irq 145\n"
             " 1 [Device         ]: USB-Audio - USB Audio Device\n"
             "                      C-Media USB Audio Device at usb-0000:00:14.0-2, full speed\n"
             " 2 [Loopback       ]: Loopback - Loopback\n"
             "                      Loopback 1\n");
  tree.PciIds("/usr/share/hwdata/pci.ids");
  tree.PciDevice("0000:00:1f.3", "0x8086", "0x51c8", "0x040380");
  tree.Link("/sys/class/sound/card0/device", "../../../devices/pci0000:00/0000:00:1f.3");
  tree.Link("/sys/class/sound/card1/device", "../../../devices/usb1/1-2/1-2:1.0");
  // From the interface folder, four steps up reach sys, so the link resolves to sys/bus/usb in the
  // tree.
  tree.Link("/sys/devices/usb1/1-2/1-2:1.0/subsystem", "../../../../bus/usb");
  tree.Write("/run/udev/data/+usb:1-2",
             "E:ID_VENDOR_FROM_DATABASE=C-Media Electronics, Inc.\n"
             "E:ID_MODEL_FROM_DATABASE=Audio Adapter (Unitek Y-247A)\n");
  EXPECT_EQ(ReadSoundDeviceNames(tree.root()),
            (std::vector<std::string>{"Intel Corporation Alder Lake PCH-P High Definition Audio "
                                      "Controller",
                                      "C-Media Electronics, Inc. Audio Adapter (Unitek Y-247A)",
                                      "Loopback 1"}));
}

// A known vendor with an unknown device gives "Device" and the id as four lowercase hex digits. An
// unknown vendor gives nothing.
TEST(DeviceDatabase, PciIdsNamesAsLspciDoes) {
  const std::string ids = ReadText(kPciIds);
  ASSERT_FALSE(ids.empty());
  struct Case {
    unsigned vendor;
    unsigned device;
    const char* expected;
  };
  const Case cases[] = {
      {0x10de, 0x2484, "NVIDIA Corporation GA104 [GeForce RTX 3070]"},
      {0x1002, 0x73bf,
       "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / "
       "6900 XT]"},
      // After a comment line inside the vendor's devices.
      {0x10de, 0x228b, "NVIDIA Corporation GA104 High Definition Audio Controller"},
      // A device newer than the list; a subsystem id is not a device.
      {0x10de, 0x2d04, "NVIDIA Corporation Device 2d04"},
      {0x1002, 0x0e3a, "Advanced Micro Devices, Inc. [AMD/ATI] Device 0e3a"},
      {0x1234, 0x1111, ""},
      // The device classes at the end are not vendors.
      {0x0003, 0x0000, ""},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(PciIdsName(ids, row.vendor, row.device), row.expected)
        << std::hex << row.vendor << ":" << row.device;
  }
  EXPECT_EQ(PciIdsName("", 0x10de, 0x2484), "");
  // The list is cut off in the middle of a device line. "\t248" carries no name, so it does not
  // match, and the device is printed by its id, padded to 0248.
  EXPECT_EQ(PciIdsName("10de  NVIDIA\n\t248", 0x10de, 0x248), "NVIDIA Device 0248");
}

// The adapter whose boot_vga is 1 comes first, then the rest as listed here by slot. Only display
// classes count, so the network controller at 03:00.0 is left out. A device no database knows is
// named by the last part of its driver link and its slot.
TEST(DisplayAdapters, TheScreensAdapterFirstEachByItsDatabaseName) {
  TempTree tree;
  tree.PciIds("/usr/share/misc/pci.ids");
  // A desktop whose screen hangs on the card, not on the processor's integrated GPU.
  tree.PciDevice("0000:00:02.0", "0x8086", "0x46a6", "0x030000");
  tree.Write("/sys/devices/pci0000:00/0000:00:02.0/boot_vga", "0\n");
  tree.PciDevice("0000:01:00.0", "0x10de", "0x2484", "0x030000");
  tree.Write("/sys/devices/pci0000:00/0000:01:00.0/boot_vga", "1\n");
  // udev's record wins over the list; a 3D controller counts; other classes do not.
  tree.PciDevice("0000:02:00.0", "0x10de", "0x25a9", "0x030200");
  tree.Write("/run/udev/data/+pci:0000:02:00.0",
             "E:ID_VENDOR_FROM_DATABASE=NVIDIA Corporation\n"
             "E:ID_MODEL_FROM_DATABASE=GA107M [GeForce RTX 2050 Mobile]\n");
  tree.PciDevice("0000:03:00.0", "0x8086", "0x15f3", "0x020000");
  // Unknown to every database: its driver and slot.
  tree.PciDevice("0000:04:00.0", "0x1234", "0x1111", "0x038000");
  tree.Link("/sys/devices/pci0000:00/0000:04:00.0/driver", "../../../bus/pci/drivers/bochs");
  DeviceDatabase database(tree.root());
  EXPECT_EQ(ReadDisplayAdapterNames(tree.root(), database),
            (std::vector<std::string>{"NVIDIA Corporation GA104 [GeForce RTX 3070]",
                                      "Intel Corporation Alder Lake-P GT2 [Iris Xe Graphics]",
                                      "NVIDIA Corporation GA107M [GeForce RTX 2050 Mobile]",
                                      "bochs 0000:04:00.0"}));
  TempTree empty;
  DeviceDatabase none(empty.root());
  // With no PCI devices in the tree, the list is empty.
  EXPECT_TRUE(ReadDisplayAdapterNames(empty.root(), none).empty());
}

TEST(OsRelease, DesktopFixtureGivesNameTabVersion) {
  EXPECT_EQ(ReadOsVersionText(kDesktop), "Debian GNU/Linux\t12 (bookworm)");
}

// The rows cover the os-release quoting rules. These include a backslash-escaped space outside
// quotes, single quotes taken literally, and backslash escapes of quote, dollar, backslash and
// backtick inside double quotes. They also cover comments, surrounding blanks, a later key
// overriding an earlier one, and an absent key giving an empty value. Lines without "=" are
// skipped, and invalid UTF-8 becomes U+FFFD.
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
    // NAME and VERSION are joined with a tab, so one string checks both lookups.
    EXPECT_EQ(OsReleaseValue(row.content, "NAME") + '\t' + OsReleaseValue(row.content, "VERSION"),
              row.expected);
  }
}

TEST(OsRelease, FallsBackToTheVendorFileThenToALoneTab) {
  TempTree tree;
  // The order of writes matters. With neither file, the result is a lone tab. The vendor file
  // fills in until etc/os-release exists, and then etc wins outright, even without VERSION, with
  // nothing taken from the vendor file.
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
  // The udev record n2 and the card list become FIFOs, and etc/os-release links to /dev/zero.
  // Opening a FIFO with no writer blocks, and /dev/zero never ends.
  tree.Interface("enp3s0", 2, "pci0000:00/0000:03:00.0", "pci");
  fs::create_directories(tree.root() + "/run/udev/data");
  fs::create_directories(tree.root() + "/proc/asound");
  fs::create_directories(tree.root() + "/etc");
  ::mkfifo((tree.root() + "/run/udev/data/n2").c_str(), 0600);
  ::mkfifo((tree.root() + "/proc/asound/cards").c_str(), 0600);
  fs::create_symlink("/dev/zero", tree.root() + "/etc/os-release");
  tree.Write("/usr/lib/os-release", "NAME=ignored\n");
  // With the record refused and no PCI id list, the interface name is all that is left.
  EXPECT_EQ(ReadNetworkAdapterName(tree.root()), "enp3s0");
  EXPECT_TRUE(ReadSoundDeviceNames(tree.root()).empty());
  // The vendor file stands in only for a missing /etc/os-release, not for a refused one.
  EXPECT_EQ(ReadOsVersionText(tree.root()), "\t");
}

// Each byte that cannot start or continue a valid sequence becomes U+FFFD, one per byte. The
// overlong pair gives two, the encoded surrogate three, the code point above U+10FFFF four, and
// the cut sequence two. An embedded NUL is valid and kept.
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
    // IsValidUtf8 must agree with ValidUtf8, being true exactly for the rows it leaves unchanged.
    EXPECT_EQ(text::IsValidUtf8(row.input), row.input == row.expected) << row.input;
  }
}

}  // namespace
}  // namespace quarnel
