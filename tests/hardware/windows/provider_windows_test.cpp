// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows sensor provider under Wine. quarnelsensors.dll is loaded as the program loads
// it (LoadLibraryW, QueryInterface); HWiNFO's shared memory is created here with a known
// reading, LibreHardwareMonitor's web server is a loopback server in this process that
// serves its data.json, and NVIDIA's library is a fake DLL. Absent programs give absent
// values, never 0. What Wine answers itself (processor times, memory) must be plausible.
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>
// clang-format on

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "adl_library.h"
#include "hwinfo_image.h"
#include "igcl_library.h"
#include "lhm_documents.h"
#include "loopback_http.h"
#include "machine.h"
#include "nvml_library.h"
#include "sdk_abi.h"
#include "wide_text.h"

namespace quarnel::provider {
namespace {

// The folder of the running test executable; the Provider looks for the DLL in a bin folder beside
// this one.
std::filesystem::path TestFolder() {
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

// The environment a provider instance reads at create.
void SetVariable(const wchar_t* name, const std::wstring& value) {
  ::SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// HWiNFO's shared memory, under a name of this test's own.
class FakeHwinfo {
 public:
  // The process id and a per-process counter keep each mapping name distinct across tests and
  // concurrent test processes. INVALID_HANDLE_VALUE gives memory backed by the paging file, sized
  // to the fixture's bytes. If the mapping or view fails, view_ stays null and IsOpen reports it.
  explicit FakeHwinfo(const std::vector<std::byte>& bytes) {
    name_ = L"Local\\QuarnelTestHwinfo" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
            std::to_wstring(counter_++);
    mapping_ = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    static_cast<DWORD>(bytes.size()), name_.c_str());
    view_ = static_cast<std::byte*>(::MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
    if (view_ != nullptr) std::memcpy(view_, bytes.data(), bytes.size());
  }
  ~FakeHwinfo() {
    if (view_ != nullptr) ::UnmapViewOfFile(view_);
    if (mapping_ != nullptr) ::CloseHandle(mapping_);
  }
  FakeHwinfo(const FakeHwinfo&) = delete;
  FakeHwinfo& operator=(const FakeHwinfo&) = delete;

  bool IsOpen() const { return view_ != nullptr; }
  const std::wstring& Name() const { return name_; }
  // HWiNFO ending marks its memory so.
  void MarkEnded() { std::memcpy(view_, "DEAD", 4); }
  // Puts the running signature back over the first four bytes, undoing MarkEnded without
  // remapping.
  void MarkRunning() { std::memcpy(view_, "HWiS", 4); }

 private:
  // Shared by all instances and increased on each construction, so two fakes in one process never
  // share a name.
  static inline int counter_ = 0;
  std::wstring name_;
  HANDLE mapping_ = nullptr;
  std::byte* view_ = nullptr;
};

// A loopback HTTP server answering every request with one response, on a port of its own.
class FakeWebServer {
 public:
  // The address is zeroed, so the port is 0 and the system picks a free one; getsockname then
  // reads back which port was chosen. The thread starts last, once the listener and the port are
  // both set.
  explicit FakeWebServer(std::string response) : response_(std::move(response)) {
    WSADATA data{};
    ::WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int size = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ::ntohs(address.sin_port);
    ::listen(listener_, 4);
    thread_ = std::thread([this] { Serve(); });
  }
  // stop_ is set before the listener is closed; closing makes the blocked accept fail, so Serve
  // returns and join can finish.
  ~FakeWebServer() {
    stop_ = true;
    ::closesocket(listener_);
    thread_.join();
  }
  FakeWebServer(const FakeWebServer&) = delete;
  FakeWebServer& operator=(const FakeWebServer&) = delete;

  unsigned short Port() const { return port_; }
  // Counted by the server thread after each response's request has been read.
  int Requests() const { return requests_; }
  std::string LastRequest() const { return lastRequest_; }

  // Content-Length is the body's byte count, so Ok("{}") gives "Content-Length: 2".
  static std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }

 private:
  // Requests are read only up to the blank line that ends the headers, and any body is ignored.
  // Each connection gets the same fixed response. Shutting down the send side signals the end of
  // the data, which readers that read until close rely on.
  void Serve() {
    while (!stop_) {
      const SOCKET client = ::accept(listener_, nullptr, nullptr);
      // The listener closed by the destructor lands here and ends the loop.
      if (client == INVALID_SOCKET) return;
      char buffer[4096];
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos) {
        const int count = ::recv(client, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        request.append(buffer, static_cast<std::size_t>(count));
      }
      lastRequest_ = request;
      ++requests_;
      ::send(client, response_.data(), static_cast<int>(response_.size()), 0);
      ::shutdown(client, SD_SEND);
      ::closesocket(client);
    }
  }

  std::string response_;
  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::string lastRequest_;
  std::thread thread_;
};

// A loopback port nobody listens on.
unsigned short ClosedPort() {
  // Binding to port 0 takes a free port, and closing the probe releases it, so connecting to that
  // port is refused.
  SOCKET probe = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int size = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  ::closesocket(probe);
  return ::ntohs(address.sin_port);
}

// The built DLL and one instance of it.
class Provider {
 public:
  // The DLL is loaded from the bin folder next to the test folder and used only through
  // QueryInterface, which maps each id to a function. If the load, the export or the create call
  // fails, handle_ stays null and IsReady is false.
  Provider() {
    module_ = ::LoadLibraryW((TestFolder().parent_path() / L"bin" / L"quarnelsensors.dll").c_str());
    if (module_ == nullptr) return;
    query_ = reinterpret_cast<SdkQueryInterfaceFn>(
        reinterpret_cast<void*>(::GetProcAddress(module_, "QueryInterface")));
    if (query_ != nullptr) handle_ = Get<SdkCreateFn>(kSdkCreate)();
  }
  ~Provider() {
    // The handle is destroyed before FreeLibrary, while the destroy function is still loaded.
    if (handle_ != nullptr) Get<SdkDestroyFn>(kSdkDestroy)(handle_);
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  bool IsReady() const { return handle_ != nullptr; }
  template <typename Fn>
  Fn Get(std::uint32_t id) const {
    return reinterpret_cast<Fn>(query_(id));
  }
  void Refresh() const { Get<SdkRefreshFn>(kSdkRefresh)(handle_); }
  // Strings handed out by the DLL are copied and then given back through its release call; a null
  // string becomes nullopt.
  std::optional<std::string> Take(char* text) const {
    if (text == nullptr) return std::nullopt;
    std::string copy(text);
    Get<SdkReleaseStringFn>(kSdkReleaseString)(text);
    return copy;
  }
  // Returns the first device whose class matches, or -1 when none does; callers pass that -1
  // straight on to the SDK.
  int Device(int deviceClass) const {
    const int count = Get<SdkDeviceCountFn>(kSdkDeviceCount)(handle_);
    for (int device = 0; device < count; ++device) {
      if (Get<SdkDeviceClassFn>(kSdkDeviceClass)(handle_, device) == deviceClass) return device;
    }
    return -1;
  }
  std::optional<std::string> Name(int deviceClass) const {
    return Take(Get<SdkDeviceNameFn>(kSdkDeviceName)(handle_, Device(deviceClass)));
  }
  // Asks for sensor slot 0 of the class on that device. The name returned alongside is always
  // released, and the value counts only when the call reports success.
  std::optional<float> Reading(int deviceClass, int sensorClass) const {
    int id = 0;
    int raw = 0;
    char* name = nullptr;
    float value = -12345.0f;
    float low = 0.0f;
    float high = 0.0f;
    const int ok = Get<SdkSensorReadingFn>(kSdkSensorReading)(
        handle_, Device(deviceClass), 0, sensorClass, &id, &name, &raw, &value, &low, &high);
    Take(name);
    if (ok == 0) return std::nullopt;
    return value;
  }
  std::string Source(int deviceClass, int sensorClass) const {
    return Take(Get<SdkSensorSourceFn>(kSdkSensorSource)(handle_, Device(deviceClass), sensorClass))
        .value_or("");
  }
  std::string Notes() const { return Take(Get<SdkNotesFn>(kSdkNotes)(handle_)).value_or(""); }
  int MemoryMb() const { return Get<SdkMemorySizeFn>(kSdkMemorySize)(handle_); }
  float ProcessorTemperature() const {
    return Get<SdkProcessorTemperatureFn>(kSdkProcessorTemperature)(handle_, 0);
  }

 private:
  HMODULE module_ = nullptr;
  SdkQueryInterfaceFn query_ = nullptr;
  QuarnelSdkHandle handle_ = nullptr;
};

// Each test says where the sensor programs are; by default nowhere.
class WindowsProvider : public ::testing::Test {
 protected:
  // By default the provider is pointed at a mapping name that nobody creates and at a closed port,
  // so sensor programs on the host machine are never read.
  void SetUp() override { Point(L"Local\\QuarnelNoHwinfoHere", ClosedPort()); }
  // Clearing both variables keeps one test's setting from reaching the next test or suite.
  void TearDown() override {
    SetVariable(L"QUARNEL_HWINFO_MAPPING", L"");
    SetVariable(L"QUARNEL_LHM_PORT", L"");
  }
  // These must be set before a Provider is constructed, because an instance reads them when it is
  // created.
  static void Point(const std::wstring& mapping, unsigned short port) {
    SetVariable(L"QUARNEL_HWINFO_MAPPING", mapping);
    SetVariable(L"QUARNEL_LHM_PORT", std::to_wstring(port));
  }
  // Two refreshes a rate window apart, as the worker's cycles are.
  static void Sample(const Provider& provider) {
    provider.Refresh();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    provider.Refresh();
  }
};

// Short names for the two device classes the tests query.
constexpr int kCpu = sdk::kClassProcessor;
constexpr int kBoard = sdk::kClassMainboard;

TEST_F(WindowsProvider, WhatWineAnswersItselfIsPlausible) {
  Provider provider;
  ASSERT_TRUE(provider.IsReady());
  Sample(provider);
  // A load needs two samples of the system times, which Sample provides.
  const auto load = provider.Reading(kCpu, sdk::kSensorUtilisation);
  ASSERT_TRUE(load.has_value()) << "GetSystemTimes gives a load after one rate window";
  EXPECT_GE(*load, 0.0f);
  EXPECT_LE(*load, 100.0f);
  EXPECT_EQ(provider.Source(kCpu, sdk::kSensorUtilisation), "GetSystemTimes");
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(::GlobalMemoryStatusEx(&status));
  // The modules the firmware lists hold at least what Windows manages; without them the
  // managed memory is the size.
  EXPECT_GE(provider.MemoryMb(), static_cast<int>(status.ullTotalPhys / (1024 * 1024)));
  // The upper bound of four times the managed memory only rules out nonsense sizes.
  EXPECT_LT(provider.MemoryMb(), 4 * static_cast<int>(status.ullTotalPhys / (1024 * 1024)));
  const auto name = provider.Name(kCpu);
  ASSERT_TRUE(name.has_value()) << "the registry's ProcessorNameString";
  EXPECT_FALSE(name->empty());
  // Wine may or may not answer the processor's clock; when it does, it is a clock and
  // says where it came from.
  if (const auto clock = provider.Reading(kCpu, sdk::kSensorClock)) {
    EXPECT_GT(*clock, 100.0f);
    EXPECT_LT(*clock, 10000.0f);
    EXPECT_FALSE(provider.Source(kCpu, sdk::kSensorClock).empty());
  }
}

TEST_F(WindowsProvider, WithoutSensorProgramsTheirValuesAreAbsentAndTheNotesSayHow) {
  Provider provider;
  ASSERT_TRUE(provider.IsReady());
  Sample(provider);
  const auto temperature = provider.Reading(kCpu, sdk::kSensorTemperature);
  // Without a sensor program, a temperature may come only from an ACPI thermal zone; otherwise it
  // is absent everywhere, and the processor-temperature call reports -1.
  if (temperature) {
    // Only an ACPI thermal zone may stand in, named as such.
    EXPECT_EQ(provider.Source(kCpu, sdk::kSensorTemperature).rfind("ACPI thermal zone", 0), 0u);
  } else {
    EXPECT_EQ(provider.ProcessorTemperature(), -1.0f);
    EXPECT_EQ(provider.Source(kCpu, sdk::kSensorTemperature), "");
  }
  EXPECT_FALSE(provider.Reading(kBoard, sdk::kSensorFan).has_value());
  EXPECT_FALSE(provider.Reading(kCpu, sdk::kSensorPower).has_value());
  const std::string notes = provider.Notes();
  // Notes are tab-separated; a line of the form "info", the CPU class and the temperature sensor
  // class explains the missing temperature.
  const std::string temperatureNote =
      "info\t" + std::to_string(kCpu) + "\t" + std::to_string(sdk::kSensorTemperature) + "\t";
  EXPECT_NE(notes.find(temperatureNote), std::string::npos) << notes;
  EXPECT_NE(notes.find("HWiNFO with \"Shared Memory Support\""), std::string::npos) << notes;
  EXPECT_NE(notes.find("LibreHardwareMonitor with its web server"), std::string::npos) << notes;
}

TEST_F(WindowsProvider, HwinfoSharedMemoryGivesTemperatureFanAndPower) {
  FakeHwinfo hwinfo(test::RyzenDesktop().Bytes());
  ASSERT_TRUE(hwinfo.IsOpen());
  Point(hwinfo.Name(), ClosedPort());
  Provider provider;
  ASSERT_TRUE(provider.IsReady());
  Sample(provider);
  // 47.5, 1234 and 35.25 are the values written into the RyzenDesktop fixture's shared memory.
  EXPECT_EQ(provider.Reading(kCpu, sdk::kSensorTemperature), 47.5f);
  EXPECT_EQ(provider.ProcessorTemperature(), 47.5f);
  EXPECT_EQ(provider.Reading(kBoard, sdk::kSensorFan), 1234.0f);
  EXPECT_EQ(provider.Reading(kCpu, sdk::kSensorPower), 35.25f);
  EXPECT_EQ(provider.Source(kCpu, sdk::kSensorTemperature),
            "HWiNFO shared memory \"CPU [#0]: AMD Ryzen 7 5800X: Enhanced\" \"CPU (Tctl/Tdie)\"");
  // Once the shared memory answers, the notes stop telling the user to enable it.
  EXPECT_EQ(provider.Notes().find("Shared Memory Support"), std::string::npos);

  // HWiNFO ended: the values go rather than freeze.
  hwinfo.MarkEnded();
  // The wait lets a rate window pass, so the next Refresh reads the memory again and finds the
  // ended mark.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  provider.Refresh();
  EXPECT_FALSE(provider.Reading(kCpu, sdk::kSensorTemperature).has_value());
  EXPECT_FALSE(provider.Reading(kBoard, sdk::kSensorFan).has_value());
}

TEST_F(WindowsProvider, LibreHardwareMonitorWebServerGivesItsValues) {
  FakeWebServer server(FakeWebServer::Ok(test::kLhmCurrentGerman));
  Point(L"Local\\QuarnelNoHwinfoHere", server.Port());
  Provider provider;
  ASSERT_TRUE(provider.IsReady());
  Sample(provider);
  // These values come from the German-locale data.json fixture served by the fake web server.
  EXPECT_EQ(provider.Reading(kCpu, sdk::kSensorTemperature), 54.0f);
  EXPECT_EQ(provider.Reading(kBoard, sdk::kSensorFan), 1187.0f);
  EXPECT_EQ(provider.Reading(kCpu, sdk::kSensorPower), 41.7f);
  EXPECT_EQ(provider.Source(kCpu, sdk::kSensorTemperature),
            "LibreHardwareMonitor web server \"AMD Ryzen 7 5800X\" \"Core (Tctl/Tdie)\"");
  // The request line must start the request exactly as shown.
  EXPECT_EQ(server.LastRequest().rfind("GET /data.json HTTP/1.1\r\n", 0), 0u);
}

TEST_F(WindowsProvider, HwinfoComesBeforeLibreHardwareMonitor) {
  FakeHwinfo hwinfo(test::RyzenDesktop().Bytes());
  FakeWebServer server(FakeWebServer::Ok(test::kLhmCurrentGerman));
  Point(hwinfo.Name(), server.Port());
  Provider provider;
  Sample(provider);
  // With both sources available, 47.5 comes from the shared memory; the web server's value would
  // be 54.0.
  EXPECT_EQ(provider.Reading(kCpu, sdk::kSensorTemperature), 47.5f);
}

TEST_F(WindowsProvider, AWebServerThatIsNotLibreHardwareMonitorGivesNothing) {
  // The three responses are a 404, an HTML page, and a body far shorter than its Content-Length of
  // 5000. None of them may yield a power or fan value.
  for (const std::string& response :
       {std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"),
        FakeWebServer::Ok("<html>a router's page</html>"),
        std::string("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n{\"truncated\":")}) {
    // A new server and provider are made in each round, and both are torn down when the round
    // ends.
    FakeWebServer server(response);
    Point(L"Local\\QuarnelNoHwinfoHere", server.Port());
    Provider provider;
    Sample(provider);
    EXPECT_FALSE(provider.Reading(kCpu, sdk::kSensorPower).has_value()) << response;
    EXPECT_FALSE(provider.Reading(kBoard, sdk::kSensorFan).has_value()) << response;
  }
}

// HWiNFO started after Quarnel: found again after the pause, on the machine's own clock.
TEST_F(WindowsProvider, AProgramStartedLaterIsFound) {
  // Uses a fresh name, so no mapping exists until the test creates it.
  const std::wstring name =
      L"Local\\QuarnelTestLateHwinfo" + std::to_wstring(::GetCurrentProcessId());
  Point(name, ClosedPort());
  // The Machine reads time from this variable, so the test moves time forward by hand instead of
  // sleeping.
  std::chrono::nanoseconds now{};
  const auto clock = [&now] { return now; };
  Machine machine("", clock, {}, [] { return std::chrono::nanoseconds(0); });
  int cpu = -1;
  for (int device = 0; device < machine.DeviceCount(); ++device) {
    if (machine.DeviceAt(device)->deviceClass == kCpu) cpu = device;
  }
  ASSERT_GE(cpu, 0);
  // Two rounds without an answer: HWiNFO is not running.
  for (int round = 0; round < 2; ++round) {
    machine.Refresh();
    EXPECT_FALSE(machine.Reading(cpu, 0, sdk::kSensorTemperature));
    now += std::chrono::seconds(1);
  }

  // The mapping is created only now, after two refreshes have already failed.
  const auto bytes = test::RyzenDesktop().Bytes();
  HANDLE mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        static_cast<DWORD>(bytes.size()), name.c_str());
  void* view = ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  std::memcpy(view, bytes.data(), bytes.size());
  // Here the clock reads 2 s: the mapping exists, but a program found missing is not asked again
  // yet.
  machine.Refresh();
  EXPECT_FALSE(machine.Reading(cpu, 0, sdk::kSensorTemperature))
      << "asked again only after a pause";
  // At 12 s the pause has passed, so the Refresh looks again and finds the reading.
  now += std::chrono::seconds(10);
  machine.Refresh();
  EXPECT_EQ(machine.Reading(cpu, 0, sdk::kSensorTemperature), 47.5);
  ::UnmapViewOfFile(view);
  ::CloseHandle(mapping);
}

// One missed answer (HWiNFO rewriting its memory, a busy machine) is asked again at the
// next window, not after the pause kept for programs that are not running.
TEST_F(WindowsProvider, OneMissedAnswerIsAskedAgainAtOnce) {
  FakeHwinfo hwinfo(test::RyzenDesktop().Bytes());
  ASSERT_TRUE(hwinfo.IsOpen());
  Point(hwinfo.Name(), ClosedPort());
  std::chrono::nanoseconds now{};
  const auto clock = [&now] { return now; };
  Machine machine("", clock, {}, [] { return std::chrono::nanoseconds(0); });
  // Looks up the CPU device on every call and returns its temperature, or nullopt when there is no
  // CPU.
  const auto temperature = [&machine]() -> std::optional<double> {
    for (int device = 0; device < machine.DeviceCount(); ++device) {
      if (machine.DeviceAt(device)->deviceClass == kCpu) {
        return machine.Reading(device, 0, sdk::kSensorTemperature);
      }
    }
    return std::nullopt;
  };
  machine.Refresh();
  EXPECT_EQ(temperature(), 47.5);
  // The ended mark makes the next read miss once.
  hwinfo.MarkEnded();
  now += std::chrono::seconds(1);
  machine.Refresh();
  EXPECT_FALSE(temperature()) << "a missed answer is absent, not the last value";
  // The running mark is restored after a single miss, so the Refresh one simulated second later
  // must find it again.
  hwinfo.MarkRunning();
  now += std::chrono::seconds(1);
  machine.Refresh();
  EXPECT_EQ(temperature(), 47.5);
}

// The variable is set only around Open and cleared right after, so the library path is taken when
// Open is called.
TEST(WindowsNvml, TheDriversLibraryIsLoadedAndAskedByIndex) {
  const auto fake = TestFolder() / L"fake_nvml" / L"nvml.dll";
  SetVariable(L"QUARNEL_NVML_LIBRARY", fake.wstring());
  const auto nvml = NvmlLibrary::Open();
  SetVariable(L"QUARNEL_NVML_LIBRARY", L"");
  ASSERT_NE(nvml, nullptr);
  ASSERT_EQ(nvml->GpuCount(), 2);
  NvmlLibrary::Gpu* gpu = nvml->GpuAt(0);
  ASSERT_NE(gpu, nullptr);
  EXPECT_EQ(nvml->Name(gpu), "NVIDIA GeForce RTX 3070");
  EXPECT_EQ(nvml->TemperatureCelsius(gpu), 61.0);
  EXPECT_EQ(nvml->GraphicsClockMhz(gpu), 1845.0);
  EXPECT_EQ(nvml->UtilisationPercent(gpu), 37.0);
  EXPECT_EQ(nvml->PowerWatts(gpu), 215.5);
  EXPECT_EQ(nvml->FanRpm(gpu), 1650.0);
  // The fake reports two GPUs, so index 2 is past the end and gives no GPU.
  EXPECT_EQ(nvml->GpuAt(2), nullptr);
}

TEST(WindowsGraphicsLibraries, AMissingLibraryIsNoLibrary) {
  struct Row {
    const wchar_t* variable;
    bool (*opens)();
  };
  // Each library is opened through its own variable pointed at a file that does not exist; Open
  // must return null, and the variable is cleared after each row.
  const Row rows[] = {
      {L"QUARNEL_NVML_LIBRARY", [] { return NvmlLibrary::Open() != nullptr; }},
      {L"QUARNEL_ADL_LIBRARY", [] { return AdlLibrary::Open() != nullptr; }},
      {L"QUARNEL_IGCL_LIBRARY", [] { return IgclLibrary::Open() != nullptr; }},
  };
  for (const Row& row : rows) {
    SetVariable(row.variable, (TestFolder() / L"no-such-library.dll").wstring());
    EXPECT_FALSE(row.opens()) << windows::Utf8FromWide(row.variable);
    SetVariable(row.variable, L"");
  }
}

TEST(WindowsAdl, EachGpuOnceWithItsPowerManagementLog) {
  SetVariable(L"QUARNEL_ADL_LIBRARY", (TestFolder() / L"fake_adl" / L"atiadlxx.dll").wstring());
  const auto adl = AdlLibrary::Open();
  SetVariable(L"QUARNEL_ADL_LIBRARY", L"");
  ASSERT_NE(adl, nullptr);
  // The library lists the first GPU's two display outputs; the GPU is one.
  ASSERT_EQ(adl->Gpus().size(), 2u);
  EXPECT_EQ(adl->Gpus()[0].name, "AMD Radeon RX 7800 XT");
  EXPECT_EQ(adl->Gpus()[1].name, "AMD Radeon RX 580 Series");
  const auto readings = adl->Read(adl->Gpus()[0].adapterIndex);
  ASSERT_TRUE(readings);
  // The edge temperature, not the hotspot or the memory's; the board's power, not the chip's.
  EXPECT_EQ(readings->temperatureCelsius, 58.0);
  EXPECT_EQ(readings->graphicsClockMhz, 2410.0);
  EXPECT_EQ(readings->utilisationPercent, 72.0);
  EXPECT_EQ(readings->powerWatts, 186.0);
  EXPECT_EQ(readings->fanRpm, 1320.0);
  EXPECT_FALSE(adl->Read(adl->Gpus()[1].adapterIndex)) << "a GPU without a log reads nothing";
}

TEST(WindowsIgcl, TelemetryValuesAndRatesFromItsCounters) {
  SetVariable(L"QUARNEL_IGCL_LIBRARY", (TestFolder() / L"fake_igcl" / L"ControlLib.dll").wstring());
  const auto igcl = IgclLibrary::Open();
  SetVariable(L"QUARNEL_IGCL_LIBRARY", L"");
  ASSERT_NE(igcl, nullptr);
  ASSERT_EQ(igcl->Gpus().size(), 1u);
  const IgclLibrary::Gpu& gpu = igcl->Gpus()[0];
  EXPECT_EQ(gpu.name, "Intel(R) Arc(TM) A770 Graphics");
  EXPECT_EQ(gpu.luid, (AdapterLuid{0, 0x1234}));
  // Two reads are taken because the rates come from the difference between two telemetry samples.
  const auto first = igcl->Read(gpu.handle);
  const auto second = igcl->Read(gpu.handle);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->temperatureCelsius, 52.5);
  EXPECT_EQ(second->graphicsClockMhz, 2100.0);
  EXPECT_EQ(second->fanRpm, 1100.0) << "the fan in RPM, not the one in per cent";
  const IgclRates rates = RatesBetween(*first, *second);
  ASSERT_TRUE(rates.powerWatts && rates.utilisationPercent);
  // Between the fake's two samples, the expected power is 40 W and the expected load is 60 %.
  EXPECT_NEAR(*rates.powerWatts, 40.0, 1e-6);
  EXPECT_NEAR(*rates.utilisationPercent, 60.0, 1e-6);
}

TEST(WindowsIgcl, RatesNeedTimeToPassAndCountersThatCountUp) {
  using T = IgclLibrary::Telemetry;
  // Per the rows below, the first field is a timestamp in seconds, the fifth an energy counter and
  // the sixth an active-time counter.
  const T before{10.0, {}, {}, {}, 100.0, 5.0};
  struct Row {
    const char* what;
    T after;
    std::optional<double> watts;
    std::optional<double> percent;
  };
  // Traced from the first row: (130 − 100) / (11 − 10) gives 30 W, and (5.25 − 5.0) / 1 gives 25
  // %. The last row's active time rises by 2 in 1 s, so the load is capped at 100. A timestamp
  // that does not move forward, or counters that fall, gives no rate.
  const Row rows[] = {
      {"one second on", T{11.0, {}, {}, {}, 130.0, 5.25}, 30.0, 25.0},
      {"no time passed", T{10.0, {}, {}, {}, 130.0, 5.25}, std::nullopt, std::nullopt},
      {"the clock went back", T{9.0, {}, {}, {}, 130.0, 5.25}, std::nullopt, std::nullopt},
      {"counters restarted", T{11.0, {}, {}, {}, 2.0, 0.1}, std::nullopt, std::nullopt},
      {"no timestamp", T{{}, {}, {}, {}, 130.0, 5.25}, std::nullopt, std::nullopt},
      {"busier than the time", T{11.0, {}, {}, {}, {}, 7.0}, std::nullopt, 100.0},
  };
  for (const Row& row : rows) {
    const IgclRates rates = RatesBetween(before, row.after);
    EXPECT_EQ(rates.powerWatts, row.watts) << row.what;
    EXPECT_EQ(rates.utilisationPercent, row.percent) << row.what;
  }
}

TEST(LoopbackHttp, ResponsesAreTakenWholeOrNotAtAll) {
  struct Row {
    const char* response;
    std::optional<std::string> body;
  };
  // The rows cover these cases in order: a Content-Length body with trailing bytes ignored; a
  // lower-case header name with extra spaces; chunks of 2, 3 and 2 bytes joined into {"a":1}; and
  // an HTTP/1.0 body read until close. They then cover the failures: a short body, a cut-off
  // chunk, a 500 status, headers without their closing blank line, and a non-HTTP reply.
  const Row rows[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}", "{}"},
      {"HTTP/1.1 200 OK\r\ncontent-length:  3\r\n\r\n[1]trailing", "[1]"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{\"\r\n3\r\na\":\r\n2\r\n1}\r\n"
       "0\r\n\r\n",
       "{\"a\":1}"},
      {"HTTP/1.0 200 OK\r\n\r\nuntil the close", "until the close"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort", std::nullopt},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", std::nullopt},
      {"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", std::nullopt},
      {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", std::nullopt},
      {"SSH-2.0-OpenSSH\r\n\r\n", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(HttpResponseBody(row.response), row.body) << row.response;
}

}  // namespace
}  // namespace quarnel::provider
