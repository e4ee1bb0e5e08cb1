// The slots and their functions. A slot is taken and freed under one lock;
// between the two only its holder touches it, so the port calls run without
// any lock of this library (the engine over the record has its own).
#include "port_library/port_slots.h"

#include <array>
#include <mutex>
#include <utility>

#include "ports/port_calls.h"

namespace prncfg::port_library {
namespace {

// The table and its lock are the library's only state: what the port
// functions, which take no context, can reach.
Slot gSlots[kSlotCount];
std::mutex gSlotLock;

// The engine above never sees an exception: a connection that throws (out
// of memory while it formats a failure, say) fails the one call.
template <size_t N>
PortStatus PRNCFG_CALL SlotRead(uint8_t* buffer, uint32_t size, uint32_t* received,
                                uint32_t /*timeout*/) {
  try {
    return host::PortRead(gSlots[N].connection.get(), &gSlots[N].record, buffer, size, received);
  } catch (...) {
    return PRNCFG_PORT_IO_ERROR;
  }
}

template <size_t N>
PortStatus PRNCFG_CALL SlotWrite(const uint8_t* buffer, uint32_t size, uint32_t* written,
                                 uint32_t /*timeout*/) {
  try {
    return host::PortWrite(gSlots[N].connection.get(), &gSlots[N].record, buffer, size, written);
  } catch (...) {
    return PRNCFG_PORT_IO_ERROR;
  }
}

template <size_t N>
PortStatus PRNCFG_CALL SlotWriteCheck() {
  return host::PortWriteCheck(gSlots[N].connection.get(), &gSlots[N].record);
}

template <size_t N>
PortStatus PRNCFG_CALL SlotPrepare() {
  try {
    return host::PortPrepare(gSlots[N].connection.get());
  } catch (...) {
    return PRNCFG_PORT_IO_ERROR;
  }
}

struct SlotFunctions {
  PortReadFunction read;
  PortWriteFunction write;
  PortWriteCheckFunction writeCheck;
  PortPrepareHookFunction prepareHook;
};

template <size_t... N>
constexpr std::array<SlotFunctions, sizeof...(N)> MakeFunctions(std::index_sequence<N...>) {
  return {{{SlotRead<N>, SlotWrite<N>, SlotWriteCheck<N>, SlotPrepare<N>}...}};
}

constexpr std::array<SlotFunctions, kSlotCount> kFunctions =
    MakeFunctions(std::make_index_sequence<kSlotCount>());

// A handle: 1 (never NULL, never an aligned address), the slot's index
// above it, and the generation above that, wrapping around after as many
// takings of one slot as the bits left can count.
constexpr unsigned kIndexBits = 5;
static_assert((size_t{1} << kIndexBits) >= kSlotCount, "every slot's index fits in a handle");
constexpr uintptr_t kIndexMask = (uintptr_t{1} << kIndexBits) - 1;

uintptr_t HandleValue(size_t index, uintptr_t generation) {
  return (generation << (kIndexBits + 1)) | (index << 1) | 1u;
}

}  // namespace

Slot* TakeSlot() {
  std::lock_guard<std::mutex> hold(gSlotLock);
  for (size_t i = 0; i < kSlotCount; ++i) {
    Slot& slot = gSlots[i];
    if (slot.taken) continue;
    slot.taken = true;
    ++slot.generation;
    slot.record = PortInterface{};
    slot.record.read = kFunctions[i].read;
    slot.record.write = kFunctions[i].write;
    slot.record.writeCheck = kFunctions[i].writeCheck;
    slot.record.prepareHook = kFunctions[i].prepareHook;
    return &slot;
  }
  return nullptr;
}

PrncfgPort* HandleOf(const Slot* slot) {
  const size_t index = static_cast<size_t>(slot - &gSlots[0]);
  std::lock_guard<std::mutex> hold(gSlotLock);
  return reinterpret_cast<PrncfgPort*>(HandleValue(index, slot->generation));
}

Slot* SlotOf(const PrncfgPort* handle) {
  const auto value = reinterpret_cast<uintptr_t>(handle);
  const size_t index = static_cast<size_t>((value >> 1) & kIndexMask);
  if ((value & 1u) == 0 || index >= kSlotCount) return nullptr;
  std::lock_guard<std::mutex> hold(gSlotLock);
  Slot& slot = gSlots[index];
  if (!slot.taken || HandleValue(index, slot.generation) != value) return nullptr;
  return &slot;
}

void ReleaseSlot(Slot* slot) {
  if (slot == nullptr) return;
  // Closed outside the lock: a connection may take a moment to close (the
  // virtual printer saves its state), and other slots need not wait.
  slot->connection.reset();
  slot->record = PortInterface{};
  std::lock_guard<std::mutex> hold(gSlotLock);
  slot->taken = false;
}

}  // namespace prncfg::port_library
