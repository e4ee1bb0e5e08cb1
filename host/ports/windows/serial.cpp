// A serial port through the Win32 communications API: CreateFile on the COM
// device, 8N1 raw through SetCommState (no flow control, no byte dropped or
// replaced), the waits through COMMTIMEOUTS and the discard through PurgeComm.
#include <windows.h>

#include <algorithm>
#include <cctype>

#include "files/windows/system_error.h"
#include "ports/backend.h"
#include "ports/windows/open_failure.h"

namespace prncfg::host {
namespace {

// COMMTIMEOUTS cannot say "return at the first byte, with whatever else has
// come" on every driver (nor under Wine), and an interval timeout ends every
// read a whole interval after the last byte. So a read asks the driver what
// it has queued (ClearCommError): that much is taken at once, without
// waiting; with nothing queued, it waits for one byte only, which every
// driver returns as it arrives, and then takes what came with it. How long
// to wait, and whether to ask again, is the line timing's decision above.

// The longest a single read waits before the line is looked at again.
constexpr DWORD kReadSliceMs = 100;

// Errors after which the handle will never carry bytes again: the device
// (a USB adapter, the far side of a virtual port) went away.
bool DeviceGone(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_BROKEN_PIPE:
    case ERROR_IO_DEVICE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
      return true;
    default:
      return false;
  }
}

// Milliseconds from now until `until`, rounded up so that a wait never ends
// early; 0 when it has passed.
DWORD MillisecondsUntil(ByteStream::Clock::time_point until) {
  const auto left = TimeLeft(until, ByteStream::Clock::now());
  if (left == ByteStream::Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<DWORD>(std::min<long long>(ms, MAXDWORD - 1));
}

class SerialStream : public ByteStream {
 public:
  explicit SerialStream(HANDLE handle) : handle_(handle) {}
  ~SerialStream() override { CloseHandle(handle_); }
  SerialStream(const SerialStream&) = delete;
  SerialStream& operator=(const SerialStream&) = delete;

  // The write timeouts: a write may take its bytes' time on the line and a
  // little more; what a stalled port has not taken by then is reported back
  // as not taken, so the caller sees a full buffer rather than a hang.
  bool Configure(uint32_t baud) {
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // no waiting until a read says otherwise
    timeouts.WriteTotalTimeoutMultiplier = 2 * ((10000 + baud - 1) / baud);
    timeouts.WriteTotalTimeoutConstant = 100;
    if (!SetCommTimeouts(handle_, &timeouts)) return false;
    timeouts_ = timeouts;
    return true;
  }

  Result Read(uint8_t* buffer, size_t size, Clock::time_point until) override {
    Result result;
    if (size == 0) return result;
    DWORD queued = 0;
    if (!Queued(&queued)) return Failure(GetLastError());
    if (queued == 0) {
      // Nothing yet: one byte, waited for until `until`. A long wait is taken
      // in slices, each followed by a look at the line, so that a hang-up
      // during it is noticed within a slice: some drivers (Wine's over a pty)
      // go on waiting out a read on a line that has gone.
      const DWORD waitMs = std::min(MillisecondsUntil(until), kReadSliceMs);
      if (waitMs == 0) return result;
      DWORD got = 0;
      if (!SetReadTimeouts(0, waitMs) || !ReadFile(handle_, buffer, 1, &got, nullptr)) {
        return Failure(GetLastError());
      }
      result.count = got;
      if (got == 0) {
        // Nothing came: a write of no bytes asks the driver whether the line
        // is still there (it fails once the far side has hung up, where a
        // read only keeps finding nothing).
        DWORD put = 0;
        if (!WriteFile(handle_, buffer, 0, &put, nullptr)) {
          const DWORD error = GetLastError();
          if (DeviceGone(error)) return Failure(error);
        }
        return result;
      }
      if (size == 1 || !Queued(&queued) || queued == 0) return result;
      ++buffer;
      --size;
    }
    // What is queued, taken without waiting.
    DWORD got = 0;
    const DWORD want =
        static_cast<DWORD>(std::min<size_t>(std::min<size_t>(size, queued), MAXDWORD));
    if (!SetReadTimeouts(MAXDWORD, 0) || !ReadFile(handle_, buffer, want, &got, nullptr)) {
      if (result.count > 0) return result;  // the byte already read is not lost
      return Failure(GetLastError());
    }
    result.count += got;
    return result;
  }

  Result Write(const uint8_t* data, size_t size) override {
    DWORD put = 0;
    const DWORD offered = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
    if (!WriteFile(handle_, data, offered, &put, nullptr)) {
      const DWORD error = GetLastError();
      if (error != ERROR_TIMEOUT && error != ERROR_SEM_TIMEOUT) return Failure(error);
    }
    Result result;
    result.count = put;
    return result;
  }

  void DropPendingInput() override { PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR); }

 private:
  // The bytes the driver holds for reading; a line error (framing, overrun)
  // that would hold the port is cleared on the way.
  bool Queued(DWORD* count) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) return false;
    *count = status.cbInQue;
    return true;
  }

  // Interval MAXDWORD with a total of 0 returns at once with what is there;
  // interval 0 with a total of N waits up to N ms for the bytes asked for.
  // Set only when they change: most reads repeat the previous mode.
  bool SetReadTimeouts(DWORD interval, DWORD totalMs) {
    if (timeouts_.ReadIntervalTimeout == interval &&
        timeouts_.ReadTotalTimeoutConstant == totalMs &&
        timeouts_.ReadTotalTimeoutMultiplier == 0) {
      return true;
    }
    COMMTIMEOUTS timeouts = timeouts_;
    timeouts.ReadIntervalTimeout = interval;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = totalMs;
    if (!SetCommTimeouts(handle_, &timeouts)) return false;
    timeouts_ = timeouts;
    return true;
  }

  Result Failure(DWORD error) {
    // A line error (framing, overrun) holds the port until it is cleared.
    DWORD errors = 0;
    ClearCommError(handle_, &errors, nullptr);
    Result result;
    result.status = DeviceGone(error) ? Status::kPeerClosed : Status::kFailed;
    result.error = SystemErrorText(error);
    return result;
  }

  HANDLE handle_;
  COMMTIMEOUTS timeouts_{};
};

// COM1 to COM9 open by their names; every COM port, COM10 and above
// included, opens as \\.\COMn.
std::string DevicePath(const std::string& device) {
  if (device.rfind("\\\\.\\", 0) == 0) return device;
  const bool comName =
      device.size() > 3 && std::toupper(static_cast<unsigned char>(device[0])) == 'C' &&
      std::toupper(static_cast<unsigned char>(device[1])) == 'O' &&
      std::toupper(static_cast<unsigned char>(device[2])) == 'M' &&
      std::all_of(device.begin() + 3, device.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  return comName ? "\\\\.\\" + device : device;
}

[[noreturn]] void OpenFailed(const std::string& message, DWORD error) {
  throw ConnectionError(ConnectionError::Kind::kOpenFailed, message, OpenFailureCause(error));
}

}  // namespace

const char* const kSerialDeviceExample = "COM3";
const char* const kSerialDeviceForm = "COMn";

std::unique_ptr<ByteStream> OpenSerialStream(const std::string& device, uint32_t baud) {
  const HANDLE handle = CreateFileA(DevicePath(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool taken = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    OpenFailed("Cannot open the serial port " + device + ": " + SystemErrorText(error) +
                   (taken ? " (another program may be using it)." : "."),
               error);
  }
  // Owned from here on, so every failure below closes it.
  auto stream = std::make_unique<SerialStream>(handle);
  DCB line{};
  line.DCBlength = sizeof line;
  if (!GetCommState(handle, &line)) {
    OpenFailed(device + " is not a serial port: " + SystemErrorText(GetLastError()) + ".", 0);
  }
  line.BaudRate = baud;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  line.fBinary = TRUE;
  line.fParity = FALSE;
  line.fOutxCtsFlow = FALSE;
  line.fOutxDsrFlow = FALSE;
  line.fDsrSensitivity = FALSE;
  line.fOutX = FALSE;
  line.fInX = FALSE;
  line.fTXContinueOnXoff = TRUE;
  line.fErrorChar = FALSE;
  line.fNull = FALSE;  // every reply ends in NUL: it must not be dropped
  line.fAbortOnError = FALSE;
  line.fDtrControl = DTR_CONTROL_ENABLE;
  line.fRtsControl = RTS_CONTROL_ENABLE;
  if (!SetCommState(handle, &line) || !stream->Configure(baud)) {
    const DWORD error = GetLastError();
    OpenFailed("Cannot set " + device + " to " + std::to_string(baud) +
                   " baud, 8N1, raw: " + SystemErrorText(error) + ".",
               error);
  }
  // Whatever the line held before this connection is not a reply to it.
  PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
  return stream;
}

}  // namespace prncfg::host
