/*
 * Puts hidapi behind the device interfaces. Enumerate copies hidapi's linked list into plain
 * records, and a path from such a record goes to OpenPath, which returns an object that owns the
 * hidapi handle until it is destroyed. GetHidBackend picks between this back end and an installed
 * one at each call, so a swap affects later calls, not devices already open.
 */
#include "platform/HidDevices.h"

#include <hidapi.h>

#include <cstdio>
#include <cwchar>
#include <utility>

namespace platform {

namespace {

// hidapi gives its texts as wide strings (UTF-32 here).
std::string WideToUtf8(const wchar_t* text) {
  std::string out;
  if (!text) return out;
  for (; *text; ++text) {
    auto cp = static_cast<uint32_t>(*text);
    // Surrogates and values past the Unicode range have no UTF-8 form and become U+FFFD. A
    // negative wchar_t turns into a huge unsigned value and ends up here too.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // For example U+00E9: 0xE9 >> 6 is 3, giving C3, and the low six bits are 0x29, giving A9.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// The most a HID report descriptor can hold (the kernel's limit).
constexpr size_t kMaxReportDescriptorBytes = 4096;

class HidapiDevice : public HidDevice {
 public:
  HidapiDevice(hid_device* device, std::string path) : FDevice(device), FPath(std::move(path)) {}
  ~HidapiDevice() override { hid_close(FDevice); }
  int Read(uint8_t* buffer, size_t size) override { return hid_read(FDevice, buffer, size); }
  int Write(const uint8_t* bytes, size_t count) override { return hid_write(FDevice, bytes, count); }
  std::string LastError() override { return WideToUtf8(hid_error(FDevice)); }
  // hidapi 0.13 has no call for it: hidraw shows it in sysfs beside the
  // device node's class entry.
  bool ReportDescriptor(std::vector<uint8_t>* bytes) override {
    const std::string prefix = "/dev/";
    // Accepts just a node directly under /dev: "/dev/hidraw3" leads to
    // /sys/class/hidraw/hidraw3/device/report_descriptor. A path with a further slash is refused,
    // and bytes is then left as it was.
    if (FPath.compare(0, prefix.size(), prefix) != 0 || FPath.find('/', prefix.size()) != std::string::npos)
      return false;
    const std::string sys = "/sys/class/hidraw/" + FPath.substr(prefix.size()) + "/device/report_descriptor";
    std::FILE* f = std::fopen(sys.c_str(), "rb");
    if (!f) return false;
    bytes->resize(kMaxReportDescriptorBytes);
    const size_t n = std::fread(bytes->data(), 1, bytes->size(), f);
    std::fclose(f);
    // Cut back to what was read, so after an empty read bytes is empty and the result is false.
    bytes->resize(n);
    return n > 0;
  }

 private:
  hid_device* FDevice;
  std::string FPath;
};

class HidapiBackend : public HidBackend {
 public:
  std::vector<THidDeviceInfo> Enumerate() override {
    std::vector<THidDeviceInfo> list;
    // Zero for vendor and product matches every device.
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* d = all; d; d = d->next) {
      THidDeviceInfo info;
      info.FHasPath = d->path != nullptr;
      if (d->path) info.FPath = d->path;
      info.FHasProduct = d->product_string != nullptr;
      info.FProduct = WideToUtf8(d->product_string);
      info.FVendorId = d->vendor_id;
      info.FProductId = d->product_id;
      info.FInterfaceNumber = d->interface_number;
      list.push_back(std::move(info));
    }
    // The texts and paths belong to hidapi's list, so it is freed after all of them have been
    // copied.
    hid_free_enumeration(all);
    return list;
  }
  std::unique_ptr<HidDevice> OpenPath(const std::string& path) override {
    hid_device* device = hid_open_path(path.c_str());
    if (!device) return nullptr;
    // Without this Read would wait for the next report instead of returning 0.
    hid_set_nonblocking(device, 1);
    return std::make_unique<HidapiDevice>(device, path);
  }
};

HidBackend* g_installed = nullptr;

}  // namespace

HidBackend& GetHidBackend() {
  // Built on the first call even when another back end is installed; constructing it opens no
  // device.
  static HidapiBackend hidapi;
  return g_installed ? *g_installed : hidapi;
}

void SetHidBackend(HidBackend* backend) { g_installed = backend; }

}  // namespace platform
