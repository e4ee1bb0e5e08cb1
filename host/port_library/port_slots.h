// The port library's table of open ports. PortInterface's functions take no
// context, so every slot has its own set of functions, compiled once per
// slot, that reach only that slot's connection: ports in different slots are
// used from different threads at once without sharing anything. A caller's
// handle is a slot's number and generation, never a pointer into the table.
#pragma once

#include <prncfg.h>
#include <prncfg_port.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ports/connection.h"

namespace prncfg::port_library {

constexpr size_t kSlotCount = PRNCFG_PORT_MAX_OPEN;

struct Slot {
  std::unique_ptr<host::Connection> connection;
  PortInterface record{};
  bool taken = false;        // guarded by the table's lock
  uintptr_t generation = 0;  // counts the takings; guarded by the table's lock
};

// A free slot, now taken under a new generation, with its functions in its
// record and no connection yet; nullptr when every slot is taken.
Slot* TakeSlot();

// The handle a caller holds for a taken slot: its index and generation, not
// an address, so that the handle of a closed port never names the port
// opened next in the same slot.
PrncfgPort* HandleOf(const Slot* slot);

// The taken slot that `handle` names; nullptr for anything else, the handle
// of a port since closed included.
Slot* SlotOf(const PrncfgPort* handle);

// Closes the slot's connection and frees the slot; nullptr is left alone.
void ReleaseSlot(Slot* slot);

}  // namespace prncfg::port_library
