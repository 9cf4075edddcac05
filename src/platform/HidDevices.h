#pragma once
// HID devices as the controller layer sees them: the list of connected
// devices (every interface of a composite device is an entry of its own) and
// an open device that reads input reports without blocking and writes output
// reports. hidapi (hidraw) sits behind it; tests install a back end of their
// own.
//
// Threads: GUI thread only (the controller start, tick and shutdown).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct THidDeviceInfo {
  std::string FPath;     // empty when the system gave none
  std::string FProduct;  // UTF-8, empty when the system gave none
  bool FHasPath = false;
  bool FHasProduct = false;
  int FVendorId = 0;
  int FProductId = 0;
  int FInterfaceNumber = -1;
};

class HidDevice {
 public:
  virtual ~HidDevice() = default;
  // Non-blocking: the report's byte count, 0 when none waits, -1 on error.
  virtual int Read(uint8_t* buffer, size_t size) = 0;
  // Bytes taken, or -1 on error. Byte 0 is the report id.
  virtual int Write(const uint8_t* bytes, size_t count) = 0;
  // The text of the last error (UTF-8), empty when none.
  virtual std::string LastError() = 0;
  // The device's report descriptor; false when it cannot be read.
  virtual bool ReportDescriptor(std::vector<uint8_t>* /*bytes*/) { return false; }
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;
  virtual std::vector<THidDeviceInfo> Enumerate() = 0;
  // Opens the device at an enumerated path in non-blocking mode; null when
  // it cannot be opened.
  virtual std::unique_ptr<HidDevice> OpenPath(const std::string& path) = 0;
};

// The back end installed by SetHidBackend, else hidapi.
HidBackend& GetHidBackend();
// Installs a back end the caller keeps alive (null: back to hidapi).
void SetHidBackend(HidBackend* backend);

}  // namespace platform
