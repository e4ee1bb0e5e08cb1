// What each operating system's backend provides (linux/ or windows/, one is
// built): the streams of the connection kinds, and (declared in connection.h)
// how the system names them.
// Every opener throws ConnectionError with one sentence that names the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ports/byte_stream.h"
#include "ports/connection.h"

namespace prncfg::host {

// How the system's port names differ, for PortForms(): a serial device's
// placeholder ("DEVICE", "COMn"), and whether usblp: can be opened at all.
extern const char* const kSerialDeviceForm;
extern const bool kHasUsbPrinterPorts;

// A serial port at `baud` (one of kSerialSpeeds), 8N1, raw, no flow control,
// its input emptied.
std::unique_ptr<ByteStream> OpenSerialStream(const std::string& device, uint32_t baud);
// A USB printer-class device node, read and written as it is.
std::unique_ptr<ByteStream> OpenUsbPrinterStream(const std::string& device);
// A TCP connection to host:port, made within connectTimeoutMs.
std::unique_ptr<ByteStream> OpenTcpStream(const std::string& host, uint16_t port,
                                          int connectTimeoutMs);

}  // namespace prncfg::host
