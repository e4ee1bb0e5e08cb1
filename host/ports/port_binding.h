// The PortInterface record that hands a Connection to the library.
#pragma once

#include <prncfg.h>

#include "ports/connection.h"

namespace prncfg::host {

// Fills a PortInterface whose functions reach `connection` on this thread while
// the binding lives (the port functions take no context, so they go through a
// thread-local pointer). Bindings nest: the previous one is restored on
// destruction. The record's handle word is non-zero while the connection is
// open and drops to 0 once a port call finds it closed; prepareHook discards
// stale input.
class PortBinding {
 public:
  explicit PortBinding(Connection& connection);
  ~PortBinding();
  PortBinding(const PortBinding&) = delete;
  PortBinding& operator=(const PortBinding&) = delete;

  PortInterface* port() { return &port_; }

 private:
  PortInterface port_{};
  Connection* previous_;
  PortInterface* previousPort_;
};

}  // namespace prncfg::host
