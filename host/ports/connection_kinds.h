// The openers of the connection kinds that OpenConnection chooses from. Each
// throws ConnectionError (kOpenFailed) with a sentence that names the device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "connection.h"

namespace prncfg::host {

// The serial port's speed when the URI names none.
constexpr uint32_t kDefaultSerialBaud = 9600;
constexpr uint16_t kDefaultTcpPort = 9100;

// True when termios supports `baud` as a line speed.
bool IsSerialSpeed(uint32_t baud);

std::unique_ptr<Connection> OpenSerial(const std::string& device, uint32_t baud,
                                       const ConnectionOptions& options);
std::unique_ptr<Connection> OpenUsbPrinter(const std::string& device,
                                           const ConnectionOptions& options);
std::unique_ptr<Connection> OpenTcp(const std::string& host, uint16_t port,
                                    const ConnectionOptions& options);

// The text of errno, for messages.
std::string ErrnoText(int error);

}  // namespace prncfg::host
